// The local leaderboard in a file of the data folder ("progress ID PERCENT" and "score BOARD VALUE" lines).
// Read like the store (see MergingFile): every good line is kept, a file with bad lines or over the size
// limit is set aside as "<path>.bad" before it is replaced, an unreadable one is never written over, and
// each save merges what another running copy reported meanwhile. POSIX only.
#pragma once

#include <cstddef>
#include <string>

#include "engine/storage/MergingFile.hpp"
#include "platform/services/LocalGameServices.hpp"

namespace qvr {

class LeaderboardFile : public LeaderboardStorage {
public:
    static constexpr size_t kMaxFileBytes = 256 * 1024;  // a few boards of ten scores and a few achievements

    explicit LeaderboardFile(std::string path);
    void Load(Leaderboard& board) override;
    bool Save(Leaderboard& board) override;
    bool LastSaveFailed() const { return file_.LastSaveFailed(); }

private:
    // Takes the good lines of `text` into `board`; false (with the reason) when some line was bad.
    static bool Take(const std::string& text, Leaderboard& board, std::string& reason);
    MergingFile file_;
};

}  // namespace qvr
