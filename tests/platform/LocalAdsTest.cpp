// The local ad networks: the worker that runs their answers at a given game time, the first network's
// rewarded ads, the second network's zones, the simulated video and the trace they write.
#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Trace.hpp"
#include "platform/services/LocalAds.hpp"
#include "support/EngineFixture.hpp"

namespace qvr {
namespace {

using nlohmann::json;

// What a network called back, with the thread it called from.
class Calls {
public:
    // Callbacks arrive on a network's thread while the test reads from its own, so the lock guards
    // both lists. The two pushes happen under one lock, which keeps entry i of threads_ the thread
    // that made call i.
    void Add(std::string what) {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(what));
        threads_.push_back(std::this_thread::get_id());
    }
    // Returns a copy taken under the lock, so a test can index and compare it while a worker may
    // still be adding.
    std::vector<std::string> All() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<std::thread::id> Threads() const {
        std::lock_guard lock(mutex_);
        return threads_;
    }
    // Empties both lists together; clearing just one would pair later calls with the wrong
    // threads.
    void Clear() {
        std::lock_guard lock(mutex_);
        calls_.clear();
        threads_.clear();
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
};

// The "ad" lines of a trace as "event network id".
std::vector<std::string> AdLines(const Trace& trace) {
    // Trace lines of another kind are skipped. The id is the line's "unit" if it has one and
    // otherwise its "zone"; an ad line with neither would make get<std::string> throw and so fail
    // the test. An empty id leaves a trailing space, as in "initialize second ".
    std::vector<std::string> out;
    for (auto& line : trace.Lines()) {
        json j = json::parse(line);
        if (j["kind"] != "ad") continue;
        std::string id = j.contains("unit") ? j["unit"].get<std::string>() : j["zone"].get<std::string>();
        out.push_back(j["event"].get<std::string>() + " " + j["network"].get<std::string>() + " " + id);
    }
    return out;
}

// A worker thread of its own, as on the desktop, or (false) none, as on a browser page without threads.
HandOffThreadMaker ThreadIf(bool ownThread) { return ownThread ? &MakeHandOffThread : nullptr; }
LocalAdOptions Threaded() {
    LocalAdOptions options;
    options.workerThread = &MakeHandOffThread;
    return options;
}

// Advances the network's clock to exactly `to` in steps of about `dt`, like a host's frames.
void AdvanceTo(LocalAdNetworkBase& network, float to, float dt = 0.1f) {
    // The loop stops short of `to` and the last call passes `to` itself, so rounding built up by
    // adding dt never shifts the final time. From 0 to 1.5 it steps 0.1, 0.2 and so on, then lands
    // on exactly 1.5. If the clock is already at `to`, just the last call is made.
    for (float t = network.Worker().Now() + dt; t < to; t += dt) network.Advance(t);
    network.Advance(to);
}

// ---- Worker ---------------------------------------------------------------------------------------------

// With a thread of its own (desktop) and without one (a browser page without threads), the same order.
class LocalAdsWorkerModes : public ::testing::TestWithParam<bool> {};

// The jobs are scheduled out of order on purpose: b is due at 2, then a at 1, then c at 2. The
// expected order a, b, c therefore needs sorting by due time, with ties kept in the order of
// scheduling.
TEST_P(LocalAdsWorkerModes, RunsDueJobsInDueOrderAndWaitsForThem) {
    const bool ownThread = GetParam();
    AdWorker worker(ThreadIf(ownThread));
    std::vector<std::string> ran;  // written by the worker, read here: Advance's wait orders the two
    std::thread::id jobThread;
    worker.Schedule(2.0f, [&] { ran.push_back("b@2"); });
    worker.Schedule(1.0f, [&] {
        ran.push_back("a@1");
        jobThread = std::this_thread::get_id();
    });
    worker.Schedule(2.0f, [&] { ran.push_back("c@2"); });  // same time as b: after it

    worker.Advance(0.5f);
    EXPECT_TRUE(ran.empty());
    worker.Advance(1.0f);
    ASSERT_EQ(ran, (std::vector<std::string>{"a@1"}));
    // One comparison serves both modes: with its own thread the job's id must differ from the
    // test's, and inline it must be the same.
    EXPECT_EQ(jobThread != std::this_thread::get_id(), ownThread);
    // The jump from 1 to 5 passes the due time of both remaining jobs, so one Advance has to run
    // them both, still in order.
    worker.Advance(5.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"a@1", "b@2", "c@2"}));
    EXPECT_EQ(worker.PendingCount(), 0u);
}

