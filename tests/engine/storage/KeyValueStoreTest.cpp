#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"
#include "support/DiskFull.hpp"
#include "support/EngineFixture.hpp"
#include "support/FolderLock.hpp"
#include "support/TempFolder.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

bool Exists(const std::string& path) { return fs::exists(fs::symlink_status(path)); }
// The values of the store file at `path` (none when it does not parse).
std::map<std::string, int32_t> ReadStoreValues(const std::string& path) {
    std::map<std::string, int32_t> values;
    std::string reason;
    EXPECT_TRUE(FileKeyValueStore::Parse(ReadFile(path), values, reason)) << reason;
    return values;
}
std::vector<std::string> Temporaries(const fs::path& dir) { return TempFolder::TemporariesIn(dir); }

class StoreDir : public TempFolder {
public:
    StoreDir() : TempFolder("qvr-store") {}
};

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
        store.Flush();
        EXPECT_FALSE(store.LastWriteFailed());
    }
    auto want = values;
    want["best"] = 2000;
    FileKeyValueStore reread(path);
    EXPECT_EQ(reread.Values(), want);
    EXPECT_TRUE(Temporaries(dir.Dir()).empty()) << "the temporary file is renamed over the store";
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
    store.Flush();
    EXPECT_EQ(FileKeyValueStore(path).GetInt("best"), 4);
    EXPECT_FALSE(Exists(path + ".bad"));
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Errors());
}

// A write that cannot finish leaves the file as it was, says so once with the real cause, and keeps the
// values in memory for the next write, which succeeds once the fault is gone.
TEST(KeyValueStore, FailedWriteLeavesTheOldFileAndRetriesLater) {
    // The faults live here, so breaking and mending them makes no virtual call: the sanitizers' own
    // checks of one need a free file descriptor.
    struct Faults {
        std::optional<DiskFull> full;
        std::optional<NoFreeDescriptor> noDescriptor;
        std::optional<FolderLock> lock;
    } faults;
    struct Case {
        const char* fault;
        std::function<std::string(const StoreDir&)> path;         // the store's path
        std::function<void(const std::string&)> breakIt, mendIt;  // given the path
        std::string cause;                                        // what the error line must name
        bool needsNonRoot;
    };
    const auto inTheFolder = [](const StoreDir& d) { return d.Path("store.txt"); };
    const std::vector<Case> cases{
        {"the disk is full", inTheFolder, [&](const std::string&) { faults.full.emplace(); },
         [&](const std::string&) { faults.full.reset(); }, std::strerror(EFBIG), false},
        {"no file can be opened", inTheFolder, [&](const std::string&) { faults.noDescriptor.emplace(); },
         [&](const std::string&) { faults.noDescriptor.reset(); }, std::strerror(EMFILE), false},
        {"another running copy holds the folder", inTheFolder,
         [&](const std::string& p) { faults.lock.emplace(fs::path(p).parent_path()); },
         [&](const std::string&) { faults.lock.reset(); }, "another running copy of the game kept", false},
        {"the directory is read-only", inTheFolder,
         [](const std::string& p) {
             fs::permissions(fs::path(p).parent_path(),
                             fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                             fs::perm_options::remove);
         },
         [](const std::string& p) {
             fs::permissions(fs::path(p).parent_path(), fs::perms::owner_write, fs::perm_options::add);
         },
         std::strerror(EACCES), true},
        {"the directory is missing", [](const StoreDir& d) { return d.Path("missing/store.txt"); },
         [](const std::string&) {},
         [](const std::string& p) { fs::create_directory(fs::path(p).parent_path()); }, std::strerror(ENOENT),
         false},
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
        const bool hadFile = fs::exists(fs::path(path).parent_path());
        if (hadFile) FileKeyValueStore(path).SetInt("kept", 1);
        const std::string before = ReadFile(path);
        ASSERT_TRUE(log.Lines().empty());

        FileKeyValueStore store(path);
        c.breakIt(path);
        bool failed[2] = {false, false};
        int32_t kept[2] = {0, 0};
        for (int i : {0, 1}) {
            store.SetInt("fresh", 2 + i);
            store.Flush();
            failed[i] = store.LastWriteFailed();
            kept[i] = store.GetInt("fresh");
        }
        c.mendIt(path);  // before the checks: a failed one prints, and printing may need a descriptor
        for (int i : {0, 1}) {
            EXPECT_TRUE(failed[i]);
            EXPECT_EQ(kept[i], 2 + i) << "kept in memory";
        }
        EXPECT_EQ(Exists(path), hadFile);
        EXPECT_EQ(ReadFile(path), before) << "the old content survives";
        ASSERT_EQ(log.Errors().size(), 1u)
            << "one line for a run of failures: " << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), c.cause}), 1) << log.Errors()[0];

        store.SetInt("later", 4);
        store.Flush();
        EXPECT_FALSE(store.LastWriteFailed());
        FileKeyValueStore reread(path);
        EXPECT_EQ(reread.GetInt("fresh"), 3);
        EXPECT_EQ(reread.GetInt("later"), 4);
        EXPECT_EQ(reread.GetInt("kept"), hadFile ? 1 : 0);
        EXPECT_TRUE(Temporaries(fs::path(path).parent_path()).empty());
        EXPECT_EQ(log.Errors().size(), 1u);
    }
}

