// The rewarded-ad component in both store flavours, on the local ad networks: start-up renewals, watched
// and closed videos, ads that do not load, test identifiers, the hand-off to the main loop and answers
// that arrive after the scene they belonged to was reloaded.
//
// Each test loads a scene with a GameManager and an Ads wired to each other, and drives the networks the
// way the host does: Advance to the game time, then the engine's frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/MainThread.hpp"
#include "engine/core/Trace.hpp"
#include "platform/services/LocalAds.hpp"
#include "platform/services/LocalAnalytics.hpp"
#include "scene/GameStatics.hpp"
#include "services/AdIds.hpp"
#include "services/Ads.hpp"
#include "services/Flavor.hpp"
#include "session/GameManager.hpp"
#include "support/EngineFixture.hpp"

namespace qvr {
namespace {

using nlohmann::json;
using Lines = std::vector<std::string>;

const std::string kRealUnit = AdIds::kRealAdUnitId;
const std::string kTestUnit = AdIds::kTestAdUnitId;
const std::string kRealZone = AdIds::kRealZoneId;
const std::string kTestZone = AdIds::kTestZoneId;

class RewardedAds : public ::testing::Test {
protected:
    void SetUp() override {
        MainThread::Clear();
        Trace::SetActive(&trace);
        mainThread_ = std::this_thread::get_id();
        sink_ = Log::AddSink([this](LogLevel, std::string_view text) {
            trace.Record("log", JsonObject().Str("text", text));
            if (text.rfind("Handle", 0) == 0 && std::this_thread::get_id() != mainThread_)
                offMainThread_ = true;
        });
    }
    void TearDown() override {
        engine.reset();
        MainThread::Clear();
        ResetGameStatics();  // some pointed into the session that just went
        Log::RemoveSink(sink_);
        Trace::SetActive(nullptr);
        Flavor::Configure(false, false);
        EXPECT_FALSE(offMainThread_) << "an ad handler ran off the main thread";
        EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
    }

    // Loads the scene in the given flavour; the creation steps have run, no frame yet.
    void Start(bool cafebazaar, bool testAds = false, AdFill fill = AdFill::Always,
               AdWatch watch = AdWatch::Full) {
        // A fresh engine on fresh networks: nothing of an earlier case is left pending.
        engine.reset();
        MainThread::Clear();
        LocalAdOptions options;
        options.workerThread =
            &MakeHandOffThread;  // answers off the main thread, as the real libraries give them
        options.fill = fill;
        options.watch = watch;
        network1 = std::make_unique<LocalFirstAdNetwork>(options);
        network2 = std::make_unique<LocalSecondAdNetwork>(options);
        Flavor::Configure(cafebazaar, testAds);
        engine = std::make_unique<Engine>(1);
        engine->services.analytics2 = &analytics2;
        engine->services.adNetwork1 = network1.get();
        engine->services.adNetwork2 = network2.get();
        engine->scene.Load([](Scene& scene) {
            auto& ads = scene.CreateObject("Ads").AddComponent<Ads>();
            auto& gm = scene.CreateObject("GameManager").AddComponent<GameManager>();
            gm.ads = RefTo(ads);
            ads.gameManager = RefTo(gm);
        });
    }

    GameManager& Gm() {
        auto gm = GameManager::Instance();
        if (!gm) throw std::logic_error("no live GameManager");
        return *gm;
    }
    Ads& CurrentAds() {
        Ref<Ads> ads = Gm().ads;
        if (!ads) throw std::logic_error("no live Ads");
        return *ads;
    }

    // One host frame: the networks' due answers, then the engine's frame (which runs what they posted).
    void Frame(float dt = 0.1f) {
        float now = engine->time.GameTime();
        network1->Advance(now);
        network2->Advance(now);
        engine->Frame(dt);
    }
    void RunFor(float seconds) {
        for (int n = static_cast<int>(seconds / 0.1f + 0.5f); n > 0; --n) Frame();
    }
    // Runs frames until `line` is in the record after `mark`, at most `seconds`; true when it came.
    bool RunUntil(const std::string& line, size_t mark, float seconds = 10) {
        for (int n = static_cast<int>(seconds / 0.1f); n > 0; --n) {
            if (Count(Since(mark), line) > 0) return true;
            Frame();
        }
        return Count(Since(mark), line) > 0;
    }

