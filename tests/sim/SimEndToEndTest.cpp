// Whole runs of the built qvr-sim binary: its command line, its exit codes, the summary it prints and
// the trace it writes. Each test works in a temporary folder of its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"

namespace qvr {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

struct SimRun {
    int exitCode = -1;
    std::string out, err;
};

std::string ReadFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// "t3.jsonl" and the like (built by a stream: g++ 12 warns falsely on literal + string here).
std::string Numbered(const char* stem, int n, const char* ext) {
    std::ostringstream s;
    s << stem << n << ext;
    return s.str();
}

void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream f(p, std::ios::binary);
    f << text;
}

class SimEndToEnd : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("qvr-sim-test-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);  // a failing test leaves its files to look at
    }

    // Runs qvr-sim in the test's folder with `args` (already shell-quoted where needed), after the shell
    // commands `before` (limits, traps).
    SimRun Run(const std::string& args, const std::string& before = "") {
        std::string cmd =
            "cd '" + dir_.string() + "' && " + before + " '" QVR_SIM_PATH "' " + args + " >out.txt 2>err.txt";
        int status = std::system(cmd.c_str());
        SimRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = ReadFile(dir_ / "out.txt");
        r.err = ReadFile(dir_ / "err.txt");
        return r;
    }

    // Every line of a trace, each of which must be a JSON object.
    std::vector<json> Trace(const std::string& name) {
        std::vector<json> lines;
        std::istringstream in(ReadFile(dir_ / name));
        std::string line;
        int n = 0;
        while (std::getline(in, line)) {
            ++n;
            json j = json::parse(line, nullptr, false);
            EXPECT_TRUE(j.is_object()) << name << " line " << n << " is not a JSON object: " << line;
            if (j.is_object()) lines.push_back(std::move(j));
        }
        EXPECT_FALSE(lines.empty()) << name << " is empty or missing";
        return lines;
    }

    // A run expected to finish: exit 0, and a one-line JSON summary on stdout.
    json Summary(const SimRun& r) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        json s = json::parse(r.out, nullptr, false);
        EXPECT_TRUE(s.is_object()) << "summary: " << r.out;
        return s.is_object() ? s : json::object();
    }

    fs::path dir_;
};

std::vector<json> OfKind(const std::vector<json>& trace, const std::string& kind) {
    std::vector<json> out;
    for (auto& l : trace)
        if (l.value("kind", "") == kind) out.push_back(l);
    return out;
}

std::vector<std::string> EventNames(const std::vector<json>& trace, int backend) {
    std::vector<std::string> out;
    for (auto& e : OfKind(trace, "event"))
        if (e.value("backend", 0) == backend) out.push_back(e.value("name", ""));
    return out;
}

bool HasLog(const std::vector<json>& trace, const std::string& text) {
    for (auto& l : OfKind(trace, "log"))
        if (l.value("text", "") == text) return true;
    return false;
}

// The store report: the "store" user property and the birth year, with the frames they came at.
struct StoreReport {
    std::vector<std::string> stores;
    std::vector<int> years;
};
StoreReport StoreReportOf(const std::vector<json>& trace) {
    StoreReport r;
    for (auto& p : OfKind(trace, "user_property"))
        if (p.value("name", "") == "store") r.stores.push_back(p.value("value", ""));
    for (auto& b : OfKind(trace, "birth_year")) r.years.push_back(b.value("value", 0));
    return r;
}

