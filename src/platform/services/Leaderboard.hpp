// Achievement progress and the runs of each board, as the local social interface keeps them, and their
// text: one "progress ID PERCENT" or "run BOARD RUN SCORE" line each. Nothing in it ever goes down:
// progress only grows, a run's score only rises and a board keeps its best runs, so merging two copies'
// boards loses nothing.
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
    // What a board of an earlier version kept ("score BOARD VALUE": every new best of every run, and the 0
    // of a first start) is read as one run, its best when above 0: the one value of those known to be a
    // run's final score.
    static constexpr const char* kEarlierBest = "earlier-best";

    struct Run {
        std::string id;  // which run: the same id is the same run, whichever copy reported it
        int64_t score = 0;
        bool operator==(const Run&) const = default;
    };

    // Identifiers are printable characters without spaces (what a line can hold); progress is clamped to
    // 0..100. Anything else is not kept. True when the board changed.
    bool ReportProgress(const std::string& id, double percent);
    // The score run `run` has reached on `board`: the run's entry, which a later report of it replaces
    // (never by a lower score). A board keeps its kTopScores best runs, equal scores each their own.
    bool ReportRun(const std::string& board, const std::string& run, int64_t score);
    // Takes in everything `other` holds: the higher progress, and the runs of both.
    void Merge(const Leaderboard& other);

    double Progress(const std::string& id) const;
    std::vector<int64_t> TopScores(const std::string& board) const;  // best first, one score per run
    const std::map<std::string, double>& AllProgress() const { return progress_; }
    const std::map<std::string, std::vector<Run>>& AllRuns() const { return runs_; }
    bool operator==(const Leaderboard& other) const = default;

    std::string Serialize() const;
    // Every good line of `text` (lines may end in "\r\n"); blank lines are skipped. A line is bad unless it
    // is one of the forms above, or an earlier version's "score BOARD VALUE", with identifiers of printable
    // characters, a progress from 0 to 100 and scores that are whole numbers in 64 bits. `badLines` counts
    // the bad ones; `firstBad` is the number of the first (0 when there is none).
    static Leaderboard Parse(std::string_view text, int& badLines, int& firstBad);

private:
    std::map<std::string, double> progress_;
    std::map<std::string, std::vector<Run>> runs_;  // each board's best first (then by id)
};

}  // namespace qvr