TEST_P(LocalAdsWorkerModes, JobsScheduledByAJobForNowRunInTheSameAdvance) {
    AdWorker worker(ThreadIf(GetParam()));
    std::vector<std::string> ran;
    worker.Schedule(1.0f, [&] {
        ran.push_back("first");
        // Now() inside the job is the time being advanced to, so this job is already due when it
        // is added. Advance must look at the queue again before it returns, or the follow-up would
        // slip to the next frame.
        worker.Schedule(worker.Now(), [&] { ran.push_back("follow-up now"); });
        worker.Schedule(worker.Now() + 1, [&] { ran.push_back("follow-up later"); });
    });
    worker.Advance(1.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "follow-up now"}));
    worker.Advance(2.0f);
    EXPECT_EQ(ran.back(), "follow-up later");
}

TEST_P(LocalAdsWorkerModes, AdvanceFromAJobIsRefusedInsteadOfDeadlocking) {
    test::LogCapture log;
    AdWorker worker(ThreadIf(GetParam()));
    bool after = false;
    // An Advance waits for the due jobs to finish, so one called from inside a job would wait for
    // itself. The worker must return from it at once with an error line, and `after` shows that
    // the job then carried on.
    worker.Schedule(0.0f, [&] {
        worker.Advance(10.0f);
        after = true;
    });
    // This job is the probe: had the inner Advance(10) been carried out, the clock would have
    // passed 5 and the job would have run. It is still pending because the outer Advance reaches
    // only 0.
    worker.Schedule(5.0f, [] {});
    worker.Advance(0.0f);
    EXPECT_TRUE(after);
    EXPECT_EQ(worker.PendingCount(), 1u) << "the refused Advance ran nothing";
    EXPECT_EQ(log.CountErrors({"AdWorker::Advance", "from one of its own jobs"}), 1);
}

// The name generator makes the cases read ".../OwnThread" and ".../Inline" in the test output
// instead of being numbered.
INSTANTIATE_TEST_SUITE_P(, LocalAdsWorkerModes, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "OwnThread" : "Inline";
                         });

TEST(LocalAdsWorker, CancelDropsATaggedGroupOnly) {
    AdWorker worker(&MakeHandOffThread);
    std::vector<std::string> ran;
    // The last argument is the tag that Cancel takes. All three jobs share a due time, so what is
    // missing afterwards is down to the cancel and not to the clock.
    worker.Schedule(
        1.0f, [&] { ran.push_back("tag 7"); }, 7);
    worker.Schedule(
        1.0f, [&] { ran.push_back("tag 8"); }, 8);
    worker.Schedule(1.0f, [&] { ran.push_back("untagged"); });
    worker.Cancel(7);
    // The job scheduled without a tag must survive this call, so 0 cannot serve as a way to cancel
    // everything untagged.
    worker.Cancel(0);  // 0 names no group
    worker.Advance(1.0f);
    EXPECT_EQ(ran, (std::vector<std::string>{"tag 8", "untagged"}));
}

TEST(LocalAdsWorker, AFailingJobIsLoggedAndTheWorkerGoesOn) {
    test::LogCapture log;
    AdWorker worker(&MakeHandOffThread);
    bool second = false;
    // An exception that left a thread's function would end the whole process, so the worker has to
    // catch it around each job. The second job has the same due time, to show that the rest of the
    // same Advance still runs.
    worker.Schedule(0.0f, [] { throw std::runtime_error("boom"); });
    worker.Schedule(0.0f, [&] { second = true; });
    worker.Advance(0.0f);
    EXPECT_TRUE(second);
    EXPECT_EQ(log.CountErrors({"ad network callback failed", "boom"}), 1);
}

TEST(LocalAdsWorker, DestructionJoinsWithoutRunningJobsThatAreNotDue) {
    // The flag is shared with the job by value, so it stays valid however long the worker holds
    // the job. It is read after the block, when the worker has been destroyed with the job at 100
    // still waiting.
    auto ran = std::make_shared<bool>(false);
    {
        AdWorker worker(&MakeHandOffThread);
        worker.Schedule(100.0f, [ran] { *ran = true; });
        worker.Advance(1.0f);
    }
    EXPECT_FALSE(*ran);
}

