/*
 * Checks the in-memory and the file-backed key-value stores: what they return before and after a
 * set, and what the file-backed one leaves on disk when a write fails or the file it finds is
 * damaged. The file tests share one pattern: make a scratch directory, start capturing the log,
 * let one store object write, then build a second one on the same path, so that the values
 * compared have come from disk and not from the first object's memory. Raw reads and writes of the
 * file go round the store to plant bad contents or to compare bytes.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "EngineFixture.hpp"
#include "platform/KeyValueStore.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

// A fresh directory per test, removed afterwards.
class StoreDir {
public:
    // The name holds the test's name and the process id, so test processes running side by side do
    // not share a directory. The table-driven tests build one of these per case under the same
    // name, which works because each is destroyed before the next is made.
    StoreDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qvr-store-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~StoreDir() {
        std::error_code ec;
        // The read-only case takes the write permission away, and without it the entries inside
        // could not be deleted. The error_code overloads keep the destructor from throwing.
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    const fs::path& Dir() const { return dir_; }

private:
    fs::path dir_;
};

// A file that is missing or cannot be opened reads as an empty string, so comparing contents alone
// does not tell it from an empty file; the tests pair this with Exists where that matters.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}
void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
// Looks at the name itself without following a link, so a leftover dangling link still counts as
// existing.
bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }

TEST(KeyValueStore, MemoryStoreGivesDefaultsUntilSet) {
    MemoryKeyValueStore store;
    EXPECT_EQ(store.GetInt("best", 7), 7);
    EXPECT_FALSE(store.HasKey("best"));
    store.SetInt("best", 0);
    EXPECT_TRUE(store.HasKey("best"));
    EXPECT_EQ(store.GetInt("best", 7), 0) << "a stored 0 is not a missing key";
    store.SetInt("best", -3);
    EXPECT_EQ(store.GetInt("best", 7), -3);
}

TEST(KeyValueStore, FileStoreRoundTripsEveryValue) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("store.txt");
    // Covers both ends of the int32_t range, a stored zero, and a 64-character key.
    const std::map<std::string, int32_t> values{
        {"best", 1234},
        {"zero", 0},
        {"negative", -17},
        {"lowest", INT32_MIN},
        {"highest", INT32_MAX},
        {"with_under_score_9", 5},
        {std::string(64, 'k'), 64},
    };
    {
        FileKeyValueStore store(path);
        EXPECT_TRUE(store.Values().empty());
        for (auto& [k, v] : values) store.SetInt(k, v);
        store.SetInt("best", 2000);  // overwrites go out too
        EXPECT_FALSE(store.LastWriteFailed());
    }
    auto want = values;
    want["best"] = 2000;
    FileKeyValueStore reread(path);
    EXPECT_EQ(reread.Values(), want);
    EXPECT_FALSE(Exists(path + ".tmp")) << "the temporary file is renamed over the store";
    EXPECT_FALSE(Exists(path + ".bad"));
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Errors());
}

TEST(KeyValueStore, MissingFileReadsAsDefaultsQuietly) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("never-written.txt");
    FileKeyValueStore store(path);
    EXPECT_TRUE(store.Values().empty());
    EXPECT_EQ(store.GetInt("best", 3), 3);
    EXPECT_FALSE(Exists(path)) << "reading creates nothing";
    store.SetInt("best", 4);
    EXPECT_EQ(FileKeyValueStore(path).GetInt("best"), 4);
    EXPECT_FALSE(Exists(path + ".bad"));
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Errors());
}

// A write that cannot finish leaves the file as it was, says so once, and keeps the values in memory
// for the next write, which succeeds once the fault is gone.
TEST(KeyValueStore, FailedWriteLeavesTheOldFileAndRetriesLater) {
    struct Case {
        const char* fault;
        std::function<std::string(const StoreDir&)> path;         // the store's path
        std::function<void(const std::string&)> breakIt, mendIt;  // given the path
        // Set where the fault relies on permission bits, which root passes through; such a case is
        // skipped with a note when the tests run as root.
        bool needsNonRoot;
    };
    const std::vector<Case> cases{
        {"the temporary name is taken by a directory", [](const StoreDir& d) { return d.Path("store.txt"); },
         [](const std::string& p) {
             // The fault is planted before each of the two writes, so the name may already be
             // taken; the error_code overload keeps that from throwing.
             std::error_code ec;
             fs::create_directory(p + ".tmp", ec);
         },
         [](const std::string& p) { fs::remove(p + ".tmp"); }, false},
        {"the disk is full", [](const StoreDir& d) { return d.Path("store.txt"); },
         [](const std::string& p) {
             std::error_code ec;
             // On Linux, writing to /dev/full fails with the "no space left" error, which imitates
             // a full disk without filling one.
             fs::create_symlink("/dev/full", p + ".tmp", ec);
         },
         [](const std::string& p) { fs::remove(p + ".tmp"); }, false},
        {"the directory is read-only", [](const StoreDir& d) { return d.Path("store.txt"); },
         [](const std::string& p) {
             fs::permissions(fs::path(p).parent_path(),
                             fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         [](const std::string& p) {
             fs::permissions(fs::path(p).parent_path(), fs::perms::owner_write, fs::perm_options::add);
         },
         true},
        {"the directory is missing", [](const StoreDir& d) { return d.Path("missing/store.txt"); },
         [](const std::string&) {},
         [](const std::string& p) { fs::create_directory(fs::path(p).parent_path()); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ NOTE     ] skipped \"" << c.fault << "\": permissions do not bind root\n";
            continue;
        }
        StoreDir dir;
        LogCapture log;
        const std::string path = c.path(dir);
        // Tests the parent directory, not the file: it is false only for the missing-directory
        // case, where no first value can be stored and the file must still be absent after the
        // failed writes.
        const bool hadFile = fs::exists(fs::path(path).parent_path());
        // Saved before the store under test is built, so that store loads "kept" and has to carry
        // it through the failures.
        if (hadFile) FileKeyValueStore(path).SetInt("kept", 1);
        const std::string before = ReadFile(path);
        ASSERT_TRUE(log.Lines().empty());

        FileKeyValueStore store(path);
        // Two failures in a row, so that the single error line expected below shows that repeats
        // stay quiet.
        for (int value : {2, 3}) {
            c.breakIt(path);  // again: a failed write clears its temporary name
            store.SetInt("fresh", value);
            EXPECT_TRUE(store.LastWriteFailed());
            EXPECT_EQ(store.GetInt("fresh"), value) << "kept in memory";
            EXPECT_EQ(Exists(path), hadFile);
            EXPECT_EQ(ReadFile(path), before) << "the old content survives";
        }
        EXPECT_EQ(log.Errors().size(), 1u)
            << "one line for a run of failures: " << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str()}), 1);

        c.mendIt(path);
        // Only "later" is set here, yet "fresh" must reach the disk as 3, the value of the second
        // failed write: a save writes everything held in memory, not just the key that changed.
        store.SetInt("later", 4);
        EXPECT_FALSE(store.LastWriteFailed());
        FileKeyValueStore reread(path);
        EXPECT_EQ(reread.GetInt("fresh"), 3);
        EXPECT_EQ(reread.GetInt("later"), 4);
        EXPECT_EQ(reread.GetInt("kept"), hadFile ? 1 : 0);
        EXPECT_FALSE(Exists(path + ".tmp"));
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

// Anything that is not a whole, intact store reads as defaults with exactly one error line, and the
// file is set aside as "<path>.bad" before the next save, so nothing stored is ever lost.
TEST(KeyValueStore, UnreadableFileReadsAsDefaultsAndIsKeptAside) {
    const std::string good = FileKeyValueStore::Serialize({{"best", 42}, {"plays", 7}});
    std::map<std::string, int32_t> many;
    // Each entry takes at least 12 bytes: a 10-character key such as key1000000, the equals sign
    // and one digit or more. Counting 12 per entry therefore guarantees a text over 1 MiB; the
    // loop stops at 87723 entries.
    for (int i = 0; many.size() * 12 < (1u << 20) + 4096; ++i) many["key" + std::to_string(1000000 + i)] = i;
    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        // A fixed seed and wrapping unsigned arithmetic give the same junk on each run. The top
        // byte is used because the low bits of such a generator repeat after short cycles.
        x = x * 1664525u + 1013904223u;
        junk.push_back(static_cast<char>(x >> 24));
    }
    std::string flipped = good;
    // The replacement has the same length and the footer stays as it was, so only the checksum can
    // give the change away.
    flipped.replace(flipped.find("best=42"), 7, "best=43");
    std::string recounted = good;
    recounted.replace(recounted.find("end 2"), 5, "end 3");

    struct Case {
        const char* name;
        std::string bytes;
    };
    // Each case breaks one thing. Cutting at 15 bytes, for example, keeps the 12-byte header line
    // and three bytes of the first entry, and 99999999999 is a well-formed number above INT32_MAX,
    // 2147483647.
    for (const Case& c : std::vector<Case>{
             {"empty", ""},
             {"cut inside an entry", good.substr(0, 15)},
             {"cut before the footer", good.substr(0, good.find("end "))},
             {"cut inside the footer", good.substr(0, good.size() - 3)},
             {"garbled text", "best: forty-two\nplays = lots\n"},
             {"a value changed without its checksum", flipped},
             {"a wrong entry count", recounted},
             {"a value out of range", "QVR-STORE 1\nbest=99999999999\nend 1 0\n"},
             {"data after the footer", good + "best=1\n"},
             {"binary junk", junk},
             {"junk after a good header", "QVR-STORE 1\n" + junk},
             {"over 1 MiB, otherwise valid", FileKeyValueStore::Serialize(many)},
         }) {
        SCOPED_TRACE(c.name);
        StoreDir dir;
        LogCapture log;
        const std::string path = dir.Path("store.txt");
        WriteFile(path, c.bytes);

        FileKeyValueStore store(path);
        EXPECT_TRUE(store.Values().empty());
        EXPECT_EQ(store.GetInt("best", -1), -1);
        EXPECT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), ".bad"}), 1) << "the line says where the file will go";
        EXPECT_EQ(ReadFile(path), c.bytes) << "reading leaves it untouched";
        EXPECT_FALSE(Exists(path + ".bad"));

        // The first save moves the bad file aside and writes a new one; the second finds a good
        // file and must leave the copy alone.
        store.SetInt("best", 9);
        store.SetInt("plays", 1);
        EXPECT_EQ(ReadFile(path + ".bad"), c.bytes) << "set aside, byte for byte, and only once";
        EXPECT_FALSE(Exists(path + ".tmp"));
        // Drops the error from the first read, so that the check below sees only what the reread
        // logs.
        log.Clear();
        FileKeyValueStore reread(path);
        EXPECT_EQ(reread.Values(), (std::map<std::string, int32_t>{{"best", 9}, {"plays", 1}}));
        EXPECT_TRUE(log.Errors().empty());
    }
    // Shows that the oversized case tests the size limit and nothing else: the text is over 1 MiB,
    // and Parse, which does not apply the limit, accepts it.
    EXPECT_GT(FileKeyValueStore::Serialize(many).size(), 1u << 20);
    std::map<std::string, int32_t> parsed;
    std::string reason;
    EXPECT_TRUE(FileKeyValueStore::Parse(FileKeyValueStore::Serialize(many), parsed, reason))
        << "only its size is wrong: " << reason;
}

// If the unreadable file cannot be moved aside, saving waits rather than write over it.
TEST(KeyValueStore, AnEarlierBadCopyIsNeverOverwritten) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("store.txt");
    const std::string first = "QVR-STORE 1\nbest=5\n";  // no footer
    const std::string second = "garbage";
    WriteFile(path, first);
    {
        FileKeyValueStore store(path);
        store.SetInt("best", 6);
    }
    // Replaces the good file just saved with a second bad one while the first ".bad" is still
    // there, so the next save has to pick another name, ".bad.1".
    WriteFile(path, second);
    FileKeyValueStore store(path);
    store.SetInt("plays", 1);
    EXPECT_FALSE(store.LastWriteFailed());
    EXPECT_EQ(ReadFile(path + ".bad"), first);
    EXPECT_EQ(ReadFile(path + ".bad.1"), second);
    // "best" is gone because the garbage replaced the file that held it, and the second store
    // started empty.
    EXPECT_EQ(FileKeyValueStore(path).Values(), (std::map<std::string, int32_t>{{"plays", 1}}));
    // One line for each of the two bad files read; the saves and the final reread add none.
    EXPECT_EQ(log.Errors().size(), 2u) << ::testing::PrintToString(log.Errors());
    EXPECT_FALSE(Exists(path + ".tmp"));
}

}  // namespace
}  // namespace qvr::test
