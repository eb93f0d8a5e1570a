// The desktop's log file: every line with its time and level, safe to print; the cap with the previous file
// kept; one file per running copy; and a name it cannot write left alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "LogFile.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::desktop {
namespace {
namespace fs = std::filesystem;

// Once a LogFile is opened, lines sent through the global Log calls land in it, and these tests
// read the files back from a temporary directory to check them. Open settles which name a copy
// gets, moves an earlier log aside and writes a header line, while later writes start a new file
// when the cap is reached. Destroying a LogFile frees its name for the next one. The tests cover
// line format, the size cap, writes from several threads, several copies in one folder, and names
// that cannot be used.
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / ("qvr-logfile-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        // After a failure the directory stays, so the log files can be looked at.
        if (!HasFailure()) fs::remove_all(dir_);
    }
    static std::vector<std::string> Lines(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::vector<std::string> lines;
        // getline drops the newline and also returns a last line that has none, so an unfinished
        // line would still be seen by the checks.
        for (std::string line; std::getline(f, line);) lines.push_back(line);
        return lines;
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // A set gives a fixed order, which directory iteration does not promise, so two listings can
    // be compared directly.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_)) names.insert(entry.path().filename().string());
        return names;
    }
    test::LogCapture log_;  // and no echo
    fs::path dir_;
};

TEST_F(LogFileTest, TakesEveryLineWithItsTimeAndLevelMadeSafeAndCut) {
    LogFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir_.string(), "qvr 9.9.9, process 1", error)) << error;
    EXPECT_EQ(file.Path(), (dir_ / "qvr.log").string());
    Log::Info("plain words");
    Log::Warning("two\nlines \x1b[2J");
    // The text is exactly 500 bytes over the limit, which is the number the cut line must report.
    Log::Error(std::string(LogFile::kMaxLineBytes + 500, 'x'));

    const auto lines = Lines(dir_ / "qvr.log");
    ASSERT_EQ(lines.size(), 4u) << Read(dir_ / "qvr.log");
    // The header is the opening text, then the local date and time with an offset from UTC such as
    // +0200. It has no time stamp in front, unlike the lines after it.
    EXPECT_TRUE(std::regex_match(
        lines[0], std::regex(R"(qvr 9\.9\.9, process 1, begun \d{4}-\d\d-\d\d \d\d:\d\d:\d\d [+-]\d{4})")))
        << lines[0];
    // A stamp such as 12:34:56.789 with its trailing space is 13 characters, the length used to
    // split the long line below.
    const std::string stamp = R"(\d\d:\d\d:\d\d\.\d{3} )";
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + "plain words"))) << lines[1];
    // The pattern wants a backslash followed by n, and the four characters \x1b, not the control
    // bytes themselves. A raw newline would have split the message and made five lines instead of
    // four.
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + R"(warning: two\\nlines \\x1b\[2J)")))
        << lines[2];
    const std::string cut = "error: " + std::string(LogFile::kMaxLineBytes, 'x') + " [500 more bytes]";
    EXPECT_TRUE(std::regex_match(lines[3].substr(0, 13), std::regex(stamp)) && lines[3].substr(13) == cut)
        << lines[3].substr(0, 40) << "..." << lines[3].substr(lines[3].size() - 40);
}

