// The session controller's start-up, per-frame step, chance and session tracking. Each test builds its
// own engine with recording fakes for the outside services and loads a small scene that holds a GameManager.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "session/GameManager.hpp"
#include "support/SessionFakes.hpp"

namespace qvr {

// Reaches the one private figure the tests need: the loss reads the session duration from it.
struct GameManagerTestAccess {
    // Private access needs a friend declaration, and that names this exact type. The struct
    // therefore stays in qvr itself: moved into the unnamed namespace below, it would be a
    // different type and this call would no longer compile.
    static float SessionDuration(const GameManager& gm) { return gm.GetSessionDuration(); }
};

namespace {

using namespace qvr::test;

// ---- Set-up and start -------------------------------------------------------------------------------

TEST_F(GameManagerCore, FirstStartReadsZeroHighScoreAndReportsItBeforeGameServicesSetUp) {
    MakeEngine();
    GameManager& gm = Load();
    EXPECT_EQ(gm.getHighScore(), 0);
    EXPECT_EQ(gm.getScore(), 0);
    EXPECT_EQ(gm.GetPlusRockets(), 1);
    EXPECT_EQ(gm.getCurrentActiveCircleRotatorIndex(), 0);
    EXPECT_FALSE(gm.IsTestApp());
    EXPECT_FALSE(gm.IsAnalyticsInitialized());
    // No Step has run yet, so everything this test checks, from the frame rate to the order of
    // outside calls, has to happen while the scene loads.
    EXPECT_EQ(engine->platform.TargetFrameRate(), 300);
    EXPECT_EQ(GameManager::Instance().Get(), &gm);

    // The stored score reaches the leaderboard first, then the readiness check, then the Android client.
    EXPECT_EQ(journal.All(),
              (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " 0", "a1.check",
                     "client.initialize", "client.debug_logging off", "client.activate"}));
    EXPECT_TRUE(HasLog("SSSSS/ leaderboard highScore(0) update: True"));
}

TEST_F(GameManagerCore, StoredHighScoreIsReadAndReported) {
    MakeEngine();
    // The value has to be stored between MakeEngine and Load: the high score is read during Load,
    // so a later write would not show in getHighScore.
    engine->Store().SetInt("high_score", 4321);
    GameManager& gm = Load();
    EXPECT_EQ(gm.getHighScore(), 4321);
    EXPECT_EQ(journal.With("social.score"),
              (Lines{"social.score " + GameServiceIds::leaderboard_top_scores + " 4321"}));
}

TEST_F(GameManagerCore, GameServicesClientIsSetUpOnAndroidOnlyButSignsInEverywhere) {
    struct Case {
        RuntimePlatform platform;
        bool debug;
        Lines setUp;
    };
    // The debug flag only switches the client's debug_logging line between on and off. The
    // platform decides whether there is any set-up at all, so the last two rows expect an empty
    // list.
    const Case cases[] = {
        {RuntimePlatform::Android,
         false,
         {"client.initialize", "client.debug_logging off", "client.activate"}},
        {RuntimePlatform::Android, true, {"client.initialize", "client.debug_logging on", "client.activate"}},
        {RuntimePlatform::IPhone, false, {}},
        {RuntimePlatform::Other, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Platform::Name(c.platform)) + (c.debug ? " debug" : ""));
        MakeEngine(c.platform, c.debug);
        client.signInResult = SignInStatus::Canceled;
        Load();
        // Gathered before the first Step, because the sign-in line also starts with "client." and
        // would otherwise end up in the set-up list.
        Lines setUp;
        for (auto& l : journal.With("client.")) setUp.push_back(l);
        EXPECT_EQ(setUp, c.setUp);

        Step();
        EXPECT_EQ(journal.With("client.sign_in"), (Lines{"client.sign_in prompt_always"}));
        // Whatever the status, the sign-in only writes its line.
        EXPECT_TRUE(HasLog("SSSSS/ google sign-in error: Canceled"));
        Step();
        EXPECT_EQ(journal.With("client.sign_in").size(), 1u) << "sign-in happens once, in the start step";
    }
}