// ---- First network ----------------------------------------------------------------------------------

class LocalAds : public ::testing::Test {
protected:
    // The networks write to whichever trace is active. TearDown clears that pointer before the
    // fixture's own trace is destroyed, so nothing keeps pointing at a dead object.
    void SetUp() override { Trace::SetActive(&trace); }
    void TearDown() override { Trace::SetActive(nullptr); }

    // Subscribes to every event of `ad`, recording into `calls`.
    void Watch(RewardedAd& ad) {
        // Each handler captures the fixture, which outlives the networks because those are locals
        // of the test bodies. Assigning replaces an earlier handler, so watching an ad twice does
        // not record its events twice.
        ad.OnAdLoaded = [this] { calls.Add("loaded"); };
        ad.OnAdFailedToLoad = [this](const std::string& m) { calls.Add("failed to load: " + m); };
        ad.OnAdOpening = [this] { calls.Add("opening"); };
        ad.OnAdFailedToShow = [this](const std::string& m) { calls.Add("failed to show: " + m); };
        ad.OnAdClosed = [this] { calls.Add("closed"); };
        ad.OnUserEarnedReward = [this](const std::string& type, double amount) {
            calls.Add("reward " + type + " " + std::to_string(static_cast<int>(amount)));
        };
    }
    // A first-network ad loaded at t = 1.5, with the calls so far forgotten.
    std::shared_ptr<RewardedAd> LoadedAd(LocalFirstAdNetwork& network) {
        // The network's clock must still be at 0 here: the load is answered 1.5 seconds after the
        // request, and the times in the tests count from an ad shown at 1.5. Clearing the calls
        // lets each test expect just the events that follow Show.
        auto ad = network.CreateRewardedAd("unit-A");
        Watch(*ad);
        ad->LoadAd();
        AdvanceTo(network, 1.5f);
        EXPECT_TRUE(ad->IsLoaded());
        calls.Clear();
        return ad;
    }
    void ExpectOnWorkerThreads() {
        // Looks at the calls since the last Clear and passes when there are none, so a test checks
        // the calls themselves first.
        for (auto id : calls.Threads()) EXPECT_NE(id, std::this_thread::get_id());
    }

    Trace trace;
    Calls calls;
};

TEST_F(LocalAds, FirstNetworkAnswersALoadAfterTheDelay) {
    struct Case {
        AdFill fill;
        const char* answer;
        bool loaded;
        const char* traced;
    };
    for (const Case& c : {Case{AdFill::Always, "loaded", true, "loaded first unit-A"},
                          Case{AdFill::Never, "failed to load: ", false, "failed first unit-A"}}) {
        LocalAdOptions options = Threaded();
        options.fill = c.fill;
        LocalFirstAdNetwork network(options);
        calls.Clear();
        auto ad = network.CreateRewardedAd("unit-A");
        Watch(*ad);
        ad->LoadAd();
        // One step before the 1.5 second delay ends there must be no answer; together with the
        // next advance this pins the moment of the answer from both sides.
        AdvanceTo(network, 1.4f);
        EXPECT_TRUE(calls.All().empty()) << c.answer;
        EXPECT_FALSE(ad->IsLoaded());
        AdvanceTo(network, 1.5f);
        auto all = calls.All();
        ASSERT_EQ(all.size(), 1u) << c.answer;
        // rfind with position 0 can match at the start alone, so this is a prefix test. The exact
        // wording of a failure message stays free; the check below just asks that there is some.
        EXPECT_EQ(all[0].rfind(c.answer, 0), 0u) << all[0];
        if (!c.loaded) {
            EXPECT_GT(all[0].size(), std::string(c.answer).size()) << "a failed load carries a message";
        }
        EXPECT_EQ(ad->IsLoaded(), c.loaded);
        ExpectOnWorkerThreads();
        auto lines = AdLines(trace);
        ASSERT_GE(lines.size(), 2u);
        // The fixture's trace lasts through both cases and keeps growing, so the current case's
        // lines are found by counting from the end.
        EXPECT_EQ(lines[lines.size() - 2], "load_requested first unit-A");
        EXPECT_EQ(lines.back(), c.traced);
    }
}

