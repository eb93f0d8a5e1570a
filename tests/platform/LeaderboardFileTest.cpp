// The local leaderboard and its file: every good line kept, bad numbers refused, bad files set aside,
// unreadable ones left alone, two running copies merged, and no temporary left behind.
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

LocalSocialInterface Social(const std::string& path) {
    return LocalSocialInterface(std::make_unique<LeaderboardFile>(path));
}
Leaderboard Stored(const std::string& path) {
    int bad = 0, first = 0;
    Leaderboard board = Leaderboard::Parse(ReadFile(path), bad, first);
    EXPECT_EQ(bad, 0) << "line " << first << " of " << path << " is bad";
    return board;
}

TEST(Leaderboard, ParseKeepsEveryGoodLineAndRefusesTheRest) {
    struct Case {
        const char* line;
        bool good;
    };
    const Case cases[] = {
        {"progress first_ten 100", true},
        {"progress half 50.5\r", true},  // a file copied through another system
        {"score top -9223372036854775808", true},
        {"score top 9223372036854775807", true},
        {"  score   top\t42  ", true},
        {"score top 1e300", false},
        {"score top nan", false},
        {"score top 9223372036854775808", false},
        {"score top 12abc", false},
        {"score top", false},  // cut short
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
        EXPECT_EQ(one.AllProgress().size() + one.AllScores().size(), c.good ? 1u : 0u) << c.line;
    }
    int bad = 0, first = 0;
    Leaderboard all = Leaderboard::Parse("\n" + text, bad, first);
    EXPECT_EQ(bad, static_cast<int>(std::size(cases)) - goodCount);
    EXPECT_EQ(first, 7) << "the first bad line, counting the blank one";
    EXPECT_EQ(all.Progress("first_ten"), 100);
    EXPECT_EQ(all.Progress("half"), 50.5);
    EXPECT_EQ(all.TopScores("top"), (std::vector<int64_t>{INT64_MAX, 42, INT64_MIN}));

    // What parses writes back to the same board.
    EXPECT_EQ(Leaderboard::Parse(all.Serialize(), bad, first), all);
    EXPECT_EQ(bad, 0);
}

TEST(Leaderboard, KeepsTheTenBestOnceEachAndNeverLowersProgress) {
    Leaderboard board;
    for (int64_t score : {5, 50, 5, 7, 1, 2, 3, 4, 6, 8, 9, 10, 11}) board.ReportScore("top", score);
    EXPECT_EQ(board.TopScores("top"), (std::vector<int64_t>{50, 11, 10, 9, 8, 7, 6, 5, 4, 3}));
    board.ReportProgress("ads", 40);
    board.ReportProgress("ads", 20);
    EXPECT_EQ(board.Progress("ads"), 40);

    Leaderboard other;
    other.ReportScore("top", 60);
    other.ReportScore("top", 1);
    other.ReportProgress("ads", 30);
    other.ReportProgress("first", 100);
    board.Merge(other);
    EXPECT_EQ(board.TopScores("top"), (std::vector<int64_t>{60, 50, 11, 10, 9, 8, 7, 6, 5, 4}));
    EXPECT_EQ(board.Progress("ads"), 40);
    EXPECT_EQ(board.Progress("first"), 100);

    // A file of many scores is read down to the ten best.
    std::string many;
    for (int i = 0; i < 5000; ++i) many += "score top " + std::to_string(i) + "\n";
    int bad = 0, first = 0;
    EXPECT_EQ(Leaderboard::Parse(many, bad, first).TopScores("top").size(), Leaderboard::kTopScores);
}

// One truncated line used to empty the whole leaderboard; now it costs that line only, and the file is
// kept as it was under ".bad" before it is replaced.
TEST(LeaderboardFile, ABadLineCostsOnlyThatLine) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    const std::string text = "progress first_ten 100\nscore top 40\nscore top 1e300\nscore top 25\nscore to";
    WriteFile(path, text);
    {
        LocalSocialInterface social = Social(path);
        EXPECT_EQ(social.TopScores("top"), (std::vector<int64_t>{40, 25}));
        EXPECT_EQ(social.Progress("first_ten"), 100);
        ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), "2 bad lines", "line 3", ".bad"}), 1) << log.Errors()[0];
        EXPECT_EQ(ReadFile(path), text) << "reading changes nothing";

        bool reported = false;
        social.ReportScore(30, "top", [&](bool ok) { reported = ok; });
        EXPECT_TRUE(reported);
    }
    EXPECT_EQ(ReadFile(path + ".bad"), text);
    Leaderboard stored = Stored(path);
    EXPECT_EQ(stored.TopScores("top"), (std::vector<int64_t>{40, 30, 25}));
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
    while (big.size() <= LeaderboardFile::kMaxFileBytes) big += "score top 123456789\n";
    WriteFile(path, big);
    LocalSocialInterface social = Social(path);
    EXPECT_TRUE(social.TopScores("top").empty());
    EXPECT_EQ(log.CountErrors({path.c_str(), "larger than 256 KiB"}), 1)
        << ::testing::PrintToString(log.Errors());
    social.ReportScore(7, "top", nullptr);
    EXPECT_EQ(ReadFile(path + ".bad").size(), big.size());
    EXPECT_EQ(ReadFile(path), "score top 7\n");
}