// Anything that is not a whole, intact store reads as defaults with exactly one error line, and the
// file is set aside as "<path>.bad" before the next save, so nothing stored is ever lost.
TEST(KeyValueStore, UnreadableFileReadsAsDefaultsAndIsKeptAside) {
    const std::string good = FileKeyValueStore::Serialize({{"best", 42}, {"plays", 7}});
    std::map<std::string, int32_t> many;
    for (int i = 0; many.size() * 12 < (1u << 20) + 4096; ++i) many["key" + std::to_string(1000000 + i)] = i;
    std::string junk;
    uint32_t x = 12345;
    for (int i = 0; i < 5000; ++i) {
        x = x * 1664525u + 1013904223u;
        junk.push_back(static_cast<char>(x >> 24));
    }
    std::string flipped = good;
    flipped.replace(flipped.find("best=42"), 7, "best=43");
    std::string recounted = good;
    recounted.replace(recounted.find("end 2"), 5, "end 3");

    struct Case {
        const char* name;
        std::string bytes;
    };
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

        store.SetInt("best", 9);
        store.SetInt("plays", 1);
        store.Flush();
        EXPECT_EQ(ReadFile(path + ".bad"), c.bytes) << "set aside, byte for byte, and only once";
        EXPECT_FALSE(Exists(path + ".tmp"));
        log.Clear();
        FileKeyValueStore reread(path);
        EXPECT_EQ(reread.Values(), (std::map<std::string, int32_t>{{"best", 9}, {"plays", 1}}));
        EXPECT_TRUE(log.Errors().empty());
    }
    EXPECT_GT(FileKeyValueStore::Serialize(many).size(), 1u << 20);
    std::map<std::string, int32_t> parsed;
    std::string reason;
    EXPECT_TRUE(FileKeyValueStore::Parse(FileKeyValueStore::Serialize(many), parsed, reason))
        << "only its size is wrong: " << reason;
}

// Numbers in the file read as they always have: a sign and white space before a number are taken, the
// footer's numbers may be run together with any white space, and nothing may follow them.
TEST(KeyValueStore, NumbersInTheFileReadAsTheyAlwaysDid) {
    auto file = [](const std::string& entry, const std::string& footerNumbers) {
        const std::string body = entry + "\n";
        uint32_t sum = 2166136261u;  // the file's FNV-1a checksum of its entry lines
        for (unsigned char c : body) sum = (sum ^ c) * 16777619u;
        std::string footer = footerNumbers;
        const size_t at = footer.find("SUM");
        if (at != std::string::npos) footer.replace(at, 3, std::to_string(sum));
        return "QVR-STORE 1\n" + body + "end" + footer + "\n";
    };
    struct Case {
        std::string entry, footer;
        const char* reason;  // "" when the file reads
    };
    const Case cases[] = {
        {"best=42", " 1 SUM", ""},
        {"best=+42", " 1 SUM", ""},
        {"best= \t42", " 1 SUM", ""},
        {"best=-2147483648", " 1 SUM", ""},
        {"best=2147483648", " 1 SUM", "bad entry"},
        {"best=99999999999999999999", " 1 SUM", "bad entry"},
        {"best=42 ", " 1 SUM", "bad entry"},
        {"best=4x", " 1 SUM", "bad entry"},
        {"best=", " 1 SUM", "bad entry"},
        {"best=0x10", " 1 SUM", "bad entry"},
        {"best=42", "  +1\t+SUM", ""},
        {"best=42", " 01 SUM", ""},
        {"best=42", " -18446744073709551615 SUM", ""},  // wraps around to 1
        {"best=42", " 1 SUM ", "bad footer"},
        {"best=42", " 1 SUMx", "bad footer"},
        {"best=42", " 1", "bad footer"},
        {"best=42", " 1 -", "bad footer"},
        {"best=42", " x 1", "bad footer"},
        {"best=42", " 2 SUM", "checksum mismatch"},
        {"best=42", " 99999999999999999999 SUM", "checksum mismatch"},
        {"best=42", std::string(" 1 SUM\0junk", 11), ""},  // the line ends at a NUL
    };
    for (const Case& c : cases) {
        const std::string text = file(c.entry, c.footer);
        SCOPED_TRACE(::testing::PrintToString(text));
        FileKeyValueStore::ValueMap values;
        std::string reason;
        const bool read = FileKeyValueStore::Parse(text, values, reason);
        EXPECT_EQ(read, *c.reason == '\0');
        EXPECT_EQ(reason, c.reason);
        if (read) {
            EXPECT_EQ(values.size(), 1u);
        }
    }
}