TEST_F(LocalAds, FirstNetworkInitialisesOnItsWorkerAfterAMoment) {
    LocalFirstAdNetwork network(Threaded());
    network.Initialize([this] { calls.Add("initialised"); });
    // Advancing to the current time runs whatever is due at once, which shows that initialising
    // really waits for initDelay.
    network.Advance(0.0f);
    EXPECT_TRUE(calls.All().empty());
    AdvanceTo(network, network.options.initDelay);
    EXPECT_EQ(calls.All(), std::vector<std::string>{"initialised"});
    ExpectOnWorkerThreads();
}

TEST_F(LocalAds, WatchedVideoOpensCountsDownThenRewardsAndCloses) {
    LocalFirstAdNetwork network(Threaded());
    auto ad = LoadedAd(network);
    ad->Show();
    EXPECT_FALSE(ad->IsLoaded()) << "an ad plays once";
    AdVideoState video = network.Video();
    EXPECT_TRUE(video.showing);
    EXPECT_EQ(video.network, AdNetworkKind::First);
    EXPECT_FLOAT_EQ(video.secondsLeft, 5.0f);
    EXPECT_TRUE(calls.All().empty()) << "events come from the worker, at the next Advance";

    network.Advance(1.6f);
    EXPECT_EQ(calls.All(), std::vector<std::string>{"opening"});
    AdvanceTo(network, 4.0f);
    // Shown at 1.5 with 5 seconds to play, the video ends at 6.5, so at 4.0 there are 2.5 seconds
    // left.
    EXPECT_NEAR(network.Video().secondsLeft, 2.5f, 1e-4f);
    AdvanceTo(network, 6.4f);
    EXPECT_EQ(calls.All().size(), 1u) << "no reward before the video's end";
    AdvanceTo(network, 6.5f);
    EXPECT_EQ(calls.All(), (std::vector<std::string>{"opening", "reward coins 1", "closed"}));
    EXPECT_FALSE(network.Video().showing);
    ExpectOnWorkerThreads();

    // The trace also holds the load made by LoadedAd, so just the last four lines are compared.
    auto lines = AdLines(trace);
    std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"show first unit-A", "opening first unit-A",
                                              "reward first unit-A", "closed first unit-A"}));
}

TEST_F(LocalAds, ClosingEarlyGivesNoReward) {
    // The simulated player who closes after a second, and a player pressing the close button.
    for (bool pressClose : {false, true}) {
        LocalAdOptions options = Threaded();
        // With the button the simulated player would watch to the end, so the early close can come
        // from Close() alone.
        options.watch = pressClose ? AdWatch::Full : AdWatch::Close;
        LocalFirstAdNetwork network(options);
        calls.Clear();
        auto ad = LoadedAd(network);
        ad->Show();
        network.Advance(1.6f);
        if (pressClose) {
            AdvanceTo(network, 3.0f);
            network.Close();
            EXPECT_TRUE(network.Video().showing) << "the close lands at the next Advance";
            network.Advance(3.1f);
        } else {
            AdvanceTo(network, 2.4f);
            EXPECT_EQ(calls.All().size(), 1u);
            AdvanceTo(network, 2.5f);  // shown at 1.5, closed a second later
        }
        EXPECT_EQ(calls.All(), (std::vector<std::string>{"opening", "closed"})) << pressClose;
        EXPECT_FALSE(network.Video().showing);
        // Time 10 lies well past 6.5, where the full video would have ended. A reward or close
        // still queued from the start of the video would show up here.
        AdvanceTo(network, 10.0f);
        EXPECT_EQ(calls.All().size(), 2u) << "nothing follows a close";
        network.Close();  // nothing showing: nothing happens
        network.Advance(10.1f);
        EXPECT_EQ(calls.All().size(), 2u);
    }
}

