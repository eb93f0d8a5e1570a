// The file-backed remote configuration: what a fetch keeps from the file, how it fails, and when its
// completion runs (held, released, on the worker thread, after an unsubscribe, at destruction).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Trace.hpp"
#include "platform/services/LocalRemoteConfig.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

// Counts completions and remembers the thread each ran on; Wait() bounds the wait for an unheld fetch.
class Completions {
public:
    // The handler keeps a pointer to this object, so the Completions must still be alive whenever
    // a fetch can complete. The label is copied into the lambda and outlives the call.
    std::function<void()> Handler(std::string label = "h") {
        return [this, label] {
            // One lock covers both pushes, so entry i of labels_ and entry i of threads_ belong to
            // the same run.
            std::lock_guard lock(mutex_);
            labels_.push_back(label);
            threads_.push_back(std::this_thread::get_id());
            cv_.notify_all();
        };
    }
    // Returns false if fewer than count completions arrive within ten seconds. The predicate is
    // tested before the first sleep, so a completion that came earlier is not missed. It reads
    // labels_ directly because the lock is already held; Count() would lock the same non-recursive
    // mutex again.
    bool WaitFor(size_t count) {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return labels_.size() >= count; });
    }
    // Copies under the lock, so a caller can compare or index the result while the worker adds
    // more.
    std::vector<std::string> Labels() const {
        std::lock_guard lock(mutex_);
        return labels_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // Locks through Labels(), so it must not be called with mutex_ held.
    size_t Count() const { return Labels().size(); }

private:
    // Mutable so that the const readers can lock it.
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> labels_;
    std::vector<std::thread::id> threads_;
};

class LocalRemoteConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run in parallel out of each
        // other's folders. Removing the folder first clears what an interrupted run may have left
        // under the same name.
        dir_ = fs::temp_directory_path() / ("qvr_remote_config_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Trace::SetActive(&trace);
    }
    void TearDown() override {
        // The active trace is a pointer to a fixture member, so it is cleared before the fixture
        // is destroyed. Services local to the test body are already gone here.
        Trace::SetActive(nullptr);
        fs::remove_all(dir_);
    }

    std::string Write(const std::string& name, const std::string& text) {
        std::string path = (dir_ / name).string();
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the path is returned. Opening truncates, which lets a test rewrite a file under the same
        // name; binary mode keeps the byte count exact for the size test.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // One held fetch, released at once: the completion has run when this returns.
    static void FetchNow(LocalRemoteConfig& config) {
        // The hold goes on before the fetch starts, so the worker cannot complete early and the
        // counts checked afterwards do not depend on timing. It is not lifted here: a later
        // FetchAsync on the same service is held too.
        config.HoldFetch(true);
        config.FetchAsync();
        config.ReleaseFetch();
    }

    // Matches the quoted key and value as text, so it depends on the trace writing them without a
    // space after the colon.
    std::vector<std::string> TraceLines(const std::string& kind) const {
        std::vector<std::string> out;
        for (auto& line : trace.Lines())
            if (line.find("\"kind\":\"" + kind + "\"") != std::string::npos) out.push_back(line);
        return out;
    }

    LogCapture log;
    Trace trace;
    fs::path dir_;
};

TEST_F(LocalRemoteConfigTest, ServesTheWholeNumbersOfTheFileAndDefaultsForTheRest) {
    // Whole and Exp are written in floating-point form but have whole values, so they count as
    // integers. Top and Bottom are the two ends of the 32-bit range.
    std::string path = Write("good.json", R"({
        "MaxSpeed": 300, "StartSpeed": -40, "Zero": 0, "Whole": 300.0, "Exp": 3e2,
        "Top": 2147483647, "Bottom": -2147483648
    })");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222) << "nothing is served before a fetch";

    FetchNow(config);

    ASSERT_EQ(done.Count(), 1u);
    // Bottom is written as a subtraction because 2147483648 does not fit an int, so negating that
    // literal would give a wider type.
    const std::map<std::string, int> expected{
        {"MaxSpeed", 300},   {"StartSpeed", -40},        {"Zero", 0}, {"Whole", 300}, {"Exp", 300},
        {"Top", 2147483647}, {"Bottom", -2147483647 - 1}};
    // The default 12345 equals none of the expected values, so a key that was dropped cannot pass
    // by accident.
    for (auto& [key, value] : expected) EXPECT_EQ(config.GetInt(key, 12345), value) << key;
    EXPECT_EQ(config.GetInt("GiftRocketChancePercent", 25), 25) << "a key the file lacks gives the default";
    EXPECT_EQ(config.GetInt("maxspeed", 7), 7) << "keys are case-sensitive";
    EXPECT_TRUE(log.Errors().empty());
    EXPECT_TRUE(log.Texts(LogLevel::Warning).empty());

    auto lines = TraceLines("remote_config");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(R"("MaxSpeed":300)"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(R"("StartSpeed":-40)"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("error"), std::string::npos) << lines[0];
}