TEST_F(SimEndToEnd, DefaultRunReportsSceneStartStoreAndSignIn) {
    SimRun r = Run("--frames 120 --trace t.jsonl");
    json s = Summary(r);
    ASSERT_TRUE(s.contains("frames") && s["frames"].is_number_integer()) << r.out;
    EXPECT_EQ(s["frames"], 120);
    EXPECT_TRUE(s.contains("score") && s["score"].is_number_integer()) << r.out;
    EXPECT_TRUE(s.contains("highScore") && s["highScore"].is_number_integer()) << r.out;
    EXPECT_TRUE(s.contains("wallSeconds") && s["wallSeconds"].is_number()) << r.out;
    EXPECT_EQ(s.value("highScore", -1), 0) << "no store: the first start";
    EXPECT_EQ(s.value("quit", true), false);
    EXPECT_EQ(s.value("errors", -1), 0);

    auto trace = Trace("t.jsonl");
    // Android, Google Play, analytics ready a few frames in: the scene start reaches the second back-end
    // only.
    auto second = EventNames(trace, 2);
    EXPECT_EQ(std::count(second.begin(), second.end(), "ON_SCENE_START"), 1);
    auto first = EventNames(trace, 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), "ON_SCENE_START"), 0);

    StoreReport store = StoreReportOf(trace);
    EXPECT_EQ(store.stores, (std::vector<std::string>{"GooglePlay"}));
    EXPECT_EQ(store.years, (std::vector<int>{2002}));
    EXPECT_TRUE(HasLog(trace, "LogStoreFlavor GooglePlay"));
    EXPECT_TRUE(HasLog(trace, "SSSSS/ google sign-in error: Success"));
    EXPECT_TRUE(HasLog(trace, "SSSSS/ leaderboard highScore(0) update: True"));

    // The stored best score goes to the leaderboard at creation, before the Android client is set up.
    auto scores = OfKind(trace, "score");
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores[0].value("value", -1), 0);
    auto services = OfKind(trace, "game_services");
    ASSERT_FALSE(services.empty());
    EXPECT_EQ(services[0].value("call", ""), "initialize");

    // Frames never go backwards, the worker thread's lines included.
    int64_t last = 0;
    for (auto& l : trace) {
        EXPECT_GE(l.value("frame", int64_t{-1}), last) << l.dump();
        last = l.value("frame", last);
    }
}

TEST_F(SimEndToEnd, StoreReportFollowsFlavourAndPlatform) {
    struct Case {
        const char* args;
        const char* store;
        int year;
        bool androidClient;
    };
    const Case cases[] = {
        {"", "GooglePlay", 2002, true},
        {"--platform ios", "AppStore", 2001, false},
        {"--platform other", "GooglePlay", 2002, false},
        {"--flavor cafebazaar", "CafeBazaar", 2000, true},
        {"--flavor cafebazaar --platform ios", "CafeBazaar", 2000, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("args: ") + c.args);
        std::string trace = Numbered("t", n++, ".jsonl");
        SimRun r = Run(std::string("--frames 60 --trace ") + trace + " " + c.args);
        Summary(r);
        auto lines = Trace(trace);
        StoreReport store = StoreReportOf(lines);
        EXPECT_EQ(store.stores, (std::vector<std::string>{c.store}));
        EXPECT_EQ(store.years, (std::vector<int>{c.year}));
        EXPECT_TRUE(HasLog(lines, std::string("LogStoreFlavor ") + c.store));
        // Every platform signs in; only Android sets the client up first.
        EXPECT_EQ(OfKind(lines, "sign_in").size(), 1u);
        EXPECT_EQ(!OfKind(lines, "game_services").empty(), c.androidClient);
        if (c.year == 2001) {
            auto scores = OfKind(lines, "score");
            ASSERT_FALSE(scores.empty());
            EXPECT_EQ(scores[0].value("board", ""), "QVR_top_scores");
        }
    }
}

