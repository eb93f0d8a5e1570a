// The local leaderboard and its file: one entry per run at its best, every good line kept (an earlier
// version's board read as its best), bad numbers refused, bad files set aside, unreadable ones left alone,
// two running copies merged, and no temporary left behind.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/LeaderboardFile.hpp"
#include "support/DiskFull.hpp"
#include "support/EngineFixture.hpp"
#include "support/TempFolder.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

class BoardDir : public TempFolder {
public:
    BoardDir() : TempFolder("qvr-board") {}
};

LocalSocialInterface Social(const std::string& path, std::string copyId = {}) {
    return LocalSocialInterface(std::make_unique<LeaderboardFile>(path), std::move(copyId));
}
Leaderboard Stored(const std::string& path) {
    int bad = 0, first = 0;
    Leaderboard board = Leaderboard::Parse(ReadFile(path), bad, first);
    EXPECT_EQ(bad, 0) << "line " << first << " of " << path << " is bad";
    return board;
}
using Scores = std::vector<int64_t>;

TEST(Leaderboard, ParseKeepsEveryGoodLineAndRefusesTheRest) {
    struct Case {
        const char* line;
        bool good;
    };
    const Case cases[] = {
        {"progress first_ten 100", true},
        {"progress half 50.5\r", true},  // a file copied through another system
        {"run top a-1 -9223372036854775808", true},
        {"run top a-2 9223372036854775807", true},
        {"  run   top\tb-7 42  ", true},
        {"run top c-1 42", true},
        // An earlier version's lines: every new best of every run.
        {"score top 17", true},
        {"score top 9", true},
        {"run top a-3 1e300", false},
        {"run top a-3 nan", false},
        {"run top a-3 9223372036854775808", false},
        {"run top a-3 12abc", false},
        {"run top a-3", false},  // cut short
        {"run top 5", false},
        {"run top a-3 5 6", false},
        {"run top a\x01"
         "b 5",
         false},
        {"score top 1e300", false},
        {"score top 5 6", false},
        {"progress half -inf", false},
        {"progress half nan", false},
        {"progress half 100.5", false},
        {"progress half -1", false},
        {"progress a\x01"
         "b 10",
         false},
        {"bonus top 5", false},
    };
    std::string text;
    int goodCount = 0;
    for (const Case& c : cases) {
        text += std::string(c.line) + "\n";
        goodCount += c.good ? 1 : 0;
        int bad = -1, first = -1;
        Leaderboard one = Leaderboard::Parse(std::string(c.line) + "\n", bad, first);
        EXPECT_EQ(bad, c.good ? 0 : 1) << c.line;
        EXPECT_EQ(first, c.good ? 0 : 1) << c.line;
        EXPECT_EQ(one.AllProgress().size() + one.AllRuns().size(), c.good ? 1u : 0u) << c.line;
    }
    int bad = 0, first = 0;
    Leaderboard all = Leaderboard::Parse("\n" + text, bad, first);
    EXPECT_EQ(bad, static_cast<int>(std::size(cases)) - goodCount);
    EXPECT_EQ(first, 10) << "the first bad line, counting the blank one";
    EXPECT_EQ(all.Progress("first_ten"), 100);
    EXPECT_EQ(all.Progress("half"), 50.5);
    // Equal scores are two runs; the earlier version's lines are one run, their best.
    EXPECT_EQ(all.TopScores("top"), (Scores{INT64_MAX, 42, 42, 17, INT64_MIN}));

    // What parses writes back to the same board.
    EXPECT_EQ(Leaderboard::Parse(all.Serialize(), bad, first), all);
    EXPECT_EQ(bad, 0);
}