TEST_F(GameManagerCore, StartStepLogsSceneStartAndTakesStartSpeedOnlyWhenSceneLeftItZero) {
    struct Case {
        int32_t configured;
        bool remoteHasValue;
        int32_t expected;
    };
    // Only an exact zero counts as unset. With 150 fetched, 0 becomes 150 while 77 stays 77, and
    // the -30 row shows that a negative speed is also kept rather than replaced by the default
    // 120.
    const Case cases[] = {
        {0, false, 120},  // nothing fetched: the default start speed
        {0, true, 150},   // the fetched start speed
        {77, true, 77},   // a configured speed stays
        {-30, false, -30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("configured " + std::to_string(c.configured));
        MakeEngine();
        // Emptied first so that the rows with nothing fetched really find no StartSpeed. A value
        // already in the fake would turn the expected 120 into something else.
        remote.values.clear();
        if (c.remoteHasValue) remote.values["StartSpeed"] = 150;
        GameManager& gm = Load(c.configured);
        EXPECT_EQ(gm.CurrentRotatorSpeed, c.configured)
            << "the speed is taken in the start step, not at creation";
        Step();
        EXPECT_EQ(gm.CurrentRotatorSpeed, c.expected);
        EXPECT_EQ(journal.With("a2.event"), (Lines{"a2.event ON_SCENE_START"}));
        Step();
        EXPECT_EQ(journal.With("a2.event").size(), 1u) << "ON_SCENE_START is sent once per scene start";
    }
}

TEST_F(GameManagerCore, EscapeQuitsOnAndroidOnly) {
    struct Case {
        RuntimePlatform platform;
        bool escape;
        bool quits;
    };
    const Case cases[] = {
        {RuntimePlatform::Android, true, true},
        {RuntimePlatform::Android, false, false},
        {RuntimePlatform::IPhone, true, false},
        {RuntimePlatform::Other, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(Platform::Name(c.platform)) + (c.escape ? " escape" : " no key"));
        MakeEngine(c.platform);
        int quits = 0;
        engine->platform.onQuit = [&] { ++quits; };
        Load();
        // A frame without input comes first, so that a quit counted later can only come from the
        // frame that carries the keys.
        Step();
        EXPECT_EQ(quits, 0);
        InputFrame in;
        in.escape = c.escape;
        in.space = true;  // the other key never quits
        Step(1.0f / 60.0f, in);
        EXPECT_EQ(engine->platform.QuitRequested(), c.quits);
        // The counter adds to the flag above that the quit callback ran exactly once, and that it
        // did not run at all where no quit is due.
        EXPECT_EQ(quits, c.quits ? 1 : 0);
    }
}

TEST_F(GameManagerCore, TestBuildStillReadsHighScoreAndChecksReadinessButSendsNoEvents) {
    struct Case {
        bool showTestAd;
        bool debug;
    };
    // Either flag alone makes a test build, and both together do too. The row with both off is the
    // normal build that the other tests cover.
    const Case cases[] = {{true, false}, {false, true}, {true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("showTestAd ") + (c.showTestAd ? "on" : "off") + ", debug " +
                     (c.debug ? "on" : "off"));
        Flavor::Configure(false, c.showTestAd);
        MakeEngine(RuntimePlatform::Android, c.debug);
        engine->Store().SetInt("high_score", 42);
        GameManager& gm = Load();
        EXPECT_TRUE(gm.IsTestApp());
        EXPECT_EQ(gm.getHighScore(), 42);
        EXPECT_TRUE(journal.Has("a1.check"));
        EXPECT_TRUE(journal.With("social.score").empty()) << "test builds report no score";

        // Readiness is completed with success on purpose. With the flag true, the missing a1
        // events below can only be due to the test build, not to a back-end that is still waiting.
        first.Complete(DependencyStatus::Available);
        EXPECT_TRUE(gm.IsAnalyticsInitialized());
        // The first of these frames is the start step, which in a normal build sends
        // ON_SCENE_START. The two direct LogEvent calls then cover events with and without a
        // parameter map.
        for (int i = 0; i < 3; ++i) Step();
        AnalyticsManager::LogEvent("AD_REWARDED");
        AnalyticsManager::LogEvent("TEN_SCORE", ParameterMap{});
        EXPECT_TRUE(journal.With("a1.event").empty());
        EXPECT_TRUE(journal.With("a2.event").empty());
        // The store report bypasses the test gate.
        EXPECT_TRUE(journal.Has("a1.property store=GooglePlay"));
        EXPECT_TRUE(journal.Has("a2.birth_year 2002"));
    }
}

// ---- Readiness and the store report -----------------------------------------------------------------

TEST_F(GameManagerCore, ReadinessSuccessSetsFlagAndReportsStoreForFlavourAndPlatform) {
    struct Case {
        bool cafebazaar;
        RuntimePlatform platform;
        const char* store;
        int code;
    };
    // The cafebazaar flavour wins over the platform: it gives CafeBazaar and 2000 on Android and
    // iPhone alike. Without it only the iPhone differs, and Other is reported like Android. The
    // code is what the second back-end receives as its birth year.
    const Case cases[] = {
        {false, RuntimePlatform::Android, "GooglePlay", 2002},
        {false, RuntimePlatform::IPhone, "AppStore", 2001},
        {false, RuntimePlatform::Other, "GooglePlay", 2002},
        {true, RuntimePlatform::Android, "CafeBazaar", 2000},
        {true, RuntimePlatform::IPhone, "CafeBazaar", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.store) + " on " + Platform::Name(c.platform));
        Flavor::Configure(c.cafebazaar, false);
        MakeEngine(c.platform);
        GameManager& gm = Load();
        EXPECT_FALSE(gm.IsAnalyticsInitialized()) << "not ready until the check completes";
        // Drops the lines written during Load, so the exact comparison below lists only what
        // completing the check causes, in order.
        journal.Clear();

        first.Complete(DependencyStatus::Available);
        EXPECT_TRUE(gm.IsAnalyticsInitialized());
        EXPECT_EQ(journal.All(), (Lines{"a1.default_app", std::string("a1.property store=") + c.store,
                                        "a2.birth_year " + std::to_string(c.code)}));
        EXPECT_TRUE(HasLog(std::string("LogStoreFlavor ") + c.store));

        // Ready before the start step: the scene-start event reaches both back-ends, the first one first.
        Step();
        // With matches the start of a line, so "a" collects both back-ends in their common order
        // and leaves out the sign-in line that the same step writes.
        EXPECT_EQ(journal.With("a"), (Lines{"a1.default_app", std::string("a1.property store=") + c.store,
                                            "a2.birth_year " + std::to_string(c.code),
                                            "a1.event ON_SCENE_START", "a2.event ON_SCENE_START"}));
    }
}