TEST_F(LocalAds, FirstNetworkRefusesToShowWhatIsNotReady) {
    LocalFirstAdNetwork network(Threaded());
    auto unloaded = network.CreateRewardedAd("unit-B");
    Watch(*unloaded);
    unloaded->Show();
    network.Advance(0.0f);
    auto all = calls.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rfind("failed to show: ", 0), 0u);
    EXPECT_FALSE(network.Video().showing);

    // A second ad while one is showing fails too, and stays loaded for later.
    auto first = LoadedAd(network);
    auto second = network.CreateRewardedAd("unit-C");
    second->LoadAd();
    // The second ad was requested at 1.5, when LoadedAd returned, so its answer is due at 3.0. It
    // is not watched until after that, which keeps its "loaded" out of the calls counted below.
    AdvanceTo(network, 3.0f);
    ASSERT_TRUE(second->IsLoaded());
    first->Show();
    Watch(*second);
    second->Show();
    network.Advance(3.1f);
    all = calls.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], "opening");
    EXPECT_EQ(all[1].rfind("failed to show: Another ad is showing", 0), 0u) << all[1];
    EXPECT_TRUE(second->IsLoaded());

    // A shown ad cannot be loaded again.
    calls.Clear();
    // The first ad was shown at 3.0 and ends at 8.0, so by 9.0 its reward and close have arrived
    // and the next Clear drops them.
    AdvanceTo(network, 9.0f);
    calls.Clear();
    Watch(*first);
    first->LoadAd();
    network.Advance(9.1f);
    all = calls.All();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].rfind("failed to load: ", 0), 0u);
}

TEST_F(LocalAds, ADroppedAdStillAnswersItsLoad) {
    LocalFirstAdNetwork network(Threaded());
    {
        // The block's pointer is the caller's sole hold on the ad and is gone before the clock
        // moves, so the answer at 1.5 depends on the network sharing ownership.
        auto ad = network.CreateRewardedAd("unit-A");
        ad->OnAdLoaded = [this] { calls.Add("loaded"); };
        ad->LoadAd();
    }  // the caller lets go; the network keeps the ad until it answers
    AdvanceTo(network, 1.5f);
    EXPECT_EQ(calls.All(), std::vector<std::string>{"loaded"});
}

// ---- Second network ---------------------------------------------------------------------------------

struct ZoneCallbacks {
    // Each method copies this pointer into its callback, so the callbacks may outlive this struct
    // but not the Calls object it points to.
    Calls* calls;
    std::function<void(const std::string&)> opened() {
        return [c = calls](const std::string& z) { c->Add("opened " + z); };
    }
    std::function<void(const std::string&)> closed() {
        return [c = calls](const std::string& z) { c->Add("closed " + z); };
    }
    std::function<void(const std::string&)> rewarded() {
        return [c = calls](const std::string& z) { c->Add("rewarded " + z); };
    }
    std::function<void(const std::string&)> showError() {
        return [c = calls](const std::string& m) { c->Add("error " + m); };
    }
    std::function<void(const std::string&)> response() {
        return [c = calls](const std::string& z) { c->Add("response " + z); };
    }
    std::function<void(const std::string&, const std::string&)> requestError() {
        return [c = calls](const std::string& z, const std::string& m) {
            c->Add("request error " + z + ": " + m);
        };
    }
};

TEST_F(LocalAds, SecondNetworkAnswersRequestsAfterTheDelay) {
    struct Case {
        AdFill fill;
        bool initialise;
        const char* answerPrefix;
        float answeredAt;
    };
    for (const Case& c :
         {Case{AdFill::Always, true, "response zone-1", 1.5f},
          Case{AdFill::Never, true, "request error zone-1: No ad", 1.5f},
          Case{AdFill::Always, false, "request error zone-1: The network is not initialised", 0.0f}}) {
        LocalAdOptions options = Threaded();
        options.fill = c.fill;
        LocalSecondAdNetwork network(options);
        ZoneCallbacks cb{&calls};
        calls.Clear();
        if (c.initialise) network.Initialize("appkey");
        network.RequestRewardedVideo("zone-1", cb.response(), cb.requestError());
        // The refused request is due at time 0, so there is no earlier moment at which to check
        // for silence.
        if (c.answeredAt > 0) {
            AdvanceTo(network, c.answeredAt - 0.1f);
            EXPECT_TRUE(calls.All().empty()) << c.answerPrefix;
        }
        AdvanceTo(network, c.answeredAt);
        // Advancing again to the same time must not repeat the answer: the count below is still
        // one.
        network.Advance(c.answeredAt);
        auto all = calls.All();
        ASSERT_EQ(all.size(), 1u) << c.answerPrefix;
        EXPECT_EQ(all[0].rfind(c.answerPrefix, 0), 0u) << all[0];
        ExpectOnWorkerThreads();
    }
}