// A bad file is set aside under a name no earlier copy holds, however many there are.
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
    WriteFile(path, second);
    FileKeyValueStore store(path);
    store.SetInt("plays", 1);
    store.Flush();
    EXPECT_FALSE(store.LastWriteFailed());
    EXPECT_EQ(ReadFile(path + ".bad"), first);
    EXPECT_EQ(ReadFile(path + ".bad.1"), second);
    EXPECT_EQ(FileKeyValueStore(path).Values(), (std::map<std::string, int32_t>{{"plays", 1}}));
    EXPECT_EQ(log.Errors().size(), 2u) << ::testing::PrintToString(log.Errors());
    EXPECT_TRUE(Temporaries(dir.Dir()).empty());

    // The hundredth and later copies get names of their own too.
    for (int i = 2; i < 120; ++i) WriteFile(path + ".bad." + std::to_string(i), "copy " + std::to_string(i));
    WriteFile(path, "third");
    FileKeyValueStore(path).SetInt("plays", 2);
    EXPECT_EQ(ReadFile(path + ".bad.120"), "third");
    EXPECT_EQ(ReadFile(path + ".bad.99"), "copy 99");
    EXPECT_EQ(ReadFile(path + ".bad.119"), "copy 119");
}

// Two running copies each read the store at start. What one of them stores is never undone by the other:
// a save writes only the keys its copy set, and a best score only ever goes up.
TEST(KeyValueStore, TwoCopiesKeepEachOthersValues) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("store.txt");
    FileKeyValueStore(path).SetInt("high_score", 40);

    FileKeyValueStore early(path);  // started first
    early.KeepHighest("high_score");
    FileKeyValueStore later(path);
    later.KeepHighest("high_score");
    later.SetInt("high_score", 1285);
    later.Flush();

    early.SetInt("is_muted", 1);  // the early copy only toggles mute, late
    early.Flush();
    EXPECT_EQ(ReadStoreValues(path), (std::map<std::string, int32_t>{{"high_score", 1285}, {"is_muted", 1}}));
    EXPECT_EQ(early.GetInt("high_score"), 1285) << "the save shows the early copy what is stored";

    early.SetInt("high_score", 200);  // a best of its own, below the other copy's
    early.Flush();
    EXPECT_EQ(ReadStoreValues(path).at("high_score"), 1285) << "a stored best is never lowered";
    early.SetInt("high_score", 2000);
    early.Flush();
    later.SetInt("is_muted", 0);
    later.Flush();
    EXPECT_EQ(ReadStoreValues(path), (std::map<std::string, int32_t>{{"high_score", 2000}, {"is_muted", 0}}));

    // A key without the rule is this copy's last word.
    later.SetInt("plays", 9);
    later.Flush();
    early.SetInt("plays", 3);
    early.Flush();
    EXPECT_EQ(ReadStoreValues(path).at("plays"), 3);
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