TEST_F(GameManagerCore, ReadinessFailureLeavesFlagFalseLogsErrorAndSendsToSecondBackendOnly) {
    for (DependencyStatus status :
         {DependencyStatus::UnavailableMissing, DependencyStatus::UnavailableOther}) {
        SCOPED_TRACE(DependencyStatusName(status));
        MakeEngine();
        GameManager& gm = Load();
        first.Complete(status);
        EXPECT_FALSE(gm.IsAnalyticsInitialized());

        // Exactly one error line is allowed, and it must name both the dependencies and the
        // status, so the log alone tells which failure occurred.
        int errors = 0;
        for (auto& l : Logs()) {
            if (l.level != LogLevel::Error) continue;
            ++errors;
            EXPECT_NE(l.text.find("dependencies"), std::string::npos) << l.text;
            EXPECT_NE(l.text.find(DependencyStatusName(status)), std::string::npos) << l.text;
        }
        EXPECT_EQ(errors, 1);
        // Searching backwards from position 0 can only match at the very start, so this asks
        // whether any line begins with LogStoreFlavor. After a failed check the store must not be
        // reported.
        for (auto& l : Logs()) EXPECT_EQ(l.text.rfind("LogStoreFlavor", 0), std::string::npos) << l.text;

        Step();
        AnalyticsManager::LogEvent("ON__COLLISION", "GAINED_SCORE", int32_t{5});
        EXPECT_TRUE(journal.With("a1.property").empty());
        EXPECT_TRUE(journal.With("a2.birth_year").empty());
        EXPECT_TRUE(journal.With("a1.event").empty());
        EXPECT_EQ(journal.With("a2.event"),
                  (Lines{"a2.event ON_SCENE_START", "a2.event ON__COLLISION {GAINED_SCORE=i32:5}"}));
        EXPECT_FALSE(journal.Has("a1.default_app"));
    }
}

TEST_F(GameManagerCore, EventsBeforeReadinessAreNeverReplayedToFirstBackend) {
    MakeEngine();
    GameManager& gm = Load();
    Step();  // ON_SCENE_START while the check is still running
    first.Complete(DependencyStatus::Available);
    ASSERT_TRUE(gm.IsAnalyticsInitialized());
    // Extra frames give any delayed resend time to show up. The first back-end must still end with
    // AD_REWARDED alone, while the second holds both events.
    for (int i = 0; i < 5; ++i) Step();
    AnalyticsManager::LogEvent("AD_REWARDED");
    EXPECT_EQ(journal.With("a1.event"), (Lines{"a1.event AD_REWARDED"}));
    EXPECT_EQ(journal.With("a2.event"), (Lines{"a2.event ON_SCENE_START", "a2.event AD_REWARDED"}));
}

