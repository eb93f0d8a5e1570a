/*
 * Keeps the highest progress per id and a short sorted list of runs per board, and turns both into
 * text and back. Parse and Merge put each value through ReportProgress and ReportRun, so file
 * text, another copy's board and live reports meet the same checks, ordering and size limit. There
 * is no locking here, so threads that share a board must take turns.
 */
#include "platform/services/Leaderboard.hpp"

#include <algorithm>
#include <cmath>

#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {

// Serialize separates fields with spaces and lines with "\n", so an id holding either would break
// its line. Bytes outside ASCII fail too, whether char is signed or not.
bool ValidId(const std::string& id) {
    if (id.empty() || id.size() > 128) return false;
    return std::all_of(id.begin(), id.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

bool ParsePercent(const std::string& text, double& out) {
    // Read as strtod always did: up to a NUL ("12\0junk" is 12), and an empty text is 0.
    const std::string_view seen = UpToNul(text);
    const auto [v, used, outOfRange] = ReadDouble(seen);
    // The whole text must be used up, so "50%" is refused instead of being read as 50.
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
    // Clamping comes before the comparison: a report of 150 is stored as 100, and a later 120 then
    // changes nothing.
    percent = std::clamp(percent, 0.0, 100.0);
    auto [it, added] = progress_.emplace(id, percent);
    if (added) return true;
    if (percent <= it->second) return false;
    it->second = percent;
    return true;
}

bool Leaderboard::ReportRun(const std::string& board, const std::string& run, int64_t score) {
    if (!ValidId(board) || !ValidId(run)) return false;
    // A board created here never stays empty, because the first valid run always finds room below.
    auto& list = runs_[board];
    auto same = std::find_if(list.begin(), list.end(), [&](const Run& r) { return r.id == run; });
    if (same != list.end()) {
        if (score <= same->score) return false;
        // A higher score may move the run up, so its old entry goes first. That also leaves a free
        // place, so the check for a full board cannot turn the run away.
        list.erase(same);
    }
    // Best first, and equal scores by id, so two copies that hold the same runs write the same lines.
    auto before = [](const Run& a, const Run& b) {
        return a.score != b.score ? a.score > b.score : a.id < b.id;
    };
    Run entry{run, score};
    // With 50 by "b" in last place of a full board, 50 by "a" gets in and 50 by "c" does not.
    if (list.size() >= kTopScores && !before(entry, list.back())) return false;  // not among the best
    // The move happens inside insert, after upper_bound has returned, so the search still sees the
    // whole entry.
    list.insert(std::upper_bound(list.begin(), list.end(), entry, before), std::move(entry));
    if (list.size() > kTopScores) list.resize(kTopScores);
    return true;
}

void Leaderboard::Merge(const Leaderboard& other) {
    for (const auto& [id, percent] : other.progress_) ReportProgress(id, percent);
    for (const auto& [board, list] : other.runs_)
        for (const Run& run : list) ReportRun(board, run.id, run.score);
}

double Leaderboard::Progress(const std::string& id) const {
    auto it = progress_.find(id);
    return it == progress_.end() ? 0 : it->second;
}

std::vector<int64_t> Leaderboard::TopScores(const std::string& board) const {
    std::vector<int64_t> scores;
    auto it = runs_.find(board);
    if (it == runs_.end()) return scores;
    for (const Run& run : it->second) scores.push_back(run.score);
    return scores;
}

std::string Leaderboard::Serialize() const {
    std::string out;
    for (const auto& [id, percent] : progress_) out += "progress " + id + " " + FormatDouble(percent) + "\n";
    for (const auto& [board, list] : runs_)
        for (const Run& run : list)
            out += "run " + board + " " + run.id + " " + std::to_string(run.score) + "\n";
    return out;
}

Leaderboard Leaderboard::Parse(std::string_view text, int& badLines, int& firstBad) {
    Leaderboard board;
    std::map<std::string, int64_t> earlierBest;  // of each board's "score" lines
    badLines = firstBad = 0;
    LineReader in(text);
    std::string line;
    for (int number = 1; in.Next(line); ++number) {
        const std::vector<std::string> words = SplitWords(line);  // a "\r" before the line end is a space
        if (words.empty()) continue;
        const std::string& kind = words[0];
        double percent = 0;
        int64_t score = 0;
        // The word count is tested before words[2] or words[3] is read, so short lines are bad,
        // not out of range.
        const bool good =
            words.size() >= 3 && ValidId(words[1]) &&
            ((kind == "progress" && words.size() == 3 && ParsePercent(words[2], percent)) ||
             (kind == "score" && words.size() == 3 && ParseScore(words[2], score)) ||
             (kind == "run" && words.size() == 4 && ValidId(words[2]) && ParseScore(words[3], score)));
        if (!good) {
            if (badLines++ == 0) firstBad = number;
        } else if (kind == "progress") {
            board.ReportProgress(words[1], percent);
        } else if (kind == "run") {
            board.ReportRun(words[1], words[2], score);
        } else {
            // Values of 0, 40, 90 and 70 for one board end as a single run of 90.
            auto [best, added] = earlierBest.emplace(words[1], score);
            if (!added) best->second = std::max(best->second, score);
        }
    }
    // Only a best above 0 is a run's: every first start reported the 0 it had read.
    for (const auto& [name, best] : earlierBest)
        if (best > 0) board.ReportRun(name, kEarlierBest, best);
    return board;
}

}  // namespace qvr