// Two processes saving as fast as they can: the folder lock makes their reads, merges and writes take
// turns, so not one key of either is lost and the best score is the best of both.
TEST(KeyValueStore, TwoProcessesSavingAtOnceLoseNothing) {
    StoreDir dir;
    const std::string path = dir.Path("store.txt");
    constexpr int kSaves = 60;
    pid_t children[2];
    for (int who = 0; who < 2; ++who) {
        children[who] = ::fork();
        ASSERT_GE(children[who], 0);
        if (children[who] == 0) {
            Log::SetEcho(false);
            {
                // A save that met a slow disk under the other's lock goes out with the next one.
                FileKeyValueStore store(path);
                store.KeepHighest("high_score");
                for (int i = 0; i < kSaves; ++i) {
                    store.SetInt("copy" + std::to_string(who) + "_" + std::to_string(i), i);
                    store.SetInt("high_score", who == 0 ? i : 1000 - i);
                }
            }
            ::_exit(0);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const auto values = ReadStoreValues(path);
    for (int who = 0; who < 2; ++who)
        for (int i = 0; i < kSaves; ++i) {
            const std::string key = "copy" + std::to_string(who) + "_" + std::to_string(i);
            EXPECT_EQ(values.count(key), 1u) << key << " was lost";
        }
    EXPECT_EQ(values.at("high_score"), 1000);
    EXPECT_TRUE(Temporaries(dir.Dir()).empty());
}

// Only a missing file means defaults. A store that is there but cannot be read, or is not a regular file,
// gives one error line naming the cause, plays on in memory and is never written over.
TEST(KeyValueStore, AFileThatCannotBeReadIsNeverWrittenOver) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> plant;
        std::string cause;
        bool needsNonRoot;
    };
    const std::vector<Case> cases{
        {"an I/O error", [](const std::string& p) { fs::create_symlink("/proc/self/mem", p); },
         std::strerror(EIO), false},
        {"permission denied",
         [](const std::string& p) {
             WriteFile(p, FileKeyValueStore::Serialize({{"high_score", 77}}));
             fs::permissions(p, fs::perms::none);
         },
         std::strerror(EACCES), true},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file", false},
        {"a directory", [](const std::string& p) { fs::create_directory(p); }, "not a regular file", false},
        {"a device", [](const std::string& p) { fs::create_symlink("/dev/null", p); }, "not a regular file",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsNonRoot && ::geteuid() == 0) {
            std::cout << "[ NOTE     ] skipped \"" << c.name << "\": permissions do not bind root\n";
            continue;
        }
        StoreDir dir;
        LogCapture log;
        const std::string path = dir.Path("store.txt");
        c.plant(path);
        const fs::file_status before = fs::symlink_status(path);

        FileKeyValueStore store(path);  // a FIFO would hang here if it were opened for reading
        EXPECT_TRUE(store.Values().empty());
        ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
        EXPECT_EQ(log.CountErrors({path.c_str(), c.cause}), 1) << log.Errors()[0];

        store.SetInt("high_score", 5);
        store.SetInt("is_muted", 1);
        store.Flush();
        EXPECT_TRUE(store.LastWriteFailed());
        EXPECT_EQ(store.GetInt("high_score"), 5) << "played on in memory";
        EXPECT_EQ(fs::symlink_status(path).type(), before.type()) << "not replaced";
        EXPECT_FALSE(Exists(path + ".bad")) << "not set aside either";
        EXPECT_TRUE(Temporaries(dir.Dir()).empty());
        EXPECT_EQ(log.Errors().size(), 1u) << "the failed saves add no line";
        if (c.needsNonRoot) {
            fs::permissions(path, fs::perms::owner_all);
            EXPECT_EQ(ReadStoreValues(path), (std::map<std::string, int32_t>{{"high_score", 77}}));
        }
    }
}

// A store copied through another system comes back with "\r\n" line ends; it is still the same store.
TEST(KeyValueStore, AStoreWithCrLfLineEndsReadsAsValid) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("store.txt");
    std::string text = FileKeyValueStore::Serialize({{"high_score", 1285}, {"is_muted", 1}}), crlf;
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    WriteFile(path, crlf);
    FileKeyValueStore store(path);
    EXPECT_EQ(store.Values(), (std::map<std::string, int32_t>{{"high_score", 1285}, {"is_muted", 1}}));
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
    store.SetInt("is_muted", 0);
    store.Flush();
    EXPECT_FALSE(Exists(path + ".bad"));
    EXPECT_EQ(ReadStoreValues(path), (std::map<std::string, int32_t>{{"high_score", 1285}, {"is_muted", 0}}));
}

// Whatever sits at the old temporary names (a link to another file, a folder, a stale copy from a save
// that was cut short), a save writes a fresh file of its own, keeps the store's mode and leaves nothing.
TEST(KeyValueStore, ASaveNeverWritesThroughAPlantedLinkAndKeepsTheMode) {
    StoreDir dir;
    LogCapture log;
    const std::string path = dir.Path("store.txt"), victim = dir.Path("victim.txt");
    FileKeyValueStore(path).SetInt("high_score", 10);
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    WriteFile(victim, "not the game's");
    fs::create_symlink(victim, path + ".tmp");
    WriteFile(path + ".tmp-1234-0-abc", "left by a save that was killed");

    FileKeyValueStore store(path);
    store.SetInt("high_score", 11);
    store.Flush();
    EXPECT_FALSE(store.LastWriteFailed());
    EXPECT_EQ(ReadFile(victim), "not the game's");
    EXPECT_EQ(ReadStoreValues(path).at("high_score"), 11);
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(Temporaries(dir.Dir()).empty()) << ::testing::PrintToString(Temporaries(dir.Dir()));

    fs::create_directory(path + ".tmp");  // a folder is not ours to remove, and in nobody's way
    store.SetInt("high_score", 12);
    store.Flush();
    EXPECT_FALSE(store.LastWriteFailed());
    EXPECT_EQ(ReadStoreValues(path).at("high_score"), 12);
    EXPECT_TRUE(fs::is_directory(path + ".tmp"));
    EXPECT_TRUE(log.Errors().empty()) << ::testing::PrintToString(log.Errors());
}

}  // namespace
}  // namespace qvr::test
