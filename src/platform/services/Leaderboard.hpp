// Achievement progress and the best scores of each board, as the local social interface keeps them, and
// their text: one "progress ID PERCENT" or "score BOARD VALUE" line each. Nothing in it ever goes down:
// progress only grows and a board keeps its best scores, so merging two copies' boards loses nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qvr {

class Leaderboard {
public:
    static constexpr size_t kTopScores = 10;

    // Identifiers are printable characters without spaces (what a line can hold); progress is clamped to
    // 0..100. Anything else is not kept. True when the board changed.
    bool ReportProgress(const std::string& id, double percent);
    bool ReportScore(const std::string& board, int64_t score);
    // Takes in everything `other` holds: the higher progress and the best scores of both.
    void Merge(const Leaderboard& other);

    double Progress(const std::string& id) const;
    std::vector<int64_t> TopScores(const std::string& board) const;  // best first, each score once
    const std::map<std::string, double>& AllProgress() const { return progress_; }
    const std::map<std::string, std::vector<int64_t>>& AllScores() const { return scores_; }
    bool operator==(const Leaderboard& other) const = default;

    std::string Serialize() const;
    // Every good line of `text` (lines may end in "\r\n"); blank lines are skipped. A line is bad unless it
    // is one of the two forms with an identifier of printable characters, a progress from 0 to 100 and a
    // score that is a whole number in 64 bits. `badLines` counts the bad ones; `firstBad` is the number of
    // the first (0 when there is none).
    static Leaderboard Parse(std::string_view text, int& badLines, int& firstBad);

private:
    std::map<std::string, double> progress_;
    std::map<std::string, std::vector<int64_t>> scores_;
};

}  // namespace qvr