// ---- Callback lists ---------------------------------------------------------------------------------

struct Listener {
    // Not owned: it points at a vector local to the test, which has to outlive every Raise that
    // can reach this listener.
    std::vector<int>* calls;
    int id;
    void Hit() { calls->push_back(id); }
    // The negated id tells this method from Hit in the recorded calls, so one vector shows which
    // object and which method ran, and in what order.
    void Other() { calls->push_back(-id); }
};

TEST_F(GameManagerCore, CallbackListRemoveOfUnknownOrTwiceDoesNothing) {
    using ListPtr = CallbackList<> GameManager::*;
    // Pointers to members let the same checks run on both public lists of one live GameManager.
    const std::pair<const char*, ListPtr> lists[] = {{"OnGameOver", &GameManager::OnGameOver},
                                                     {"OnEventHappened", &GameManager::OnEventHappened}};
    MakeEngine();
    GameManager& gm = Load();
    for (auto [name, member] : lists) {
        SCOPED_TRACE(name);
        CallbackList<>& list = gm.*member;
        std::vector<int> calls;
        Listener a{&calls, 1}, b{&calls, 2};

        list.Raise();    // an empty list does nothing
        list.Remove(0);  // no registration has token 0
        EXPECT_EQ(list.Count(), 0u);

        CallbackToken aHit = list.Add(&a, &Listener::Hit);
        CallbackToken bHit = list.Add(&b, &Listener::Hit);
        // Tokens must be distinct across lists. If each list counted its own from the same start,
        // this list's first token could equal aHit, and the foreign Remove below would drop a live
        // registration and break the count of 2.
        CallbackList<> other;
        other.Remove(aHit);                            // another list's token names nothing there
        list.Remove(other.Add(&b, &Listener::Other));  // ... and a token of that list nothing here
        EXPECT_EQ(list.Count(), 2u);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{1, 2}));

        calls.clear();
        list.Remove(aHit);
        list.Remove(aHit);  // twice
        EXPECT_EQ(list.Count(), 1u);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{2}));

        // Equal registrations are told apart by their tokens; the rest keep their order.
        list.Remove(bHit);
        calls.clear();
        // This local token hides the fixture's member of the same name, on which other tests call
        // Complete.
        CallbackToken first = list.Add(&a, &Listener::Hit);
        list.Add(&b, &Listener::Hit);
        list.Add(&a, &Listener::Hit);
        list.Add(&b, &Listener::Other);
        // The list held a.Hit, b.Hit, a.Hit, b.Other. Taking out the first by token leaves 2, 1,
        // -2. Matching by object and method instead could drop the third entry, or both equal
        // ones.
        list.Remove(first);
        list.Raise();
        EXPECT_EQ(calls, (std::vector<int>{2, 1, -2}));
        // The listeners and the vector die at the end of this pass while the GameManager lives on,
        // so registrations left behind would point at dead objects if the list were raised later.
        list.Clear();
    }
}

// ---- chance -----------------------------------------------------------------------------------------