TEST_F(LocalRemoteConfigTest, EachValueThatIsNotAWholeInt32IsIgnoredWithOneWarningNamingIt) {
    // JustOver and JustUnder lie one step outside the 32-bit range. Unsigned is 2^64 - 1, which
    // would turn into -1 if it were simply cut down to an int. Kept shows that bad neighbours do
    // not cost a good key its value.
    std::string path = Write("types.json", R"({
        "AsText": "300", "Fraction": 2.5, "Flag": true, "List": [1, 2], "Nested": {"a": 1}, "Nothing": null,
        "JustOver": 2147483648, "JustUnder": -2147483649, "Unsigned": 18446744073709551615, "Huge": 1e30,
        "Kept": 7
    })");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());

    FetchNow(config);

    ASSERT_EQ(done.Count(), 1u) << "ignored keys do not stop the completion";
    EXPECT_EQ(config.GetInt("Kept", 0), 7);
    const std::vector<std::string> ignored{"AsText",  "Fraction", "Flag",      "List",     "Nested",
                                           "Nothing", "JustOver", "JustUnder", "Unsigned", "Huge"};
    auto warnings = log.Texts(LogLevel::Warning);
    for (auto& key : ignored) {
        EXPECT_EQ(config.GetInt(key, -9), -9) << key;
        // The key is searched with its quotes, so only a warning that names exactly this key is
        // counted.
        int n = static_cast<int>(std::count_if(warnings.begin(), warnings.end(), [&](const std::string& w) {
            return w.find("\"" + key + "\"") != std::string::npos;
        }));
        EXPECT_EQ(n, 1) << key;
    }
    // With one warning per ignored key already checked, equal totals mean there is no further
    // warning, for example about Kept.
    EXPECT_EQ(warnings.size(), ignored.size());
    EXPECT_TRUE(log.Errors().empty()) << "a bad key is a warning, not an error";
}

TEST_F(LocalRemoteConfigTest, AFileThatCannotServeGivesOneErrorAndDefaultsAndStillCompletes) {
    // The path is only where a case's content comes from. The service reads served.json in each
    // case, so the error has to name that file.
    struct Case {
        const char* name;
        std::string path;
        const char* says;  // what the error line must name
    };
    std::string good = Write("previous.json", R"({"MaxSpeed": 300})");
    // absent.json is never written, and the garbled text lacks its closing brace. The oversized
    // text is valid JSON of kMaxFileBytes + 17 bytes (16 before the spaces, 1 after), so its size
    // is the only ground for refusing it.
    const std::vector<Case> cases{
        {"missing file", (dir_ / "absent.json").string(), "cannot open"},
        {"a folder, which cannot be read", dir_.string(), "cannot read"},
        {"garbled JSON", Write("garbled.json", R"({"MaxSpeed": 30)"), "not valid JSON"},
        {"empty file", Write("empty.json", ""), "not valid JSON"},
        {"array at the top", Write("array.json", R"([{"MaxSpeed": 300}])"), "not an object"},
        {"number at the top", Write("number.json", "300"), "not an object"},
        {"over 1 MiB",
         Write("huge.json", "{\"MaxSpeed\": 300" + std::string(LocalRemoteConfig::kMaxFileBytes, ' ') + "}"),
         "larger than 1 MiB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is swapped under a service that already served values: a failed fetch drops them.
        fs::path served = dir_ / "served.json";
        // The previous case may have left a file or a folder here, and copy_file fails when its
        // target exists.
        fs::remove_all(served);
        fs::copy_file(good, served);
        LocalRemoteConfig config(served.string());
        Completions done;
        config.SubscribeFetchCompleted(done.Handler());
        FetchNow(config);
        // Proves that 300 was being served, so the 222 expected below shows a value dropped and
        // not one that was never loaded.
        ASSERT_EQ(config.GetInt("MaxSpeed", 222), 300);

        fs::remove(served);
        // For the missing file neither branch runs, and served.json stays absent.
        if (c.path == dir_.string())
            fs::create_directory(served);
        else if (fs::exists(c.path))
            fs::copy_file(c.path, served);
        log.Clear();
        FetchNow(config);

        // One completion from the good fetch and one from the failed fetch.
        EXPECT_EQ(done.Count(), 2u) << "the completion fires even when the fetch fails";
        EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222);
        EXPECT_EQ(config.GetInt("StartSpeed", 120), 120);
        auto errors = log.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(served.string()), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find("defaults are used"), std::string::npos) << errors[0];
        // The trace collects records across all cases and both fetches, so only the newest one
        // tells about this failure.
        auto lines = TraceLines("remote_config");
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("\"error\":"), std::string::npos) << lines.back();
    }
}