// One run is one entry: a later report of it raises it (never lowers it), equal scores of two runs are
// two entries, a board keeps its ten best runs, and a merge takes each run once at its higher score.
TEST(Leaderboard, KeepsEachRunOnceAtItsBestAndTheTenBestRuns) {
    Leaderboard board;
    EXPECT_TRUE(board.ReportRun("top", "a-1", 12));
    EXPECT_TRUE(board.ReportRun("top", "a-1", 30)) << "the same run, further on after a continue";
    EXPECT_FALSE(board.ReportRun("top", "a-1", 30));
    EXPECT_FALSE(board.ReportRun("top", "a-1", 5));
    EXPECT_TRUE(board.ReportRun("top", "a-2", 30));
    EXPECT_EQ(board.TopScores("top"), (Scores{30, 30}));

    for (int i = 3; i <= 13; ++i) board.ReportRun("top", "a-" + std::to_string(i), i);
    EXPECT_EQ(board.TopScores("top"), (Scores{30, 30, 13, 12, 11, 10, 9, 8, 7, 6}));
    EXPECT_FALSE(board.ReportRun("top", "a-14", 5)) << "not among the ten best";
    EXPECT_TRUE(board.ReportRun("top", "a-3", 20)) << "a run that had dropped off comes back when it rises";
    EXPECT_EQ(board.TopScores("top"), (Scores{30, 30, 20, 13, 12, 11, 10, 9, 8, 7}));
    board.ReportProgress("ads", 40);
    board.ReportProgress("ads", 20);
    EXPECT_EQ(board.Progress("ads"), 40);

    Leaderboard other;
    other.ReportRun("top", "a-1", 31);  // the same run, reported further by another copy
    other.ReportRun("top", "b-1", 60);
    other.ReportRun("top", "b-2", 1);
    other.ReportProgress("ads", 30);
    other.ReportProgress("first", 100);
    board.Merge(other);
    EXPECT_EQ(board.TopScores("top"), (Scores{60, 31, 30, 20, 13, 12, 11, 10, 9, 8}));
    EXPECT_EQ(board.Progress("ads"), 40);
    EXPECT_EQ(board.Progress("first"), 100);
    Leaderboard twice = board;
    twice.Merge(board);
    EXPECT_EQ(twice, board) << "merging what it holds changes nothing";

    // A file of many runs is read down to the ten best; an earlier version's board to its best.
    std::string many, earlier;
    for (int i = 0; i < 5000; ++i) many += "run top r-" + std::to_string(i) + " " + std::to_string(i) + "\n";
    for (int best : {123, 133, 138, 139}) earlier += "score top " + std::to_string(best) + "\n";
    int bad = 0, first = 0;
    EXPECT_EQ(Leaderboard::Parse(many, bad, first).TopScores("top").size(), Leaderboard::kTopScores);
    EXPECT_EQ(Leaderboard::Parse(earlier, bad, first).TopScores("top"), (Scores{139}));
    EXPECT_EQ(bad, 0);
    // The 0 that every first start reported is no run.
    EXPECT_TRUE(Leaderboard::Parse("score top 0\nscore top -4\n", bad, first).AllRuns().empty());
    EXPECT_EQ(bad, 0);
}

// One truncated line used to empty the whole leaderboard; now it costs that line only, and the file is
// kept as it was under ".bad" before it is replaced.
TEST(LeaderboardFile, ABadLineCostsOnlyThatLine) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    const std::string text =
        "progress first_ten 100\nrun top a-1 40\nrun top a-2 1e300\nrun top a-3 25\nrun top a-4";
    WriteFile(path, text);
    {
        LocalSocialInterface social = Social(path, "b");
        EXPECT_EQ(social.TopScores("top"), (Scores{40, 25}));
        EXPECT_EQ(social.Progress("first_ten"), 100);
        ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), "2 bad lines", "line 3", ".bad"}), 1) << log.Errors()[0];
        EXPECT_EQ(ReadFile(path), text) << "reading changes nothing";

        social.ReportRunScore("top", 1, 30);
    }
    EXPECT_EQ(ReadFile(path + ".bad"), text);
    Leaderboard stored = Stored(path);
    EXPECT_EQ(stored.TopScores("top"), (Scores{40, 30, 25}));
    EXPECT_EQ(stored.Progress("first_ten"), 100);
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_TRUE(dir.Temporaries().empty());
}

// A file far beyond any leaderboard is not read into memory: it is set aside whole and the game starts
// with an empty board.
TEST(LeaderboardFile, AnOversizedFileIsSetAsideUnread) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    std::string big;
    while (big.size() <= LeaderboardFile::kMaxFileBytes) big += "run top a-1 123456789\n";
    WriteFile(path, big);
    LocalSocialInterface social = Social(path, "b");
    EXPECT_TRUE(social.TopScores("top").empty());
    EXPECT_EQ(log.CountErrors({path.c_str(), "larger than 256 KiB"}), 1)
        << ::testing::PrintToString(log.Errors());
    social.ReportRunScore("top", 1, 7);
    EXPECT_EQ(ReadFile(path + ".bad").size(), big.size());
    EXPECT_EQ(ReadFile(path), "run top b-1 7\n");
}

