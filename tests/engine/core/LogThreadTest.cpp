/*
 * Exercises logging from many threads, work posted to the main thread, and callback lists that
 * change while in use. The tests drive the real calls and compare ordered records: captured log
 * lines, the event list kept by the test engine, or a vector of strings filled by callbacks.
 * Posted work runs when frames are run, so a test posts first, runs frames, and only then reads
 * what happened. The threads are joined before their results are checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// Every line carries its writer, its number and a body long enough that interleaved writes would show.
std::string LineFor(int writer, int n) {
    // The longest head used here is ten characters, as in "w7 n01499 ", so it fits with room to
    // spare.
    char head[32];
    std::snprintf(head, sizeof head, "w%d n%05d ", writer, n);
    // Writer 0 fills its body with 'a', writer 7 with 'h', so a piece of another writer's line
    // changes the text.
    return head + std::string(60, static_cast<char>('a' + writer));
}

// Eight threads write 1500 numbered lines each; the reader then rebuilds each line from the writer
// and number it carries, so loss, tearing and reordering show up separately.
TEST(Log, LinesFromManyThreadsArriveWholeAndInOrder) {
    LogCapture log;
    constexpr int kWriters = 8, kLines = 1500;
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer number is copied because the loop variable moves on; the flag is shared by
        // reference and outlives the threads, which are joined in this scope.
        writers.emplace_back([w, &go] {
            while (!go.load()) std::this_thread::yield();
            for (int n = 0; n < kLines; ++n) {
                // The level follows from the number alone (0 gives Error, 1 Warning, 2 Info, 3
                // Error again), so the reader can work it out again without shared state.
                const LogLevel level = n % 3 == 0   ? LogLevel::Error
                                       : n % 3 == 1 ? LogLevel::Warning
                                                    : LogLevel::Info;
                Log::Write(level, LineFor(w, n));
            }
        });
    }
    // Released only once the threads all exist, so that they write at the same time instead of one
    // finishing before the next starts.
    go = true;
    for (auto& t : writers) t.join();

    const auto lines = log.Lines();
    ASSERT_EQ(lines.size(), static_cast<size_t>(kWriters * kLines)) << "no line lost";
    // A writer not seen yet starts at 0, the value the map gives a new key, which is also its
    // first line number.
    std::map<int, int> next;  // writer -> the line number expected next
    for (auto& line : lines) {
        int w = -1, n = -1;
        ASSERT_EQ(std::sscanf(line.text.c_str(), "w%d n%d", &w, &n), 2) << line.text;
        // Checked before the number is used to rebuild the line and to index the map.
        ASSERT_TRUE(w >= 0 && w < kWriters) << line.text;
        ASSERT_EQ(line.text, LineFor(w, n)) << "torn line";
        EXPECT_EQ(n, next[w]++) << "each writer's lines keep their order";
        const LogLevel want = n % 3 == 0 ? LogLevel::Error : n % 3 == 1 ? LogLevel::Warning : LogLevel::Info;
        EXPECT_EQ(line.level, want);
    }
}

// Posts first from joined workers, then from inside a frame, then from six workers at once,
// checking the thread and the order each time.
TEST(MainThread, WorkPostedFromWorkersRunsOnTheNextFrameInPostingOrder) {
    TestEngine t;
    const auto mainId = std::this_thread::get_id();
    std::vector<int> ran;
    bool allOnMain = true;
    auto& r = t.Record(t.Object("Watcher"));
    // The first frame gets the object's start out of the way; taking the events then empties the
    // record, so the comparison below begins at frame 2.
    t.RunFrames(1);
    t.Take();

    // One worker after another, so the posting order is known.
    for (int i = 0; i < 5; ++i) {
        std::thread([&, i] {
            // The inner copy of i is needed: this work runs after the loop has ended, when a
            // reference to i would dangle.
            MainThread::Post([&, i] {
                ran.push_back(i);
                allOnMain = allOnMain && std::this_thread::get_id() == mainId;
                t.events.push_back("posted " + std::to_string(i));
            });
        }).join();
    }
    EXPECT_TRUE(ran.empty()) << "nothing runs before the next frame";
    EXPECT_EQ(MainThread::PendingCount(), 5u);
    r.onFrame = [&](Recorder&) {
        // Posted from the main thread during a frame: it waits for the next one.
        if (t.FrameNumber() == 2) MainThread::Post([&] { t.events.push_back("posted late"); });
    };
    t.RunFrames(2);
    // Posted work comes after the frame mark and before the objects' own frame callbacks. The late
    // post is made in frame 2's callback, so it appears under #3.
    EXPECT_EQ(t.Take(), (Events{"#2", "posted 0", "posted 1", "posted 2", "posted 3", "posted 4",
                                "frame Watcher", "#3", "posted late", "frame Watcher"}));
    EXPECT_TRUE(allOnMain);
    EXPECT_EQ(MainThread::PendingCount(), 0u);

    // Many workers at once: nothing lost, and each worker's posts keep their order.
    constexpr int kWorkers = 6, kPosts = 400;
    // One list per worker, filled by the posted work on the main thread, so the lists need no
    // lock.
    std::vector<std::vector<int>> seen(kWorkers);
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w)
        workers.emplace_back([&, w] {
            for (int n = 0; n < kPosts; ++n)
                MainThread::Post([&seen, w, n] { seen[static_cast<size_t>(w)].push_back(n); });
        });
    // Frames go on while the workers post; whatever lands during a frame runs in a later one.
    while (MainThread::PendingCount() > 0 ||
           std::any_of(workers.begin(), workers.end(), [](std::thread& th) { return th.joinable(); })) {
        // The first pass runs a frame while workers may still be posting, then joins them; later
        // passes drain the rest. A count of 0 read early does not end the loop, since an unjoined
        // thread is still joinable.
        t.RunFrames(1);
        for (auto& th : workers)
            if (th.joinable()) th.join();
    }
    for (int w = 0; w < kWorkers; ++w) {
        ASSERT_EQ(seen[static_cast<size_t>(w)].size(), static_cast<size_t>(kPosts));
        for (int n = 0; n < kPosts; ++n) EXPECT_EQ(seen[static_cast<size_t>(w)][static_cast<size_t>(n)], n);
    }
    EXPECT_TRUE(t.log.Errors().empty());
}

// One post throws a standard exception, one a plain int with no message to report; the third post
// and the frame itself must still run.
TEST(MainThread, PostedErrorsAreContained) {
    TestEngine t;
    auto& r = t.Record(t.Object("Watcher"));
    t.Take();
    MainThread::Post([] { throw std::runtime_error("posted boom"); });
    MainThread::Post([] { throw 7; });
    MainThread::Post([&] { t.events.push_back("after the failures"); });
    t.RunFrames(1);
    // This is the engine's first frame, so the object's start shows here too, after the posted
    // work.
    EXPECT_EQ(t.Take(), (Events{"#1", "after the failures", "start Watcher", "frame Watcher"}));
    EXPECT_EQ(t.log.Errors(),
              (std::vector<std::string>{"Posted main-thread work failed: posted boom",
                                        "Posted main-thread work failed with an unknown error"}));
    EXPECT_EQ(r.frames, 1);
}

// CallbackList: each Add returns the token of that registration, which Remove takes back.
struct Listener {
    // Not owned, and shared by both listeners, so the order of calls across objects can be seen.
    std::vector<std::string>* calls;
    std::string name;
    void Ping() { calls->push_back(name + ".Ping"); }
    void Pong() { calls->push_back(name + ".Pong"); }
};

TEST(CallbackList, AddReturnsATokenThatRemovesThatOneRegistration) {
    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
    CallbackList<> list;
    CallbackToken first = list.Add(&a, &Listener::Ping);
    CallbackToken bPing = list.Add(&b, &Listener::Ping);
    list.Add(&a, &Listener::Pong);
    CallbackToken last = list.Add(&a, &Listener::Ping);
    EXPECT_NE(first, last) << "equal registrations get tokens of their own";
    list.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Ping", "b.Ping", "a.Pong", "a.Ping"})) << "in add order";

    // A token removes its own registration, once; anything else is harmless.
    calls.clear();
    // The second removal finds the token already used and must not take the equal registration
    // made first, a.Ping.
    list.Remove(last);
    list.Remove(last);
    list.Remove(0);
    list.Remove(last + 1000);
    list.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"a.Ping", "b.Ping", "a.Pong"}));
    EXPECT_EQ(list.Count(), 3u);

    // Plain functions too; emptied, the list raises nothing.
    calls.clear();
    CallbackList<int> raw;
    CallbackToken one = raw.Add([&](int v) { calls.push_back("one " + std::to_string(v)); });
    CallbackToken two = raw.Add([&](int v) { calls.push_back("two " + std::to_string(v)); });
    raw.Remove(one);
    raw.Raise(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"two 5"}));
    raw.Remove(two);
    raw.Remove(bPing);  // the other list's token
    EXPECT_EQ(raw.Count(), 0u);
    raw.Raise(6);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(list.Count(), 3u);
}

TEST(CallbackList, CallbacksMayChangeTheListWhileItIsRaised) {
    std::vector<std::string> calls;
    CallbackList<> list;
    CallbackToken once = 0;
    // Declared before the Add because the callback reads it by reference during the raise, when
    // the returned token has been stored.
    once = list.Add([&] {
        calls.push_back("once");
        list.Remove(once);  // removes itself mid-raise
    });
    list.Add([&] {
        calls.push_back("adder");
        // The limit stops endless growth. The second raise still finds three registrations and
        // adds another, which again is not called in that raise.
        if (list.Count() < 4) list.Add([&] { calls.push_back("added"); });
    });
    list.Add([&] { calls.push_back("tail"); });
    list.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"once", "adder", "tail"}))
        << "the raise goes on; what was added waits for the next one";
    calls.clear();
    list.Raise();
    EXPECT_EQ(calls, (std::vector<std::string>{"adder", "tail", "added"}));
}

}  // namespace
}  // namespace qvr::test
