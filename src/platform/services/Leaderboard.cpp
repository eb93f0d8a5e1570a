#include "platform/services/Leaderboard.hpp"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {

bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

bool ParsePercent(const std::string& text, double& out) {
    // Read as strtod always did: up to a NUL ("12\0junk" is 12), and an empty text is 0.
    const std::string_view seen = UpToNul(text);
    const auto [v, used, outOfRange] = ReadDouble(seen);
    if (used != seen.size() || outOfRange || !std::isfinite(v) || v < 0 || v > 100) return false;
    out = v;
    return true;
}

bool ParseScore(const std::string& text, int64_t& out) {
    const std::string_view seen = UpToNul(text);
    const auto [v, used, outOfRange] = ReadInt(seen);
    if (used != seen.size() || outOfRange) return false;
    out = v;
    return true;
}

}  // namespace

bool Leaderboard::ReportProgress(const std::string& id, double percent) {
    // Only what the file can hold and read back is kept.
    if (!ValidId(id) || std::isnan(percent)) return false;
    percent = std::clamp(percent, 0.0, 100.0);
    auto [it, added] = progress_.emplace(id, percent);
    if (added) return true;
    if (percent <= it->second) return false;
    it->second = percent;
    return true;
}

bool Leaderboard::ReportScore(const std::string& board, int64_t score) {
    if (!ValidId(board)) return false;
    auto& list = scores_[board];
    if (std::find(list.begin(), list.end(), score) != list.end()) return false;
    if (list.size() >= kTopScores && score <= list.back()) return false;  // not among the best
    list.insert(std::upper_bound(list.begin(), list.end(), score, std::greater<>()), score);
    if (list.size() > kTopScores) list.resize(kTopScores);
    return true;
}

void Leaderboard::Merge(const Leaderboard& other) {
    for (const auto& [id, percent] : other.progress_) ReportProgress(id, percent);
    for (const auto& [board, list] : other.scores_)
        for (int64_t score : list) ReportScore(board, score);
}

double Leaderboard::Progress(const std::string& id) const {
    auto it = progress_.find(id);
    return it == progress_.end() ? 0 : it->second;
}

std::vector<int64_t> Leaderboard::TopScores(const std::string& board) const {
    auto it = scores_.find(board);
    return it == scores_.end() ? std::vector<int64_t>() : it->second;
}

std::string Leaderboard::Serialize() const {
    std::string out;
    for (const auto& [id, percent] : progress_) out += "progress " + id + " " + FormatDouble(percent) + "\n";
    for (const auto& [board, list] : scores_)
        for (int64_t score : list) out += "score " + board + " " + std::to_string(score) + "\n";
    return out;
}

Leaderboard Leaderboard::Parse(std::string_view text, int& badLines, int& firstBad) {
    Leaderboard board;
    badLines = firstBad = 0;
    LineReader in(text);
    std::string line;
    for (int number = 1; in.Next(line); ++number) {
        const std::vector<std::string> words = SplitWords(line);  // a "\r" before the line end is a space
        if (words.empty()) continue;
        double percent = 0;
        int64_t score = 0;
        const bool good = words.size() == 3 && ValidId(words[1]) &&
                          ((words[0] == "progress" && ParsePercent(words[2], percent)) ||
                           (words[0] == "score" && ParseScore(words[2], score)));
        if (!good) {
            if (badLines++ == 0) firstBad = number;
        } else if (words[0] == "progress") {
            board.ReportProgress(words[1], percent);
        } else {
            board.ReportScore(words[1], score);
        }
    }
    return board;
}

}  // namespace qvr