// Numbered lines through many times the cap: both files stay under it, the new one's header names the kept
// one, and the two together hold the latest lines without a gap.
TEST_F(LogFileTest, KeepsToTheCapWithThePreviousFileBeside) {
    constexpr size_t kCap = 4096;
    LogFile file;
    std::string error;
    ASSERT_TRUE(file.Open(dir_.string(), "qvr test", error, kCap)) << error;
    constexpr int kLines = 600;
    for (int i = 0; i < kLines; ++i)
        Log::Info("line " + std::to_string(i) + " " + std::string(40, 'a' + i % 26));

    EXPECT_EQ(Names(), (std::set<std::string>{"qvr.log", "qvr.log.1"})) << "nothing else is left beside them";
    EXPECT_LE(fs::file_size(dir_ / "qvr.log"), kCap);
    EXPECT_LE(fs::file_size(dir_ / "qvr.log.1"), kCap);
    // The bound is 3686 bytes. With lines this short, a file that has no room for the next one is
    // well above it.
    EXPECT_GT(fs::file_size(dir_ / "qvr.log.1"), kCap * 9 / 10) << "a file is moved aside only when full";
    std::vector<int> numbers;
    // The older file is read first, so the collected numbers should rise across both files.
    for (const char* name : {"qvr.log.1", "qvr.log"}) {
        const auto lines = Lines(dir_ / name);
        ASSERT_FALSE(lines.empty()) << name;
        EXPECT_NE(lines[0].find("qvr test, begun "), std::string::npos) << name << ": " << lines[0];
        // Both headers name qvr.log.1, because by now each of the two files was begun after a
        // move; the very first file has long been replaced.
        EXPECT_NE(lines[0].find("(the lines before are in " + (dir_ / "qvr.log.1").string() + ")"),
                  std::string::npos)
            << lines[0];
        std::smatch m;
        // Index 0 is the header, already checked above.
        for (size_t i = 1; i < lines.size(); ++i) {
            ASSERT_TRUE(std::regex_search(lines[i], m, std::regex(R"( line (\d+) )"))) << lines[i];
            numbers.push_back(std::stoi(m[1]));
        }
    }
    // Stops here if nothing was collected, since back() on an empty vector is undefined.
    ASSERT_FALSE(numbers.empty());
    EXPECT_EQ(numbers.back(), kLines - 1);
    for (size_t i = 1; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << "a line went missing";
}

// Lines from many threads, through many new files: every line kept is whole, each writer's in its order.
TEST_F(LogFileTest, LinesFromManyThreadsArriveWholeThroughNewFiles) {
    LogFile file;
    std::string error;
    // The small cap forces many moves while the threads write: 3200 lines of about 62 bytes are
    // roughly 24 times 8192.
    ASSERT_TRUE(file.Open(dir_.string(), "qvr test", error, 8192)) << error;
    constexpr int kWriters = 4, kLines = 800;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([w] {
            for (int n = 0; n < kLines; ++n)
                Log::Info("writer " + std::to_string(w) + " line " + std::to_string(n) + " " +
                          std::string(30, 'a' + w));
        });
    // All writers must be done before the files are read, or the last lines could still be on
    // their way.
    for (auto& t : writers) t.join();

    int last[kWriters] = {-1, -1, -1, -1};
    int kept = 0;
    // The back-reference asks for the same letter 29 more times, 30 in all, so a line with another
    // writer's text mixed in does not match.
    const std::regex whole(R"(\d\d:\d\d:\d\d\.\d{3} writer (\d) line (\d+) ([a-d])\3{29})");
    for (const char* name : {"qvr.log.1", "qvr.log"}) {
        const auto lines = Lines(dir_ / name);
        for (size_t i = 1; i < lines.size(); ++i) {
            std::smatch m;
            ASSERT_TRUE(std::regex_match(lines[i], m, whole)) << name << ": " << lines[i];
            const int w = std::stoi(m[1]), n = std::stoi(m[2]);
            EXPECT_EQ(m[3].str()[0], 'a' + w);
            // Greater is enough, not exactly one more: the lines before the first kept one went
            // with the files that were replaced.
            EXPECT_GT(n, last[w]) << "writer " << w << " out of order";
            last[w] = n;
            ++kept;
        }
    }
    // A full file holds about 130 of these lines, so the kept one alone passes 100 even if the
    // current file has just begun.
    EXPECT_GT(kept, 100);
    EXPECT_EQ(*std::max_element(last, last + kWriters), kLines - 1) << "the last line written is kept";
}

// Copies in one folder: each open is a copy of its own (the lock is per open file), as two processes are.
TEST_F(LogFileTest, EachRunningCopyHasItsOwnFileAndAStartKeepsThePreviousOne) {
    std::string error;
    // Held by pointer so that it can be destroyed halfway through the test, which gives up its
    // name.
    auto first = std::make_unique<LogFile>();
    ASSERT_TRUE(first->Open(dir_.string(), "first", error)) << error;
    Log::Info("the first copy's line");
    LogFile second;
    ASSERT_TRUE(second.Open(dir_.string(), "second", error)) << error;
    EXPECT_EQ(second.Path(), (dir_ / "qvr-2.log").string());
    Log::Info("a line both copies take");
    // This copy of the text is compared later with qvr.log.1, so nothing may be logged between
    // here and the third Open.
    const std::string firstLog = Read(dir_ / "qvr.log");
    EXPECT_NE(firstLog.find("the first copy's line"), std::string::npos);
    EXPECT_EQ(Read(dir_ / "qvr-2.log").find("the first copy's line"), std::string::npos)
        << "the second copy began a file of its own";
    EXPECT_FALSE(fs::exists(dir_ / "qvr.log.1")) << "the running copy's file is not moved aside";

    // The first copy ends; the next start takes its name and keeps its log as the previous one.
    first.reset();
    LogFile third;
    ASSERT_TRUE(third.Open(dir_.string(), "third", error)) << error;
    EXPECT_EQ(third.Path(), (dir_ / "qvr.log").string());
    EXPECT_EQ(Read(dir_ / "qvr.log.1"), firstLog);
    EXPECT_NE(Read(dir_ / "qvr.log").find("third, begun "), std::string::npos);
    EXPECT_NE(Read(dir_ / "qvr.log").find("(the previous run's is " + (dir_ / "qvr.log.1").string() + ")"),
              std::string::npos);

    // Every name taken: a further copy runs without a file, and says why.
    std::vector<std::unique_ptr<LogFile>> more;
    // The third LogFile holds the first name and the second holds qvr-2.log, so the free names
    // start at copy 3.
    for (int copy = 3; copy <= LogFile::kMaxCopies; ++copy) {
        more.push_back(std::make_unique<LogFile>());
        ASSERT_TRUE(more.back()->Open(dir_.string(), "more", error)) << error;
        EXPECT_EQ(more.back()->Path(), (dir_ / LogFile::NameFor(copy)).string());
    }
    LogFile extra;
    EXPECT_FALSE(extra.Open(dir_.string(), "extra", error));
    EXPECT_FALSE(extra.IsOpen());
    EXPECT_NE(error.find("is taken by another running copy"), std::string::npos) << error;
}

TEST_F(LogFileTest, ANameItCannotWriteIsLeftAloneWithTheReason) {
    struct Case {
        const char* what;
        void (*plant)(const fs::path& dir);
        const char* reason;
    };
    // Each row plants an obstacle under a name Open wants. The link points at a file that does not
    // exist, so following it would create that file. A plain open of a FIFO for writing waits for
    // a reader, so the test would hang if the kind of file were not noticed in time.
    const Case cases[] = {
        {"a folder", [](const fs::path& d) { fs::create_directories(d / "qvr.log"); }, "not a regular file"},
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "qvr.log").c_str(), 0600), 0); },
         "not a regular file"},
        {"a link", [](const fs::path& d) { fs::create_symlink(d / "elsewhere", d / "qvr.log"); },
         "symbolic link"},
        {"a folder where the previous log goes",
         [](const fs::path& d) {
             std::ofstream(d / "qvr.log") << "the previous run\n";
             fs::create_directories(d / "qvr.log.1");
         },
         "cannot keep the previous log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each row starts from an empty directory, so an obstacle from the row before cannot cause
        // the refusal.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c.plant(dir_);
        const auto before = Names();
        LogFile file;
        std::string error;
        EXPECT_FALSE(file.Open(dir_.string(), "qvr test", error));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_NE(error.find((dir_ / "qvr.log").string()), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // After a failed Open a log line must not bring a file into being, which the listing on
        // the next line checks.
        Log::Info("a line with nowhere to go");
        EXPECT_EQ(Names(), before) << "nothing made or moved";
        EXPECT_FALSE(fs::exists(dir_ / "elsewhere"));
    }
    // This reads what the last row left behind, so the row that writes the previous run's text has
    // to stay last in the table.
    EXPECT_EQ(Read(dir_ / "qvr.log"), "the previous run\n");
}

}  // namespace
}  // namespace qvr::desktop