TEST_F(LocalRemoteConfigTest, AFileOfExactly1MiBIsStillRead) {
    // The body is 17 bytes, so kMaxFileBytes - 17 newlines fill the file up to the limit. Trailing
    // whitespace is valid JSON, which leaves the size as the only thing under test.
    std::string body = R"({"MaxSpeed": 300})";
    std::string path =
        Write("full.json", body + std::string(LocalRemoteConfig::kMaxFileBytes - body.size(), '\n'));
    ASSERT_EQ(fs::file_size(path), LocalRemoteConfig::kMaxFileBytes);
    LocalRemoteConfig config(path);
    FetchNow(config);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 300);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LocalRemoteConfigTest, WithoutAPathEveryReadGivesItsDefaultWithoutAnError) {
    LocalRemoteConfig config("");
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());
    FetchNow(config);
    // The completion still fires, so a caller that waits for it before going on is not stuck.
    EXPECT_EQ(done.Count(), 1u);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222);
    EXPECT_TRUE(log.Errors().empty());
}

TEST_F(LocalRemoteConfigTest, AHeldFetchCompletesOnTheWorkerOnlyWhenReleased) {
    std::string path = Write("held.json", R"({"MaxSpeed": 300})");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());

    config.HoldFetch(true);
    config.FetchAsync();
    // Time for a fetch that ignored the hold to finish; what is checked is that none did.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(done.Count(), 0u);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222) << "values appear with the completion, not before";
    // The trace record is written at completion as well, so a held fetch leaves none yet.
    EXPECT_TRUE(TraceLines("remote_config").empty());

    config.ReleaseFetch();
    // Fatal on failure because the next line indexes the first thread entry.
    ASSERT_EQ(done.Count(), 1u) << "ReleaseFetch returns after the completion";
    EXPECT_NE(done.Threads()[0], std::this_thread::get_id()) << "the completion runs on the worker thread";
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 300);

    config.ReleaseFetch();  // nothing is held: nothing happens
    EXPECT_EQ(done.Count(), 1u);
}

TEST_F(LocalRemoteConfigTest, AnUnheldFetchCompletesByItself) {
    std::string path = Write("free.json", R"({"IncreaseSpeed": 5})");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());
    config.FetchAsync();
    // Nothing is held, so the test has to wait for the worker before it may read the value or
    // index Threads().
    ASSERT_TRUE(done.WaitFor(1));
    EXPECT_EQ(config.GetInt("IncreaseSpeed", 3), 5);
    EXPECT_NE(done.Threads()[0], std::this_thread::get_id());
}

TEST_F(LocalRemoteConfigTest, ANewFetchCompletesTheHeldOneFirstAndReadsTheFileAnew) {
    std::string path = Write("reload.json", R"({"MaxSpeed": 300})");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());
    config.HoldFetch(true);
    config.FetchAsync();
    Write("reload.json", R"({"MaxSpeed": 400})");  // read on release, not at the start of the fetch
    // Starting this fetch completes the held one, which reads 400 now and not the 300 that was on
    // disk when it began. The new fetch is held in its turn, because the hold is still on.
    config.FetchAsync();
    EXPECT_EQ(done.Count(), 1u) << "the earlier fetch completed before the next one started";
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 400);
    Write("reload.json", R"({"StartSpeed": 150})");
    config.ReleaseFetch();
    EXPECT_EQ(done.Count(), 2u);
    EXPECT_EQ(config.GetInt("StartSpeed", 120), 150);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222) << "each fetch replaces every value";
}