TEST(LeaderboardFile, TwoCopiesKeepEachOthersReports) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    LocalSocialInterface early = Social(path), later = Social(path);
    later.ReportScore(1285, "top", nullptr);
    later.ReportProgress("ads", 60, nullptr);
    early.ReportScore(40, "top", nullptr);
    early.ReportProgress("ads", 10, nullptr);
    Leaderboard stored = Stored(path);
    EXPECT_EQ(stored.TopScores("top"), (std::vector<int64_t>{1285, 40}));
    EXPECT_EQ(stored.Progress("ads"), 60) << "progress is never lowered";
    EXPECT_EQ(early.TopScores("top"), (std::vector<int64_t>{1285, 40})) << "a save shows what is stored";
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// A save that fails leaves the old file, no temporary, one error line and a failed completion; the next
// save after the fault has gone writes everything.
TEST(LeaderboardFile, AFailedSaveLeavesTheOldFileAndNoTemporary) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    Social(path).ReportScore(10, "top", nullptr);
    const std::string before = ReadFile(path);
    LocalSocialInterface social = Social(path);
    {
        DiskFull full;
        for (int64_t score : {20, 30}) {
            bool ok = true;
            social.ReportScore(score, "top", [&](bool saved) { ok = saved; });
            EXPECT_FALSE(ok);
        }
    }
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_TRUE(dir.Temporaries().empty()) << ::testing::PrintToString(dir.Temporaries());
    EXPECT_EQ(log.CountErrors({path.c_str(), std::strerror(EFBIG)}), 1)
        << ::testing::PrintToString(log.Errors());
    EXPECT_EQ(log.Errors().size(), 1u);
    social.ReportProgress("ads", 5, nullptr);
    EXPECT_EQ(Stored(path).TopScores("top"), (std::vector<int64_t>{30, 20, 10}));
}

// The start reports the best score it has read: a report that changes nothing writes nothing (the file keeps
// its own spacing), unless an earlier save failed, whose reports the next save must still store.
TEST(LeaderboardFile, OnlyAReportThatChangesTheBoardIsWritten) {
    BoardDir dir;
    LogCapture log;
    const std::string path = dir.Path("leaderboard.txt");
    std::string text = "progress ads  50\n";
    for (int score = 1; score <= 10; ++score) text += "score  top " + std::to_string(score * 10) + "\n";
    WriteFile(path, text);
    LocalSocialInterface social = Social(path);
    struct Report {
        const char* what;
        const char* id;  // a board, or an achievement when `progress`
        double value;
        bool progress;
    };
    const Report unchanged[] = {
        {"a score it holds", "top", 40, false},  {"its lowest score", "top", 10, false},
        {"below a full board", "top", 5, false}, {"an id a line cannot hold", "no space", 5, false},
        {"the same progress", "ads", 50, true},  {"lower progress", "ads", 20, true},
    };
    for (const Report& r : unchanged) {
        SCOPED_TRACE(r.what);
        bool ok = false;
        auto done = [&](bool saved) { ok = saved; };
        if (r.progress) {
            social.ReportProgress(r.id, r.value, done);
        } else {
            social.ReportScore(static_cast<int64_t>(r.value), r.id, done);
        }
        EXPECT_TRUE(ok);
        EXPECT_EQ(ReadFile(path), text);
    }

    {
        DiskFull full;
        social.ReportScore(11, "top", nullptr);
    }
    EXPECT_EQ(ReadFile(path), text);
    bool ok = false;
    social.ReportScore(40, "top", [&](bool saved) { ok = saved; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(Stored(path).TopScores("top").back(), 11) << "the failed save's score is stored by the next";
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
        social.ReportScore(99, "top", [&](bool saved) { ok = saved; });
        EXPECT_FALSE(ok);
        EXPECT_EQ(social.TopScores("top"), (std::vector<int64_t>{99})) << "kept in memory";
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), c.cause}), 1);
    }

    BoardDir dir;
    const std::string path = dir.Path("leaderboard.txt"), victim = dir.Path("victim");
    WriteFile(victim, "someone else's");
    fs::create_symlink(victim, path + ".tmp");
    Social(path).ReportScore(5, "top", nullptr);
    EXPECT_EQ(ReadFile(victim), "someone else's");
    EXPECT_EQ(Stored(path).TopScores("top"), (std::vector<int64_t>{5}));
    EXPECT_TRUE(dir.Temporaries().empty());
}

}  // namespace
}  // namespace qvr::test