TEST_F(SimEndToEnd, FailedReadinessSendsNoStoreReportAndNothingToFirstBackend) {
    // The bot lands and loses, so events keep coming long after the check has answered.
    SimRun ok = Run("--frames 1200 --bot --trace ok.jsonl");
    Summary(ok);
    ASSERT_FALSE(EventNames(Trace("ok.jsonl"), 1).empty()) << "the ready run must reach the first back-end";

    SimRun r = Run("--frames 1200 --bot --analytics-ready fail --trace t.jsonl");
    json s = Summary(r);
    EXPECT_EQ(s.value("errors", -1), 1) << "the one line about the unresolved dependencies";
    auto trace = Trace("t.jsonl");
    EXPECT_TRUE(OfKind(trace, "birth_year").empty());
    for (auto& p : OfKind(trace, "user_property")) EXPECT_NE(p.value("name", ""), "store") << p.dump();
    EXPECT_TRUE(EventNames(trace, 1).empty());
    // The second back-end gets every event the ready run sent there.
    EXPECT_EQ(EventNames(trace, 2), EventNames(Trace("ok.jsonl"), 2));
    int errorLines = 0;
    for (auto& l : OfKind(trace, "log")) {
        if (l.value("level", "") != "error") continue;
        ++errorLines;
        EXPECT_NE(l.value("text", "").find("dependencies"), std::string::npos) << l.dump();
    }
    EXPECT_EQ(errorLines, 1);
    for (auto& l : OfKind(trace, "log"))
        EXPECT_EQ(l.value("text", "").rfind("LogStoreFlavor", 0), std::string::npos);
}