TEST_F(GameManagerCore, ChanceIsTrueForPercentPlusOneOutOfHundred) {
    MakeEngine();
    // A fixed seed makes every run draw the same numbers, so the hit counts do not vary between
    // runs. The generator is shared by pointer so that copies of the lambda continue one sequence
    // instead of restarting it.
    auto seeds = std::make_shared<Random>(2024);
    int seedCalls = 0;
    engine->generatorSeedSource = [seeds, &seedCalls] {
        ++seedCalls;
        return (static_cast<uint64_t>(seeds->NextU32()) << 32) | seeds->NextU32();
    };
    GameManager& gm = Load();
    // A copy taken before any draw. At the end both must give the same next number, which fails if
    // chance has advanced the engine's own generator.
    Random untouched = engine->random;  // the shared generator must not be drawn from

    constexpr int kDraws = 20000;
    struct Case {
        int32_t percent;
        int minTrue, maxTrue;  // expected (percent + 1) / 100 of the draws, with about five sigma each side
    };
    // For 25 the rate is 26/100: 5200 hits expected in 20000, sigma about 62, hence 310 either
    // way. For 0 and 98 sigma is about 14, hence 70. From 99 up the result is certain, and the
    // largest int32 checks that adding one does not overflow into a false result.
    const Case cases[] = {
        {std::numeric_limits<int32_t>::min(), 0, 0},
        {-1, 0, 0},
        {0, 130, 270},
        {25, 5200 - 310, 5200 + 310},
        {98, 19800 - 70, 19800 + 70},
        {99, kDraws, kDraws},
        {100, kDraws, kDraws},
        {std::numeric_limits<int32_t>::max(), kDraws, kDraws},
    };
    for (const auto& c : cases) {
        int hits = 0;
        for (int i = 0; i < kDraws; ++i) hits += gm.chance(c.percent) ? 1 : 0;
        EXPECT_GE(hits, c.minTrue) << "percent " << c.percent;
        EXPECT_LE(hits, c.maxTrue) << "percent " << c.percent;
    }
    // A generator of its own for every call.
    EXPECT_EQ(seedCalls, kDraws * static_cast<int>(std::size(cases)));
    EXPECT_EQ(engine->random.NextU32(), untouched.NextU32());
}

// ---- Session tracking -------------------------------------------------------------------------------

TEST_F(GameManagerSessionTracking, FrameRateSampleIsTruncatedReciprocalOfFrameTime) {
    struct Case {
        float dt;
        int64_t sample;
    };
    // 1/60 s as a float is a hair above 1/60, so its rate truncates to 59.
    const Case cases[] = {{0.016f, 62}, {0.020f, 50}, {0.25f, 4}, {1.0f / 60.0f, 59}};
    for (const auto& c : cases) {
        SCOPED_TRACE("dt " + Num(c.dt));
        MakeEngine();
        GameManager& gm = Load();
        Step(c.dt);  // the first sample comes with the start step
        EXPECT_EQ(gm.SessionFpsCount(), 1);
        EXPECT_EQ(gm.SessionFpsSum(), c.sample);
        // Brings the clock to about 5.5 s in frames of the same length, so each further sample has
        // the same value and the sum must be that value times the count.
        StepFor(5.5f - c.dt, c.dt);
        // One sample per second of play: at 0 s plus one per elapsed second.
        EXPECT_GE(gm.SessionFpsCount(), 5);
        EXPECT_LE(gm.SessionFpsCount(), 6);
        EXPECT_EQ(gm.SessionFpsSum(), c.sample * gm.SessionFpsCount());
    }
}

TEST_F(GameManagerSessionTracking, PauseFromTenNineToThirteenTwoCountsThreeSeconds) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    gm.TrackStartSession();
    AdvanceTo(10.9f);
    gm.TrackPauseSession();
    // The start is cut to whole seconds before subtracting: 13.2 - 10 = 3.2 gives 3 below, whereas
    // 13.2 - 10.9 = 2.3 would give 2.
    EXPECT_EQ(gm.SessionPauseStart(), 10);
    EXPECT_TRUE(gm.IsSessionPaused());
    EXPECT_TRUE(HasLog("SSSSS/ TrackPauseSession()"));

    AdvanceTo(13.2f);
    gm.TrackResumeSession();
    EXPECT_EQ(gm.SessionPauseStart(), 0);
    EXPECT_FALSE(gm.IsSessionPaused());
    EXPECT_EQ(gm.SessionPauseSum(), 3);
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 3, totalPauseDuration: 3)"));
}

// An hour into a session the clock still counts a 5 s pause as 5 (a float sum of frame times had drifted
// under the whole second by then and logged 4), and the session's duration is still right.
TEST_F(GameManagerSessionTracking, FiveSecondPauseAfterAnHourCountsFive) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    gm.TrackStartSession();
    // An hour of 60 fps frames on the clock alone (the scene has nothing to do meanwhile).
    for (int i = 1; i < 3600 * 60; ++i) engine->time.Advance(1.0f / 60.0f);
    // The frame stepped before the loop completes the 216000. A float 1/60 is slightly too large,
    // so the clock ends just above 3600 and the truncated pause start is 3600, not 3599.
    ASSERT_NEAR(engine->time.GameSeconds(), 3600.0, 1e-3);
    gm.TrackPauseSession();
    EXPECT_EQ(gm.SessionPauseStart(), 3600);
    for (int i = 0; i < 5 * 60; ++i) Step();
    gm.TrackResumeSession();
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 5, totalPauseDuration: 5)"));
    for (int i = 0; i < 10 * 60; ++i) Step();
    // The session started within the first second, so its start counts as 0. 3600 + 5 + 10 seconds
    // have passed, less the 5 paused.
    EXPECT_NEAR(GameManagerTestAccess::SessionDuration(gm), 3615.0f - 5, 0.01f);
}