    // The trace as short lines: "ad <event> <network> <id>", "event <name>" and "log <text>".
    Lines Record() const {
        Lines out;
        for (auto& raw : trace.Lines()) {
            json j = json::parse(raw);
            std::string kind = j["kind"];
            if (kind == "ad") {
                std::string id =
                    j.contains("unit") ? j["unit"].get<std::string>() : j["zone"].get<std::string>();
                out.push_back("ad " + j["event"].get<std::string>() + " " + j["network"].get<std::string>() +
                              " " + id);
            } else if (kind == "event") {
                out.push_back("event " + j["name"].get<std::string>());
            } else if (kind == "log") {
                out.push_back("log " + j["text"].get<std::string>());
            }
        }
        return out;
    }
    size_t Mark() const { return trace.Lines().size(); }
    Lines Since(size_t mark) const {
        Lines all = Record();
        return Lines(all.begin() + static_cast<std::ptrdiff_t>(std::min(mark, all.size())), all.end());
    }
    static int Count(const Lines& lines, const std::string& line) {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    static int CountPrefix(const Lines& lines, const std::string& prefix) {
        return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                              [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    static int IndexOf(const Lines& lines, const std::string& line) {
        auto it = std::find(lines.begin(), lines.end(), line);
        return it == lines.end() ? -1 : static_cast<int>(it - lines.begin());
    }
    // `expected` appears in `lines` in this order, other lines between allowed.
    static ::testing::AssertionResult InOrder(const Lines& lines, const Lines& expected) {
        size_t at = 0;
        for (auto& e : expected) {
            while (at < lines.size() && lines[at] != e) ++at;
            if (at == lines.size()) return ::testing::AssertionFailure() << "missing, or out of order: " << e;
            ++at;
        }
        return ::testing::AssertionSuccess();
    }

    test::LogCapture log;  // keeps the log off stderr; error lines fail the test
    Trace trace;
    std::unique_ptr<LocalFirstAdNetwork> network1;
    std::unique_ptr<LocalSecondAdNetwork> network2;
    LocalSecondAnalytics analytics2;  // its events go to the trace, in order with everything else
    std::unique_ptr<Engine> engine;   // last: it goes first, before the networks its ads use

private:
    int sink_ = 0;
    std::thread::id mainThread_;
    bool offMainThread_ = false;
};

// ---- Start-up ---------------------------------------------------------------------------------------

// The start step and the end of the network's initialisation both renew; the second finds the first's
// load under way and leaves it be.
TEST_F(RewardedAds, GooglePlayHasNoAdBeforeTheFirstRenewalThenLoadsOne) {
    Start(false);
    Lines start = Record();
    EXPECT_EQ(Count(start, "log Google Play"), 1);
    EXPECT_EQ(Count(start, "ad initialize first "), 1);
    EXPECT_EQ(CountPrefix(start, "ad load_requested"), 0) << "nothing is requested at creation";
    EXPECT_FALSE(CurrentAds().IsAdLoaded());

    Frame();  // the start step renews
    EXPECT_EQ(Count(Record(), "ad load_requested first " + kRealUnit), 1);
    EXPECT_FALSE(CurrentAds().IsAdLoaded()) << "requested, not loaded yet";
    EXPECT_TRUE(CurrentAds().IsLoadingAd());
    RunFor(1.0f);  // initialisation completes and renews: the load is still under way
    EXPECT_EQ(Count(Record(), "ad load_requested first " + kRealUnit), 1);
    RunFor(1.5f);
    EXPECT_TRUE(CurrentAds().IsAdLoaded());
    EXPECT_FALSE(CurrentAds().IsLoadingAd());
    EXPECT_EQ(Count(Record(), "log HandleRewardedAdLoaded event received"), 1);
    CurrentAds().RenewAd();  // with the answer in, a renewal asks again
    EXPECT_EQ(Count(Record(), "ad load_requested first " + kRealUnit), 2);
}

TEST_F(RewardedAds, CafeBazaarPicksTheZoneAndRequestsAtCreationAndStart) {
    Start(true);
    Lines start = Record();
    EXPECT_EQ(Count(start, "log Cafe Bazaar"), 1);
    EXPECT_EQ(network2->AppKey(), AdIds::kRealAppKey);
    EXPECT_EQ(CurrentAds().ZoneId(), kRealZone);
    EXPECT_EQ(Count(start, "ad load_requested second " + kRealZone), 1);
    EXPECT_FALSE(CurrentAds().IsAdLoaded());

    Frame();  // the start step's renewal finds the creation's request still out
    EXPECT_EQ(Count(Record(), "ad load_requested second " + kRealZone), 1);
    RunFor(1.0f);
    EXPECT_FALSE(CurrentAds().IsAdLoaded());
    RunFor(1.0f);
    EXPECT_TRUE(CurrentAds().IsAdLoaded());

    // A later request that fails clears the flag again.
    network2->options.fill = AdFill::Never;
    CurrentAds().RenewAd();
    RunFor(1.0f);
    EXPECT_TRUE(CurrentAds().IsAdLoaded()) << "until the answer comes";
    RunFor(1.0f);
    EXPECT_FALSE(CurrentAds().IsAdLoaded());
}

// ---- Showing ----------------------------------------------------------------------------------------

TEST_F(RewardedAds, AWatchedVideoRewardsOnceAndAClosedOneNever) {
    struct Case {
        const char* name;
        bool cafebazaar;
        AdWatch watch;
        bool pressClose;  // the player presses the close button two seconds in
        int rewards;
        int renewals;
    };
    const Case cases[] = {
        // The reward renews; the close finds that load under way. A video closed early renews at its
        // close, on either network: the ad it played is used up.
        {"google play, watched", false, AdWatch::Full, false, 1, 1},
        {"google play, closed by the player", false, AdWatch::Full, true, 0, 1},
        {"google play, closed after a second", false, AdWatch::Close, false, 0, 1},
        {"cafe bazaar, watched", true, AdWatch::Full, false, 1, 1},
        {"cafe bazaar, closed by the player", true, AdWatch::Full, true, 0, 1},
        {"cafe bazaar, closed after a second", true, AdWatch::Close, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start(c.cafebazaar, false, AdFill::Always, c.watch);
        RunFor(2.5f);
        ASSERT_TRUE(CurrentAds().IsAdLoaded());
        const std::string net = c.cafebazaar ? "second " + kRealZone : "first " + kRealUnit;
        const std::string closedLine =
            c.cafebazaar ? "log onCloseAd " + kRealZone : "log HandleRewardedAdClosed event received";

        size_t mark = Mark();
        Gm().WatchAdAndResume();
        if (c.pressClose) {
            RunFor(2.0f);
            network1->Close();
            network2->Close();
        }
        ASSERT_TRUE(RunUntil(closedLine, mark));
        Lines shown = Since(mark);

        Lines expected = {"event MENU_WATCH_AD_TO_CONTINUE", "ad show " + net};
        expected.push_back(c.cafebazaar ? "log onOpenAd " + kRealZone
                                        : "log HandleRewardedAdOpening event received");
        if (c.rewards) {
            if (!c.cafebazaar) expected.push_back("log HandleRewardedAdRewarded event received for 1 coins");
            expected.push_back("event AD_REWARDED");
            expected.push_back("log SSSSS/ TrackStartSession()");
        }
        expected.push_back(closedLine);
        EXPECT_TRUE(InOrder(shown, expected));
        EXPECT_EQ(Count(shown, "event AD_REWARDED"), c.rewards);
        EXPECT_EQ(CountPrefix(shown, "log HandleRewardedAdRewarded"), c.rewards && !c.cafebazaar ? 1 : 0);
        EXPECT_EQ(Count(shown, "ad load_requested " + net), c.renewals);

        // Nothing more comes of it (a reward restarts the run, which reloads the scene, renewing anew).
        RunFor(3.0f);
        EXPECT_EQ(Count(Since(mark), "event AD_REWARDED"), c.rewards);
    }
}

// A zone's ad plays once. Its flag goes with the show, so a video closed early never leaves an offer that
// cannot play (the network would only answer "no ad is ready", press after press); the close asks for the
// next ad, and once that is answered the next press plays it.
TEST_F(RewardedAds, CafeBazaarUsesUpTheZonesAdWhenShownAndAsksForTheNextAtTheClose) {
    Start(true, false, AdFill::Always, AdWatch::Close);
    RunFor(2.5f);
    ASSERT_TRUE(CurrentAds().IsAdLoaded());
    size_t watch = Mark();
    Gm().WatchAdAndResume();
    EXPECT_FALSE(CurrentAds().IsAdLoaded()) << "shown, so used up";
    ASSERT_TRUE(RunUntil("log onCloseAd " + kRealZone, watch));
    EXPECT_EQ(Count(Since(watch), "ad load_requested second " + kRealZone), 1);
    EXPECT_FALSE(CurrentAds().IsAdLoaded());
    EXPECT_TRUE(CurrentAds().IsLoadingAd());

    RunFor(2.0f);
    ASSERT_TRUE(CurrentAds().IsAdLoaded()) << "the next ad came";
    size_t mark = Mark();
    Gm().WatchAdAndResume();
    RunFor(0.3f);
    Lines again = Since(mark);
    EXPECT_EQ(Count(again, "ad show second " + kRealZone), 1);
    EXPECT_EQ(Count(again, "log onOpenAd " + kRealZone), 1);
    EXPECT_EQ(CountPrefix(again, "log onError"), 0);
    EXPECT_EQ(Count(again, "event AD_IS_NOT_LOADED"), 0);
}

TEST_F(RewardedAds, WithNoAdLoadedShowingRenewsAndReportsIt) {
    for (bool cafebazaar : {false, true}) {
        SCOPED_TRACE(cafebazaar ? "cafe bazaar" : "google play");
        Start(cafebazaar, false, AdFill::Never);
        RunFor(3.5f);  // both start-up renewals answered, one after the other
        ASSERT_FALSE(CurrentAds().IsAdLoaded());
        ASSERT_FALSE(CurrentAds().IsLoadingAd());
        const std::string net = cafebazaar ? "second " + kRealZone : "first " + kRealUnit;

        size_t mark = Mark();
        Gm().WatchAdAndResume();
        EXPECT_EQ(Since(mark), (Lines{"event MENU_WATCH_AD_TO_CONTINUE", "ad load_requested " + net,
                                      "event AD_IS_NOT_LOADED"}));
        RunFor(2.0f);
        EXPECT_EQ(CountPrefix(Since(mark), "ad show"), 0);
        EXPECT_FALSE(CurrentAds().IsAdLoaded());
    }
}

// A player pressing for a video about once a second while one loads: the load goes on and the video
// comes. Before, each press threw the loading ad away and asked for another, so none ever came.
TEST_F(RewardedAds, PressesWhileAnAdLoadsLeaveThatLoadAloneAndTheVideoComes) {
    for (bool cafebazaar : {false, true}) {
        SCOPED_TRACE(cafebazaar ? "cafe bazaar" : "google play");
        Start(cafebazaar);
        Frame();
        ASSERT_TRUE(CurrentAds().IsLoadingAd());
        size_t mark = Mark();
        int presses = 0;
        for (; !CurrentAds().IsAdLoaded() && presses < 5; ++presses) {
            Gm().WatchAdAndResume();
            RunFor(0.9f);
        }
        EXPECT_TRUE(CurrentAds().IsAdLoaded());
        EXPECT_EQ(CountPrefix(Since(mark), "ad load_requested"), 0)
            << "a load was asked for while one loaded";
        EXPECT_EQ(Count(Since(mark), "event AD_IS_NOT_LOADED"), presses)
            << "each early press is still reported";
        Gm().WatchAdAndResume();
        EXPECT_EQ(CountPrefix(Since(mark), "ad show"), 1);
        EXPECT_TRUE(CurrentAds().IsShowingAd());
    }
}

TEST_F(RewardedAds, FirstNetworkFailuresAreOnlyLogged) {
    Start(false, false, AdFill::Never);
    // The start step asks; the initialisation's renewal waits for that load and, as it brought no ad,
    // asks once more when it has failed.
    RunFor(2.5f);
    EXPECT_EQ(CountPrefix(Record(), "ad load_requested"), 2);
    EXPECT_EQ(CountPrefix(Record(), "log HandleRewardedAdFailedToLoad"), 1)
        << "the second load after the first";
    RunFor(3.0f);
    Lines start = Record();
    EXPECT_EQ(Count(start,
                    "log HandleRewardedAdFailedToLoad event received with message: No fill: no ad is "
                    "available for this ad unit, AdFailedToLoadEventArgs"),
              2);
    EXPECT_EQ(CountPrefix(start, "ad load_requested"), 2) << "no retry after a failed load";
    EXPECT_FALSE(CurrentAds().IsLoadingAd()) << "a failed load is over";

    size_t mark = Mark();
    CurrentAds().showAd();  // shows without checking
    Frame();
    Frame();
    EXPECT_EQ(Since(mark),
              (Lines{"ad show first " + kRealUnit, "ad show_failed first " + kRealUnit,
                     "log HandleRewardedAdFailedToShow event received with message: The ad is not "
                     "loaded; wait for its loaded event before showing it"}));
}

TEST_F(RewardedAds, TestBuildsUseOnlyTheTestIdentifiers) {
    for (bool cafebazaar : {false, true}) {
        SCOPED_TRACE(cafebazaar ? "cafe bazaar" : "google play");
        size_t mark = Mark();
        Start(cafebazaar, true);
        RunFor(2.5f);
        size_t watch = Mark();
        Gm().WatchAdAndResume();
        ASSERT_TRUE(RunUntil(
            cafebazaar ? "log onCloseAd " + kTestZone : "log HandleRewardedAdClosed event received", watch));
        // A test build sends no analytics, so the reward shows in the session restart.
        EXPECT_EQ(Count(Since(watch), "log SSSSS/ TrackStartSession()"), 1);

        Lines run = Since(mark);
        int adLines = 0;
        for (auto& l : run) {
            if (l.rfind("ad ", 0) != 0 || l.rfind("ad initialize", 0) == 0) continue;
            ++adLines;
            EXPECT_EQ(l.substr(l.rfind(' ') + 1), cafebazaar ? kTestZone : kTestUnit) << l;
        }
        EXPECT_GE(adLines, 5) << "requests, answers and the show all name the test identifier";
        if (cafebazaar) {
            EXPECT_EQ(network2->AppKey(), AdIds::kTestAppKey);
        }
    }
}

// ---- Hand-off to the main loop ----------------------------------------------------------------------

TEST_F(RewardedAds, AnswersRunOnTheMainLoopAtTheStartOfTheNextFrame) {
    Start(false);
    Frame();  // requests at game time 0, answered at 1.5
    while (engine->time.GameTime() < 1.45f) Frame();
    ASSERT_EQ(Count(Record(), "ad loaded first " + kRealUnit), 0);

    network1->Advance(1.5f);  // the worker answers now, and the component only hears of it later
    EXPECT_EQ(Count(Record(), "ad loaded first " + kRealUnit), 1);
    EXPECT_EQ(Count(Record(), "log HandleRewardedAdLoaded event received"), 0);
    EXPECT_EQ(MainThread::PendingCount(), 1u);
    engine->Frame(0.1f);
    EXPECT_EQ(Count(Record(), "log HandleRewardedAdLoaded event received"), 1);
    // (TearDown checks that every handler ran on this thread.)
}

TEST_F(RewardedAds, AnswersForAReloadedSceneAreDropped) {
    // A video's reward and close that arrive after the scene was reloaded.
    for (bool cafebazaar : {false, true}) {
        SCOPED_TRACE(cafebazaar ? "cafe bazaar" : "google play");
        Start(cafebazaar);
        RunFor(2.5f);
        Gm().WatchAdAndResume();
        RunFor(1.0f);
        engine->scene.RequestReload();
        Frame();  // the old Ads goes at the end of this frame
        size_t mark = Mark();
        RunFor(6.0f);
        Lines after = Since(mark);
        EXPECT_EQ(CountPrefix(after, "ad reward"), 1) << "the network did call back";
        EXPECT_EQ(CountPrefix(after, "ad closed"), 1);
        EXPECT_EQ(CountPrefix(after, "log HandleRewardedAdRewarded"), 0);
        EXPECT_EQ(CountPrefix(after, "log HandleRewardedAdClosed"), 0);
        EXPECT_EQ(CountPrefix(after, "log onCloseAd"), 0);
        EXPECT_EQ(Count(after, "event AD_REWARDED"), 0);
        EXPECT_EQ(Count(after, "log SSSSS/ TrackStartSession()"), 0);
    }
}

TEST_F(RewardedAds, AnInitialisationAndALoadAnsweredAfterAReloadDoNothing) {
    Start(false);
    Frame();  // the first scene requests an ad and waits for initialisation
    engine->scene.RequestReload();
    Frame();
    size_t mark = Mark();
    // The old scene's initialisation (0.5 s) would renew, its load (1.5 s) would log; neither reaches anyone.
    while (engine->time.GameTime() < 1.55f) Frame();
    Lines early = Since(mark);
    EXPECT_EQ(Count(early, "ad loaded first " + kRealUnit), 1);
    EXPECT_EQ(Count(early, "log HandleRewardedAdLoaded event received"), 0);
    RunFor(1.5f);
    Lines after = Since(mark);
    // The new scene waited for the old scene's load (the network was still loading it), then asked for its
    // own once; the old answer reached no one.
    EXPECT_EQ(Count(after, "ad load_requested first " + kRealUnit), 1);
    EXPECT_GE(IndexOf(after, "ad load_requested first " + kRealUnit),
              IndexOf(after, "ad loaded first " + kRealUnit));
    EXPECT_EQ(Count(after, "log HandleRewardedAdLoaded event received"), 1);
    EXPECT_TRUE(CurrentAds().IsAdLoaded());
}

// ---- Identifiers ------------------------------------------------------------------------------------

bool Digits(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= '0' && ch <= '9'; });
}
bool LowerHex(const std::string& s) {
    return std::all_of(s.begin(), s.end(),
                       [](unsigned char ch) { return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f'); });
}
bool LowerLetters(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char ch) { return ch >= 'a' && ch <= 'z'; });
}
// The first network's form: an 11-character prefix, 16 digits, "/", 10 digits.
bool AdUnitForm(const std::string& s, const std::string& prefix) {
    return s.size() == 38 && s.compare(0, 11, prefix) == 0 && Digits(s.substr(11, 16)) && s[27] == '/' &&
           Digits(s.substr(28));
}

TEST(AdsIdentifiers, HaveTheNetworksFormsAndTheTestSetDiffers) {
    const std::string prefix = std::string(AdIds::kTestAdUnitId).substr(0, 11);
    EXPECT_TRUE(AdUnitForm(AdIds::kTestAdUnitId, prefix));
    EXPECT_TRUE(AdUnitForm(AdIds::kRealAdUnitId, prefix)) << "same network, same prefix";
    for (const std::string zone : {AdIds::kTestZoneId, AdIds::kRealZoneId}) {
        EXPECT_EQ(zone.size(), 24u);
        EXPECT_TRUE(LowerHex(zone)) << zone;
    }
    for (const std::string key : {AdIds::kTestAppKey, AdIds::kRealAppKey}) {
        EXPECT_EQ(key.size(), 70u);
        EXPECT_TRUE(LowerLetters(key)) << key;
    }
    EXPECT_NE(std::string(AdIds::kTestAdUnitId), AdIds::kRealAdUnitId);
    EXPECT_NE(std::string(AdIds::kTestZoneId), AdIds::kRealZoneId);
    EXPECT_NE(std::string(AdIds::kTestAppKey), AdIds::kRealAppKey);

    Flavor::Configure(false, true);
    EXPECT_EQ(AdIds::AdUnitId(), AdIds::kTestAdUnitId);
    EXPECT_EQ(AdIds::ZoneId(), AdIds::kTestZoneId);
    EXPECT_EQ(AdIds::AppKey(), AdIds::kTestAppKey);
    Flavor::Configure(false, false);
    EXPECT_EQ(AdIds::AdUnitId(), AdIds::kRealAdUnitId);
}

}  // namespace
}  // namespace qvr