TEST_F(LocalAds, SecondNetworkPlaysAZoneOnceWithItsCallbacks) {
    struct Case {
        AdWatch watch;
        std::vector<std::string> expected;
        // Both ends count from the show at 1.5: five seconds of video give 6.5, and a player who
        // closes after one second gives 2.5.
        float end;
    };
    for (const Case& c : {Case{AdWatch::Full, {"opened zone-1", "rewarded zone-1", "closed zone-1"}, 6.5f},
                          Case{AdWatch::Close, {"opened zone-1", "closed zone-1"}, 2.5f}}) {
        LocalAdOptions options = Threaded();
        options.watch = c.watch;
        LocalSecondAdNetwork network(options);
        ZoneCallbacks cb{&calls};
        network.Initialize("appkey");
        network.RequestRewardedVideo("zone-1", cb.response(), cb.requestError());
        AdvanceTo(network, 1.5f);
        calls.Clear();
        network.Show("zone-1", cb.opened(), cb.closed(), cb.rewarded(), cb.showError());
        AdVideoState video = network.Video();
        EXPECT_TRUE(video.showing);
        EXPECT_EQ(video.network, AdNetworkKind::Second);
        AdvanceTo(network, c.end - 0.1f);
        EXPECT_EQ(calls.All().size(), 1u) << "only the opening before the end";
        AdvanceTo(network, c.end);
        EXPECT_EQ(calls.All(), c.expected);
        ExpectOnWorkerThreads();

        // The zone's ad is used up: showing it again fails until a new request is answered.
        calls.Clear();
        network.Show("zone-1", cb.opened(), cb.closed(), cb.rewarded(), cb.showError());
        network.Advance(c.end + 0.1f);
        auto all = calls.All();
        ASSERT_EQ(all.size(), 1u);
        EXPECT_EQ(all[0].rfind("error No ad is ready for zone zone-1", 0), 0u) << all[0];
        EXPECT_FALSE(network.Video().showing);
    }
}

TEST_F(LocalAds, SecondNetworkTracesEveryCallWithTheZone) {
    LocalSecondAdNetwork network(Threaded());
    ZoneCallbacks cb{&calls};
    network.Initialize("appkey");
    EXPECT_EQ(network.AppKey(), "appkey");
    network.RequestRewardedVideo("zone-1", cb.response(), cb.requestError());
    AdvanceTo(network, 1.5f);
    network.Show("zone-1", cb.opened(), cb.closed(), cb.rewarded(), cb.showError());
    AdvanceTo(network, 6.5f);
    EXPECT_EQ(AdLines(trace),
              (std::vector<std::string>{"initialize second ", "load_requested second zone-1",
                                        "loaded second zone-1", "show second zone-1", "opening second zone-1",
                                        "reward second zone-1", "closed second zone-1"}));
}

TEST_F(LocalAds, CallbacksComeFromOneWorkerThreadPerNetwork) {
    LocalFirstAdNetwork first(Threaded());
    LocalSecondAdNetwork second(Threaded());
    // A default thread id stands for no thread, so comparing firstThread with it below proves that
    // the callback ran. The ids are read after Advance has waited for the jobs, so they need no
    // lock.
    std::thread::id firstThread, secondThread, firstAgain;
    first.Initialize([&] { firstThread = std::this_thread::get_id(); });
    second.Initialize("appkey");
    second.RequestRewardedVideo(
        "zone-1", [&](const std::string&) { secondThread = std::this_thread::get_id(); },
        [](const std::string&, const std::string&) {});
    AdvanceTo(first, 2.0f);
    AdvanceTo(second, 2.0f);
    auto ad = first.CreateRewardedAd("unit-A");
    ad->OnAdLoaded = [&] { firstAgain = std::this_thread::get_id(); };
    ad->LoadAd();
    // Requested at 2.0, the load is answered at 3.5. Its thread must be the one that answered
    // Initialize, so the worker is kept from one Advance to the next.
    AdvanceTo(first, 4.0f);
    EXPECT_NE(firstThread, std::thread::id());
    EXPECT_NE(firstThread, std::this_thread::get_id());
    EXPECT_NE(secondThread, std::this_thread::get_id());
    EXPECT_NE(firstThread, secondThread);
    EXPECT_EQ(firstAgain, firstThread);
}

}  // namespace
}  // namespace qvr
