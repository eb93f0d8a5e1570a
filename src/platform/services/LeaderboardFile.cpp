/*
 * Connects a leaderboard to its file: Take is the reader that both Load and Save hand over, and
 * Serialize supplies the text to write.
 */
#include "platform/services/LeaderboardFile.hpp"

namespace qvr {

LeaderboardFile::LeaderboardFile(std::string path)
    : file_(std::move(path), "leaderboard", "every good line is kept", kMaxFileBytes) {}

bool LeaderboardFile::Take(const std::string& text, Leaderboard& board, std::string& reason) {
    int bad = 0, first = 0;
    // Good lines are merged before the bad ones are counted, so they stay in the board even when
    // the result is false.
    board.Merge(Leaderboard::Parse(text, bad, first));
    if (bad == 0) return true;
    reason = std::to_string(bad) + (bad == 1 ? " bad line" : " bad lines") + ", the first is line " +
             std::to_string(first);
    return false;
}

void LeaderboardFile::Load(Leaderboard& board) {
    file_.Load([&](const std::string& text, std::string& reason) { return Take(text, board, reason); });
}

bool LeaderboardFile::Save(Leaderboard& board) {
    return file_.Save([&](const std::string& text, std::string& reason) { return Take(text, board, reason); },
                      [&] { return board.Serialize(); });
}

}  // namespace qvr