TEST(LeaderboardFile, TwoCopiesKeepEachOthersReports) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    // Both copies number their runs from 1, and play the same scores: four runs, none lost.
    LocalSocialInterface early = Social(path), later = Social(path);
    later.ReportRunScore("top", 1, 1285);
    later.ReportRunScore("top", 2, 40);
    later.ReportProgress("ads", 60, nullptr);
    early.ReportRunScore("top", 1, 40);
    early.ReportRunScore("top", 2, 1285);
    early.ReportProgress("ads", 10, nullptr);
    Leaderboard stored = Stored(path);
    EXPECT_EQ(stored.TopScores("top"), (Scores{1285, 1285, 40, 40}));
    EXPECT_EQ(stored.Progress("ads"), 60) << "progress is never lowered";
    EXPECT_EQ(early.TopScores("top"), (Scores{1285, 1285, 40, 40})) << "a save shows what is stored";
    later.ReportRunScore("top", 2, 90);  // its second run, continued
    EXPECT_EQ(Stored(path).TopScores("top"), (Scores{1285, 1285, 90, 40}));
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// A save that fails leaves the old file, no temporary, one error line and a failed completion; the next
// save after the fault has gone writes everything.
TEST(LeaderboardFile, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    Social(path).ReportRunScore("top", 1, 10);
    const std::string before = ReadFile(path);
    LocalSocialInterface social = Social(path);
    {
        DiskFull full;
        social.ReportRunScore("top", 1, 20);
        bool ok = true;
        social.ReportProgress("ads", 1, [&](bool saved) { ok = saved; });
        EXPECT_FALSE(ok);
        social.ReportRunScore("top", 2, 30);
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(dir.Temporaries().empty()) << ::testing::PrintToString(dir.Temporaries());
    EXPECT_EQ(log.CountErrors({path.c_str(), std::strerror(EFBIG)}), 1)
        << ::testing::PrintToString(log.Errors());
    EXPECT_EQ(log.Errors().size(), 1u);
    social.ReportProgress("ads", 5, nullptr);
    EXPECT_EQ(Stored(path).TopScores("top"), (Scores{30, 20, 10}));
}

// The start reports the best score it has read, and the board lists runs, not such reports: a report that
// changes nothing writes nothing (the file keeps its own spacing), unless an earlier save failed, whose
// reports the next save must still store.
TEST(LeaderboardFile, OnlyAReportThatChangesTheBoardIsWritten) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    std::string text = "progress ads  50\n";
    for (int run = 1; run <= 10; ++run)
        text += "run  top a-" + std::to_string(run) + " " + std::to_string(run * 10) + "\n";
    WriteFile(path, text);
    LocalSocialInterface social = Social(path, "a");  // the copy that played those runs
    enum class Kind { Run, Score, Progress };
    struct Report {
        const char* what;
        Kind kind;
        const char* id;  // a board, or an achievement for progress
        uint64_t run;
        double value;
    };
    const Report unchanged[] = {
        {"a run at the score it holds", Kind::Run, "top", 4, 40},
        {"a run at a lower score", Kind::Run, "top", 4, 20},
        {"a new run below a full board", Kind::Run, "top", 11, 5},
        {"a board a line cannot hold", Kind::Run, "no space", 12, 5},
        {"a score report, however high", Kind::Score, "top", 0, 500},
        {"the same progress", Kind::Progress, "ads", 0, 50},
        {"lower progress", Kind::Progress, "ads", 0, 20},
    };
    for (const Report& r : unchanged) {
        SCOPED_TRACE(r.what);
        bool ok = r.kind == Kind::Run;  // a run's report has no completion
        auto done = [&](bool saved) { ok = saved; };
        switch (r.kind) {
            case Kind::Run: social.ReportRunScore(r.id, r.run, static_cast<int64_t>(r.value)); break;
            case Kind::Score: social.ReportScore(static_cast<int64_t>(r.value), r.id, done); break;
            case Kind::Progress: social.ReportProgress(r.id, r.value, done); break;
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(ReadFile(path), text);
    }
    EXPECT_EQ(social.TopScores("top"), (Scores{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));

    {
        DiskFull full;
        social.ReportRunScore("top", 13, 11);
    }
    EXPECT_EQ(ReadFile(path), text);
    bool ok = false;
    social.ReportScore(40, "top", [&](bool saved) { ok = saved; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored(path).TopScores("top").back(), 11) << "the failed save's run is stored by the next";
    EXPECT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
}

// Only a missing file is an empty leaderboard: one that is there but cannot be read, or is not a regular
// file, is never written over; a link planted at an old temporary name is never written through.
TEST(LeaderboardFile, WhatCannotBeReadIsLeftAloneAndNoLinkIsFollowed) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        std::string cause;
    };
    for (const Case& c : std::vector<Case>{
             {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
              "not a regular file"},
             {"an I/O error", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
              std::strerror(EIO)},
         }) {
        SCOPED_TRACE(c.name);
        BoardDir dir;
        LogCapture log;
        const std::string path = dir.Path("leaderboard.txt");
        c.plant(path);
        const auto type = fs::symlink_status(path).type();
        LocalSocialInterface social = Social(path);
        bool ok = true;
        social.ReportRunScore("top", 1, 99);
        social.ReportProgress("ads", 1, [&](bool saved) { ok = saved; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(social.TopScores("top"), (Scores{99})) << "kept in memory";
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), c.cause}), 1);
    }

    BoardDir dir;
    const std::string path = dir.Path("leaderboard.txt"), victim = dir.Path("victim");
    WriteFile(victim, "someone else's");
    fs::create_symlink(victim, path + ".tmp");
    Social(path).ReportRunScore("top", 1, 5);
    EXPECT_EQ(ReadFile(victim), "someone else's");
    EXPECT_EQ(Stored(path).TopScores("top"), (Scores{5}));
    EXPECT_TRUE(dir.Temporaries().empty());
}

}  // namespace
}  // namespace qvr::test