TEST_F(GameManagerSessionTracking, SessionCountsFromWholeSecondsAndSubtractsEveryPause) {
    MakeEngine();
    GameManager& gm = Load();
    Step();
    AdvanceTo(5.7f);
    gm.TrackStartSession();
    EXPECT_EQ(gm.SessionStart(), 5);
    EXPECT_TRUE(HasLog("SSSSS/ TrackStartSession()"));

    AdvanceTo(6.5f);
    gm.TrackPauseSession();  // counts from 6
    AdvanceTo(9.9f);
    gm.TrackResumeSession();  // 3.9 -> 3
    AdvanceTo(10.2f);
    gm.TrackPauseSession();  // from 10
    AdvanceTo(14.6f);
    gm.TrackResumeSession();  // 4.6 -> 4
    // The pauses really lasted 3.4 s and 4.4 s. Each is measured from a whole second and truncated
    // on its own before being added, so the sum is 3 + 4 = 7.
    EXPECT_EQ(gm.SessionPauseSum(), 7);
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 3, totalPauseDuration: 3)"));
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 4, totalPauseDuration: 7)"));

    AdvanceTo(20.0f);
    // The current time keeps its fraction; only the start and the pauses are whole seconds. Here
    // 20 - 5 - 7 = 8.
    EXPECT_NEAR(GameManagerTestAccess::SessionDuration(gm), 20.0f - 5 - 7, 1e-3f);
}

TEST_F(GameManagerSessionTracking, NoSamplesWhilePausedAndStartSessionDiscardsEarlierOnes) {
    MakeEngine();
    GameManager& gm = Load();
    StepFor(3.04f, 0.016f);
    int32_t before = gm.SessionFpsCount();
    ASSERT_GE(before, 3);
    // Frames of 0.016 s give 1 / 0.016 = 62.5, cut to 62 per sample. The later frames use other
    // lengths so that a sample taken at the wrong time would change the sum.
    EXPECT_EQ(gm.SessionFpsSum(), 62 * before);

    gm.TrackPauseSession();
    StepFor(6.0f, 0.05f);  // would sample 20 each second if it sampled
    EXPECT_EQ(gm.SessionFpsCount(), before);
    gm.TrackResumeSession();
    Step(0.02f);
    EXPECT_EQ(gm.SessionFpsCount(), before + 1) << "sampling picks up on the first frame after the pause";
    EXPECT_EQ(gm.SessionFpsSum(), 62 * before + 50);

    // Set to a non-zero value so that the check for 0 after the start proves a reset.
    gm.sessionAverageFPS = 33;
    gm.TrackStartSession();
    EXPECT_EQ(gm.SessionFpsCount(), 0);
    EXPECT_EQ(gm.SessionFpsSum(), 0);
    EXPECT_EQ(gm.sessionAverageFPS, 0);
    EXPECT_EQ(gm.SessionPauseSum(), 0);
    EXPECT_EQ(gm.SessionPauseStart(), 0);
    // The clock stands at about 3.04 + 6.0 + 0.02 = 9.06 s, which truncates to 9. Time spent
    // paused still moves this clock.
    EXPECT_EQ(gm.SessionStart(), 9);

    // A start during a pause (a continue from a loss made while paused) ends the pause: sampling goes on,
    // and a resume after it has no pause to count, rather than the whole clock since 0.
    AdvanceTo(10.0f, 0.02f);
    gm.TrackPauseSession();
    gm.TrackStartSession();
    EXPECT_FALSE(gm.IsSessionPaused());
    AdvanceTo(12.5f, 0.02f);
    // About 2.5 s have passed since the restart, enough for two samples. If the pause had survived
    // the start, the count would still be 0.
    EXPECT_GE(gm.SessionFpsCount(), 2);
    gm.TrackResumeSession();
    EXPECT_TRUE(HasLog("SSSSS/ TrackResumeSession(duration: 0, totalPauseDuration: 0)"));
    EXPECT_EQ(gm.SessionPauseSum(), 0);
}

}  // namespace
}  // namespace qvr
