// The file store's writer thread: a save returns before its write, saves that pile up while one is
// written are folded into one, and what a write found reaches the game on the main thread only.
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/LatestJobWorker.hpp"
#include "engine/storage/FileKeyValueStore.hpp"
#include "support/DiskFull.hpp"
#include "support/EngineFixture.hpp"
#include "support/FolderLock.hpp"
#include "support/TempFolder.hpp"

namespace qvr::test {
namespace {

using Values = std::map<std::string, int32_t>;

Values StoredIn(const std::string& path) {
    Values values;
    std::string reason;
    EXPECT_TRUE(FileKeyValueStore::Parse(ReadFile(path), values, reason)) << reason;
    return values;
}

// While the first job runs, every later one replaces the one waiting: only the first and the last run,
// in that order, and Wait returns after both.
TEST(LatestJobWorker, JobsHandedOverDuringARunFoldIntoTheLast) {
    LatestJobWorker worker;
    std::mutex mutex;
    std::vector<int> ran;
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    worker.Submit([&] {
        started.set_value();
        released.wait();
        std::lock_guard lock(mutex);
        ran.push_back(0);
    });
    started.get_future().wait();
    for (int i = 1; i <= 100; ++i)
        worker.Submit([&, i] {
            std::lock_guard lock(mutex);
            ran.push_back(i);
        });
    release.set_value();
    worker.Wait();
    std::lock_guard lock(mutex);
    EXPECT_EQ(ran, (std::vector<int>{0, 100}));
}

TEST(LatestJobWorker, DestructionRunsTheWaitingJob) {
    bool ran = false;
    {
        LatestJobWorker worker;
        worker.Submit([&] { ran = true; });
    }
    EXPECT_TRUE(ran);
}

class StoreWriter : public ::testing::Test {
protected:
    TempFolder dir_{"qvr-store-writer"};
    const std::string path_ = dir_.Path("store.txt");
};

// Another copy holding the folder keeps the write from starting, so SetInt must have come back without
// it. Once the folder is free, Flush brings every value to the disk, and a best set higher then lower
// while its save waited is stored at its highest.
TEST_F(StoreWriter, ASaveReturnsBeforeItsWriteAndFlushBringsEverythingToDisk) {
    LogCapture log;
    FileKeyValueStore(path_).SetInt("plays", 1);
    const std::string before = ReadFile(path_);
    FileKeyValueStore store(path_);
    store.KeepHighest("high_score");
    {
        FolderLock other(dir_.Dir());
        ASSERT_TRUE(other.Held());
        store.SetInt("plays", 2);
        store.SetInt("high_score", 50);
        store.SetInt("high_score", 30);
        store.SetInt("is_muted", 1);
        EXPECT_EQ(ReadFile(path_), before) << "written while another copy held the folder";
        EXPECT_EQ(store.GetInt("high_score"), 30) << "the game sees what it set at once";
    }
    store.Flush();
    EXPECT_FALSE(store.LastWriteFailed());
    EXPECT_EQ(StoredIn(path_), (Values{{"high_score", 50}, {"is_muted", 1}, {"plays", 2}}));
    EXPECT_EQ(store.GetInt("high_score"), 50) << "after the save the copy sees what is stored";
    EXPECT_TRUE(TempFolder::TemporariesIn(dir_.Dir()).empty());
    EXPECT_TRUE(log.Lines().empty()) << ::testing::PrintToString(log.Errors());
}

// A store whose saves are taken as snapshots and come back when the test says, as the writer's do.
class HeldSaves : public KeyValueStore {
public:
    std::vector<Changes> taken;
    void Persist() override { taken.push_back(Snapshot()); }
    // The save of snapshot `i` comes back, written over `stored`.
    void Complete(size_t i, const ValueMap& stored) {
        Saved(taken.at(i).MergeOnto(stored), taken.at(i).setCount);
    }
    using KeyValueStore::Pending;
};

// A save's result comes back after the game has set more. What it set after the save's snapshot stays
// its own and pending; what the save covered is done, and what another copy stored shows.
TEST(StoreChanges, AValueSetAfterASnapshotOutlivesTheSavesResult) {
    HeldSaves store;
    store.KeepHighest("high_score");
    store.SetInt("plays", 1);
    store.SetInt("high_score", 50);
    store.SetInt("plays", 2);  // after snapshot 1
    store.SetInt("high_score", 30);
    store.Complete(0, {{"other", 9}});
    EXPECT_EQ(store.Values(), (Values{{"high_score", 30}, {"other", 9}, {"plays", 2}}));
    ASSERT_TRUE(store.Pending()) << "the later values still have to go out";
    store.Complete(3, {{"high_score", 40}, {"other", 9}, {"plays", 1}});
    EXPECT_EQ(store.Values(), (Values{{"high_score", 50}, {"other", 9}, {"plays", 2}}))
        << "a best set higher, then lower, is saved at its highest, over what is stored";
    EXPECT_FALSE(store.Pending());
}

// A failed write's one line is logged on the thread that takes the result in (the game's), never by the
// writer, and only at a save, Flush or close; the values wait for the next save.
TEST_F(StoreWriter, AFailedWriteIsReportedOnceOnTheMainThread) {
    FileKeyValueStore(path_).SetInt("high_score", 10);
    const std::string before = ReadFile(path_);
    LogCapture log;
    std::mutex mutex;
    std::vector<std::thread::id> loggedOn;
    const int sink = Log::AddSink([&](LogLevel, std::string_view) {
        std::lock_guard lock(mutex);
        loggedOn.push_back(std::this_thread::get_id());
    });
    {
        FileKeyValueStore store(path_);
        {
            DiskFull full;
            for (int best : {20, 30, 40}) {
                store.SetInt("high_score", best);
                store.Flush();
                EXPECT_TRUE(store.LastWriteFailed());
            }
            EXPECT_EQ(ReadFile(path_), before);
        }
        EXPECT_EQ(store.GetInt("high_score"), 40) << "kept in memory";
        store.SetInt("plays", 1);
        store.Flush();
        EXPECT_FALSE(store.LastWriteFailed());
    }
    Log::RemoveSink(sink);
    EXPECT_EQ(StoredIn(path_), (Values{{"high_score", 40}, {"plays", 1}}));
    ASSERT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
    EXPECT_EQ(log.CountErrors({path_.c_str(), "saved with the next write"}), 1) << log.Errors()[0];
    std::lock_guard lock(mutex);
    EXPECT_EQ(loggedOn, (std::vector<std::thread::id>{std::this_thread::get_id()}));
}

// Waited saves (the headless runner's) are on disk, and their failure known, when SetInt returns.
TEST_F(StoreWriter, AWaitedSaveIsDoneWhenSetIntReturns) {
    LogCapture log;
    FileKeyValueStore store(path_, FileKeyValueStore::Saving::Waited);
    store.SetInt("plays", 3);
    EXPECT_EQ(StoredIn(path_), (Values{{"plays", 3}}));
    {
        DiskFull full;
        store.SetInt("plays", 4);
        EXPECT_TRUE(store.LastWriteFailed());
    }
    EXPECT_EQ(log.Errors().size(), 1u) << "logged by the save itself";
}

}  // namespace
}  // namespace qvr::test