TEST_F(LocalRemoteConfigTest, UnsubscribingWhileAFetchIsInFlightSkipsThatHandler) {
    std::string path = Write("subs.json", R"({"MaxSpeed": 300})");
    LocalRemoteConfig config(path);
    Completions done;
    int a = config.SubscribeFetchCompleted(done.Handler("a"));
    config.SubscribeFetchCompleted(done.Handler("b"));
    // Ids are expected to be non-zero, which leaves 0 free to mean no subscription.
    EXPECT_NE(a, 0);

    config.HoldFetch(true);
    config.FetchAsync();
    // The fetch is already under way, so this passes only if the handlers are looked up at
    // completion and not copied when the fetch starts.
    config.Unsubscribe(a);
    config.ReleaseFetch();
    EXPECT_EQ(done.Labels(), (std::vector<std::string>{"b"}));

    config.Unsubscribe(a);      // twice: harmless
    config.Unsubscribe(12345);  // never subscribed: harmless
    FetchNow(config);
    // The second "b" also shows that the two pointless calls above did not remove another handler.
    EXPECT_EQ(done.Labels(), (std::vector<std::string>{"b", "b"}));
}

TEST_F(LocalRemoteConfigTest, HandlersMayCallBackIntoTheService) {
    std::string path = Write("reentry.json", R"({"MaxSpeed": 300})");
    LocalRemoteConfig config(path);
    // Atomic because the handler writes them on the worker while the test reads them on its own
    // thread.
    std::atomic<int> seen{0};
    std::atomic<int> runs{0};
    // Captured by reference because the id is known only once the subscribe call has returned. No
    // fetch runs before that, so the handler cannot see the 0.
    int self = 0;
    self = config.SubscribeFetchCompleted([&] {
        seen = config.GetInt("MaxSpeed", 0);  // the lock is not held while handlers run
        config.Unsubscribe(self);
        config.FetchAsync();  // refused with an error line, not a deadlock
        // This runs on the worker that a release normally waits for, so it has to return without
        // waiting for itself.
        config.ReleaseFetch();
        ++runs;
    });
    FetchNow(config);
    EXPECT_EQ(runs, 1);
    // The fetched value was readable inside the handler, so values are stored before the handlers
    // are called.
    EXPECT_EQ(seen, 300);
    EXPECT_EQ(log.CountErrors({"FetchAsync", "handler"}), 1);
    FetchNow(config);
    EXPECT_EQ(runs, 1) << "the handler unsubscribed itself";
}

TEST_F(LocalRemoteConfigTest, AThrowingHandlerIsLoggedAndTheOthersStillRun) {
    std::string path = Write("throw.json", R"({"MaxSpeed": 300})");
    LocalRemoteConfig config(path);
    Completions done;
    // An exception that left the worker's thread function would end the whole process, so the
    // service has to catch it around the handler.
    config.SubscribeFetchCompleted([] { throw std::runtime_error("boom"); });
    config.SubscribeFetchCompleted(done.Handler());
    FetchNow(config);
    EXPECT_EQ(done.Count(), 1u);
    EXPECT_EQ(log.CountErrors({"boom"}), 1);
}

TEST_F(LocalRemoteConfigTest, DestroyingTheServiceCompletesAHeldFetch) {
    std::string path = Write("dtor.json", R"({"MaxSpeed": 300})");
    // Declared outside the block because the handler writes to it while the service is being
    // destroyed.
    Completions done;
    {
        LocalRemoteConfig config(path);
        config.SubscribeFetchCompleted(done.Handler());
        config.HoldFetch(true);
        config.FetchAsync();
        EXPECT_EQ(done.Count(), 0u);
    }
    // There is no wait here: the destructor returns only after the completion has run on the
    // worker.
    EXPECT_EQ(done.Count(), 1u);
}

// Main-thread reads while the worker writes: the point of this test is a clean ThreadSanitizer run.
TEST_F(LocalRemoteConfigTest, ReadsWhileFetchesWriteSeeOneWholeValueOrTheDefault) {
    std::string path = Write("race.json", R"({"MaxSpeed": 300, "StartSpeed": 150})");
    LocalRemoteConfig config(path);
    Completions done;
    config.SubscribeFetchCompleted(done.Handler());
    constexpr size_t kFetches = 20;
    // Counting from 1 makes Count() < i mean that fetch i has not completed yet.
    for (size_t i = 1; i <= kFetches; ++i) {
        config.FetchAsync();
        // Read until the completion has landed, so reads run before, during and after the worker's write.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The deadline turns a stuck worker into a failed count below instead of a test that
        // hangs.
        while (done.Count() < i && std::chrono::steady_clock::now() < deadline) {
            int v = config.GetInt("MaxSpeed", 222);
            // 222 can appear until the first completion has stored its values; any third number
            // would be a torn or foreign value.
            ASSERT_TRUE(v == 222 || v == 300) << v;
        }
    }
    config.ReleaseFetch();
    EXPECT_EQ(done.Count(), kFetches);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 300);
}

}  // namespace
}  // namespace qvr::test