TEST_F(SimEndToEnd, TestBuildsSendNoEventsButStillReportStore) {
    struct Case {
        const char* args;
        bool debugLogging;
    };
    const Case cases[] = {
        {"--debug-build", true}, {"--test-ads", false}, {"--test-ads --flavor cafebazaar", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string trace = Numbered("t", n++, ".jsonl");
        SimRun r = Run(std::string("--frames 1200 --bot --trace ") + trace + " " + c.args);
        json s = Summary(r);
        EXPECT_GT(s.value("score", 0), 0) << "the bot should have scored, giving events to hold back";
        auto lines = Trace(trace);
        EXPECT_TRUE(OfKind(lines, "event").empty());
        EXPECT_TRUE(OfKind(lines, "score").empty()) << "test builds report no score";
        StoreReport store = StoreReportOf(lines);
        EXPECT_EQ(store.stores.size(), 1u);
        EXPECT_EQ(store.years.size(), 1u);
        bool on = false;
        for (auto& g : OfKind(lines, "game_services"))
            if (g.value("call", "") == "debug_logging") on = g.value("on", false);
        EXPECT_EQ(on, c.debugLogging);
    }
}

TEST_F(SimEndToEnd, EscapeQuitsOnAndroidOnly) {
    WriteFile(dir_ / "s.txt", "# the back button\n5 escape\n");
    struct Case {
        const char* platform;
        bool quits;
    };
    const Case cases[] = {{"android", true}, {"ios", false}, {"other", false}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        std::string trace = Numbered("t", n++, ".jsonl");
        SimRun r =
            Run(std::string("--frames 120 --script s.txt --trace ") + trace + " --platform " + c.platform);
        json s = Summary(r);
        auto quits = OfKind(Trace(trace), "quit");
        EXPECT_EQ(s.value("quit", !c.quits), c.quits);
        if (c.quits) {
            ASSERT_EQ(quits.size(), 1u);
            EXPECT_EQ(quits[0].value("frame", 0), 5);
            EXPECT_LT(s.value("frames", 120), 120);
        } else {
            EXPECT_TRUE(quits.empty());
            EXPECT_EQ(s.value("frames", 0), 120);
        }
    }
}

TEST_F(SimEndToEnd, SameArgumentsGiveByteIdenticalTraces) {
    // The bot plays through landings, losses and the game-over panel; the script adds its own input.
    WriteFile(dir_ / "s.txt", "30 tap\n90 space\n150 tap 540 1500\n200 tap\n260 space\n");
    const std::string args = "--frames 2400 --bot --seed 77 --script s.txt --trace ";
    SimRun a = Run(args + "a.jsonl");
    SimRun b = Run(args + "b.jsonl");
    Summary(a);
    Summary(b);
    std::string ta = ReadFile(dir_ / "a.jsonl"), tb = ReadFile(dir_ / "b.jsonl");
    auto events = EventNames(Trace("a.jsonl"), 2);
    EXPECT_NE(std::find(events.begin(), events.end(), "ON__COLLISION"), events.end())
        << "a run with landings";
    EXPECT_TRUE(ta == tb) << "the two traces differ; see " << dir_;
}

TEST_F(SimEndToEnd, BadArgumentsExitTwoWithReason) {
    struct Case {
        const char* args;
        const char* mentions;
    };
    const Case cases[] = {
        {"--frames x", "--frames"},
        {"--frames -3", "--frames"},
        {"--frames", "--frames"},
        {"--dt fast", "--dt"},
        {"--seed 1.5", "--seed"},
        {"--platform windows", "windows"},
        {"--flavor amazon", "amazon"},
        {"--analytics-ready maybe", "maybe"},
        {"--bogus", "--bogus"},
        {"--trace", "--trace"},
        {"--store", "--store"},
        {"--script missing.txt", "missing.txt"},
        // Files named in the arguments that cannot be read or opened, named with the reason.
        {"--script .", "cannot read the script . (Is a directory)"},
        {"--replay missing.rec", "cannot read the recording missing.rec (No such file or directory)"},
        {"--replay .", "cannot read the recording . (Is a directory)"},
        {"--trace nowhere/t.jsonl", "cannot write the trace to nowhere/t.jsonl (No such file or directory)"},
        {"--record nowhere/s.rec", "cannot write the recording to nowhere/s.rec (No such file or directory)"},
        {"--record .", "cannot write the recording to . (Is a directory)"},
        {"--dt 1e-50", "--dt 1e-50 is too small to be a positive frame time"},
        {"--dt -0.5", "--dt takes a frame time in seconds, 0 or more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        SimRun r = Run(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find("qvr-sim: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << "no summary for a run that never started: " << r.out;
    }
    SimRun help = Run("--help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("--analytics-ready"), std::string::npos);
    EXPECT_EQ(Summary(Run("--frames 5 --dt 1e-40")).value("frames", -1), 5)
        << "a tiny positive frame time runs";
}

// An output that cannot be written (a full disk) is a failed run: the summary still comes, with the error
// line counted, and the exit code is 1.
TEST_F(SimEndToEnd, AnOutputThatCannotBeWrittenFailsTheRun) {
    struct Case {
        const char* args;
    };
    for (const Case& c : {Case{"--record /dev/full"}, Case{"--trace /dev/full"},
                          Case{"--screenshot 5:/dev/full --shot-size 64x64"},
                          Case{"--screenshot 5:nowhere/shot.png --shot-size 64x64"}}) {
        SCOPED_TRACE(c.args);
        SimRun r = Run(std::string("--frames 30 ") + c.args);
        EXPECT_EQ(r.exitCode, 1) << r.err;
        json s = json::parse(r.out, nullptr, false);
        ASSERT_TRUE(s.is_object()) << r.out;
        EXPECT_EQ(s.value("errors", -1), 1);
        EXPECT_EQ(s.value("frames", -1), 30) << "the run itself went on to the end";
    }
}

// A recording cut short by a full disk is refused when replayed, instead of passing for a shorter game.
TEST_F(SimEndToEnd, ARecordingCutShortIsRefused) {
    // A file size limit of one block is the full disk; the signal it raises is ignored, so writes fail.
    SimRun cut = Run("--bot --frames 3000 --record cut.rec", "trap '' XFSZ; ulimit -f 1;");
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    EXPECT_EQ(json::parse(cut.out, nullptr, false).value("frames", -1), 3000);
    const std::string text = ReadFile(dir_ / "cut.rec");
    EXPECT_EQ(text.size(), 512u) << "the limit stopped the recording";
    SimRun replay = Run("--replay cut.rec");
    EXPECT_EQ(replay.exitCode, 2);
    EXPECT_NE(replay.err.find("cut short"), std::string::npos) << replay.err;
    EXPECT_TRUE(replay.out.empty()) << replay.out;

    // Whole, it replays; its closing line counts the frames.
    Summary(Run("--bot --frames 300 --record whole.rec"));
    EXPECT_NE(ReadFile(dir_ / "whole.rec").find("\nend 300\n"), std::string::npos);
    EXPECT_EQ(Summary(Run("--replay whole.rec")).value("frames", -1), 300);
}

// Text from a file reaches the terminal with its control characters escaped.
TEST_F(SimEndToEnd, TheTerminalSeesNoRawControlCharacters) {
    WriteFile(dir_ / "evil.txt", "3 \x1b[2J\x1b]0;owned\x07\n");
    SimRun r = Run("--script evil.txt");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("script line 1: unknown event '\\x1b[2J\\x1b]0;owned\\x07'"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(r.err.find('\x07'), std::string::npos);
}

// Whatever bytes a file name, a settings file, a store or a script holds, every trace line is UTF-8 JSON
// (each ill-formed part one U+FFFD), and so is the summary.
TEST_F(SimEndToEnd, EveryTraceLineIsUtf8JsonWhateverTheFilesHold) {
    using namespace std::string_literals;
    const std::string named = "rc\xFF\xFE.json";  // a name that is not UTF-8
    WriteFile(dir_ / named, R"({"StartSpeed": 130, "odd\u0000\u001b key": "x"})");
    WriteFile(dir_ / "utf16.json", "\xFF\xFE{\0\"\0"s);    // settings saved as UTF-16
    const std::string store = "st\xED\xA0\x80.txt";        // an encoded surrogate
    WriteFile(dir_ / "click.txt", "30 click \xE2\x82\n");  // a cut sequence
    for (const std::string& settings : {named, "utf16.json"s}) {
        SCOPED_TRACE(settings == named ? "a settings file with an odd name" : "settings in UTF-16");
        WriteFile(dir_ / store, "high_score 5\nna\xC0\xAFme 3\n");  // an overlong '/'
        const json summary = Summary(Run("--frames 60 --trace t.jsonl --remote-config '" + settings +
                                         "' --store '" + store + "' --script click.txt"));
        EXPECT_EQ(summary.value("frames", 0), 60);
        // nlohmann_json refuses a string that is not well-formed UTF-8, so each line parsed is UTF-8.
        const std::vector<json> trace = Trace("t.jsonl");
        const std::string text = ReadFile(dir_ / "t.jsonl");
        EXPECT_EQ(trace.size(), static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
        const auto remote = OfKind(trace, "remote_config");
        ASSERT_EQ(remote.size(), 1u);
        if (settings == named) {
            EXPECT_EQ(remote[0].value("path", ""), "rc\uFFFD\uFFFD.json"s);
            EXPECT_EQ(remote[0]["values"], json({{"StartSpeed", 130}}));
            EXPECT_EQ(remote[0]["ignored"], json::array({"odd\0\x1b key"s}));
        } else {
            EXPECT_NE(remote[0].value("error", "").find("unexpected byte 0xff"), std::string::npos);
        }
        EXPECT_TRUE(
            HasLog(trace,
                   "Store file st\uFFFD\uFFFD\uFFFD.txt is unreadable (missing header); using "
                   "defaults. It will be kept as st\uFFFD\uFFFD\uFFFD.txt.bad before the next save."));
        EXPECT_TRUE(HasLog(trace,
                           "No button named \"\uFFFD\" to click: none is shown, or it is under the screen "
                           "in front"));
    }
}

// Two copies on one store: one started first that only toggles mute late, one that sets a high score
// meanwhile. The early copy is held still (SIGSTOP) from just after it read the store until the other has
// finished, so the order is the same on every machine.
TEST_F(SimEndToEnd, TwoCopiesOnOneStoreKeepTheHighScore) {
    WriteFile(dir_ / "mute.txt", "900 click soundBtn\n");
    const std::string early =
        "cd '" + dir_.string() +
        "' && exec '" QVR_SIM_PATH
        "' --store s.txt --frames 900 --script mute.txt --record early.rec >early.txt 2>&1";
    pid_t pid = 0;
    const char* argv[] = {"/bin/sh", "-c", early.c_str(), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
    // The recording's first frame line is written only after the store has been read.
    for (int i = 0; i < 2000 && ReadFile(dir_ / "early.rec").find("\nframe ") == std::string::npos; ++i)
        ::usleep(2000);
    ::kill(pid, SIGSTOP);
    json later = Summary(Run("--store s.txt --bot --frames 3000"));
    ::kill(pid, SIGCONT);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(dir_ / "early.txt");

    const int best = later.value("highScore", 0);
    ASSERT_GT(best, 0) << "the bot scored";
    std::map<std::string, int32_t> values;
    std::string reason;
    ASSERT_TRUE(FileKeyValueStore::Parse(ReadFile(dir_ / "s.txt"), values, reason)) << reason;
    EXPECT_EQ(values,
              (std::map<std::string, int32_t>{{"high_score", best}, {"is_muted", 1}, {"tutorial_done", 1}}));
    EXPECT_NE(ReadFile(dir_ / "early.rec").find("click soundBtn"), std::string::npos)
        << "the early copy muted";
}

TEST_F(SimEndToEnd, BadScriptLineExitsTwoNamingTheLine) {
    struct Case {
        const char* script;
        const char* mentions;
    };
    const Case cases[] = {
        {"1 tap\n2 space\n# fine so far\n\n5 jump\n", "script line 5"},
        {"tap\n", "script line 1"},
        {"3 tap 100\n", "script line 1"},
        {"3 click Play\n3 click Home\n", "script line 2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        std::string name = Numbered("s", n++, ".txt");
        WriteFile(dir_ / name, c.script);
        SimRun r = Run("--frames 10 --script " + name);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST_F(SimEndToEnd, StoreFileCarriesHighScoreAcrossRuns) {
    // A hand-written store is read and its best score reported; a run that does not beat it leaves it alone.
    const std::string stored =
        FileKeyValueStore::Serialize({{"high_score", 100000}, {"is_muted", 1}, {"tutorial_done", 1}});
    WriteFile(dir_ / "save.store", stored);
    for (const char* extra : {"", " --bot"}) {
        SCOPED_TRACE(std::string("args:") + extra);
        json s = Summary(Run(std::string("--frames 600 --store save.store --trace t.jsonl") + extra));
        EXPECT_EQ(s.value("highScore", -1), 100000);
        auto scores = OfKind(Trace("t.jsonl"), "score");
        ASSERT_FALSE(scores.empty());
        EXPECT_EQ(scores[0].value("value", -1), 100000) << "the stored best score goes to the leaderboard";
        EXPECT_EQ(ReadFile(dir_ / "save.store"), stored);
    }

    // A best score made in one run is there at the start of the next.
    json first = Summary(Run("--frames 1200 --bot --store fresh.store"));
    int best = first.value("highScore", 0);
    ASSERT_GT(best, 0) << "the bot should have scored";
    std::map<std::string, int32_t> values;
    std::string reason;
    ASSERT_TRUE(FileKeyValueStore::Parse(ReadFile(dir_ / "fresh.store"), values, reason)) << reason;
    EXPECT_EQ(values["high_score"], best);
    json second = Summary(Run("--frames 10 --store fresh.store --trace again.jsonl"));
    EXPECT_EQ(second.value("highScore", -1), best);
    EXPECT_EQ(second.value("score", -1), 0);
    auto scores = OfKind(Trace("again.jsonl"), "score");
    ASSERT_FALSE(scores.empty());
    EXPECT_EQ(scores[0].value("value", -1), best);

    // A store without the key, and no store file at all, both read as 0.
    WriteFile(dir_ / "muted.store", FileKeyValueStore::Serialize({{"is_muted", 1}}));
    EXPECT_EQ(Summary(Run("--frames 10 --store muted.store")).value("highScore", -1), 0);
    EXPECT_EQ(Summary(Run("--frames 10 --store absent.store")).value("highScore", -1), 0);
}

}  // namespace
}  // namespace qvr
