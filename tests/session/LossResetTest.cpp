// Losing a run, continuing it after a video and resetting the game, on the real scene: the plus rocket,
// the offer rule, what a continue restores, the loss report and what a reset keeps and starts afresh.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/services/LocalAds.hpp"
#include "session/FlowFixture.hpp"

namespace qvr {
namespace {

using test::FlowOptions;
using test::ojson;
using Strings = std::vector<std::string>;

using Loss = test::FlowFixture;
using Continue = test::FlowFixture;
using Reset = test::FlowFixture;

// Drives the real scene frame by frame through losing, continuing and resetting, and checks game
// state, menu, sound, logs and events after the steps. The three suite names are aliases of one
// fixture, so the tests share its helpers and differ only in what they are listed under. A test
// sets up a run, calls MarkTrace to leave the setup out of the logs, events and ad calls it reads
// later, then reports a loss or presses a button and steps until the effect shows. A loss is final
// only when the plus rocket is gone, so tests that need a real one spend it first.
int CountOf(const Strings& list, const std::string& what) {
    int n = 0;
    for (auto& s : list) n += s == what ? 1 : 0;
    return n;
}

// ---- Loss -------------------------------------------------------------------------------------------

TEST_F(Loss, PlusRocketTakesTheLossAndRefillsTheActivePlanet) {
    // Zero landings covers the planet the run starts on, two covers a planet reached in play; the
    // plus rocket must act the same on both.
    for (int32_t landings : {0, 2}) {
        SCOPED_TRACE("landings before the loss: " + std::to_string(landings));
        Start();
        for (int i = 0; i < landings; ++i) Land(1);
        ASSERT_EQ(Gm().GetPlusRockets(), 1);
        ASSERT_TRUE(Gm().plusRocketText->ActiveSelf());
        int32_t active = Active();
        // A Ref turns false once its object is destroyed, so it can show after the wait that this
        // very rocket is gone, not just that some rocket is there.
        Ref<Rocket> old = RefTo(WaitingRocket());
        ASSERT_TRUE(old);
        // Counts are compared with this starting value, because the last trigger's name alone
        // could be left over from an earlier one.
        int triggers = Gm().plusRocketAnimator->TriggerCount();
        MarkTrace();

        Gm().OnLoose();
        EXPECT_EQ(Gm().GetPlusRockets(), 0);
        EXPECT_EQ(Gm().plusRocketAnimator->LastTrigger(), "Lost");
        EXPECT_EQ(Gm().plusRocketAnimator->TriggerCount(), triggers + 1);
        EXPECT_FALSE(Gm().plusRocketText->ActiveSelf());
        EXPECT_FALSE(Gm().IsLoosed());
        EXPECT_EQ(Gm().LooseCount(), 0);
        // The comma and space after the number keep planet 1 from also matching planet 10 or 12.
        EXPECT_EQ(LogsStartingWith("RefillRocket()" + std::to_string(active) + ", ").size(), 1u);

        // The replacement is not immediate. The wait also gives a wrongly started game over time
        // to show itself before the checks for its absence.
        StepSeconds(1.5f);
        EXPECT_FALSE(old) << "the lost rocket is replaced";
        ASSERT_NE(WaitingRocket(), nullptr) << "a new rocket waits on the active planet";
        EXPECT_EQ(Active(), active);
        EXPECT_TRUE(Events("LOOSE").empty());
        EXPECT_TRUE(LogsStartingWith("SSSSS/ LOOSE(").empty());
        EXPECT_FALSE(GetMenu().IsShowing()) << "no game over";
        EXPECT_TRUE(SoundOf(SoundName::Theme).source->IsPlaying()) << "the theme plays on";
        EXPECT_FALSE(SoundOf(SoundName::Loose).source->IsPlaying());
    }
}

TEST_F(Loss, SecondReportInTheSameFrameIsIgnored) {
    Start();
    // Without this the first report below would go to the plus rocket and only the second would
    // count as a loss.
    SpendPlusRocket();
    int gameOvers = 0;
    Gm().OnGameOver.Add([&] { ++gameOvers; });
    MarkTrace();

    // No Step lies between the two calls, so both reports fall in one frame, and only the loosed
    // state set by the first can stop the second.
    Gm().OnLoose();
    Gm().OnLoose();
    EXPECT_EQ(Gm().LooseCount(), 1);
    EXPECT_EQ(gameOvers, 1);
    EXPECT_EQ(Events("LOOSE").size(), 1u);
    EXPECT_EQ(LogsStartingWith("SSSSS/ LOOSE(").size(), 1u);
    EXPECT_TRUE(Gm().IsLoosed());
    EXPECT_FALSE(SoundOf(SoundName::Theme).source->IsPlaying());
    EXPECT_TRUE(SoundOf(SoundName::Loose).source->IsPlaying());

    ASSERT_GE(StepUntil([&] { return GameOverShown(); }, 240), 0);
    Gm().OnLoose();  // while the panel shows, too
    Step();
    EXPECT_EQ(Gm().LooseCount(), 1);
    EXPECT_EQ(Events("LOOSE").size(), 1u);
    EXPECT_EQ(gameOvers, 1);
}

TEST_F(Loss, OfferComesAfterALandingWithAnAdLoadedOrAlwaysInADebugBuild) {
    struct Case {
        const char* name;
        bool debug;
        bool landed;
        AdFill fill;
        bool offer;
        bool newAdRequested;  // the game-over step asks for a new video when none is loaded
    };
    const Case cases[] = {
        {"release, after a landing, ad loaded", false, true, AdFill::Always, true, false},
        {"release, after a landing, no ad", false, true, AdFill::Never, false, true},
        {"release, on the first planet, ad loaded", false, false, AdFill::Always, false, false},
        {"release, on the first planet, no ad", false, false, AdFill::Never, false, true},
        {"debug, on the first planet, no ad", true, false, AdFill::Never, true, true},
        {"debug, after a landing, ad loaded", true, true, AdFill::Always, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.debugBuild = c.debug;
        options.adFill = c.fill;
        Start(options);
        StepSeconds(kAdReadySeconds);
        if (c.landed) Land(1);
        SpendPlusRocket();
        MarkTrace();
        LoseRun();

        Menu& menu = GetMenu();
        EXPECT_EQ(OfferShown(), c.offer);
        EXPECT_EQ(menu.whatAdButton->Visible(), c.offer);
        EXPECT_EQ(menu.gameOverPlayAgainBtn->Visible(), !c.offer);
        EXPECT_FALSE(menu.gameShowingScore->Visible()) << "the panel shows the score: the HUD's hides";
        EXPECT_FALSE(menu.pauseBtn->Visible());
        EXPECT_EQ(CountOf(AdCalls(), "load_requested"), c.newAdRequested ? 1 : 0);
    }
}

TEST_F(Loss, DebugBuildContinueFromTheFirstPlanetResetsToHomeAfterTheWaitAndTheTransition) {
    FlowOptions options;
    // Only a debug build can get here, since a release build makes no offer on the first planet.
    options.debugBuild = true;
    Start(options);
    LoseRun();
    ASSERT_TRUE(OfferShown());
    int loads = E().scene.LoadCount();
    MarkTrace();

    Click("whatAdButton");
    float pressedAt = Now();
    EXPECT_TRUE(AdCalls().empty()) << "a debug build shows no video";
    ASSERT_TRUE(StepUntilReloaded());
    EXPECT_EQ(E().scene.LoadCount(), loads + 1);
    // 0.5 s of the continue's wait, then the 0.3 s cover before the reload.
    float waited = Now() - pressedAt;
    EXPECT_GE(waited, 0.8f - 1e-4f);
    // The wait and the cover can each overrun by up to a frame, hence two frames of slack: at 60
    // frames a second the limit is about 0.833 s. The 1e-4 absorbs float rounding.
    EXPECT_LE(waited, 0.8f + 2 * kDt + 1e-4f);

    Step();
    EXPECT_TRUE(GetMenu().IsShowing());
    EXPECT_TRUE(GetMenu().IsInHomeState());
    EXPECT_EQ(Gm().LooseCount(), 0);
    EXPECT_FALSE(Gm().IsLoosed());
}

TEST_F(Loss, ReportLineAndEventCarryTheRunAndSessionFigures) {
    Start();
    // Land(3) scores 10 and Land(1) scores 1, which makes the 11 expected in the report.
    Land(3);
    Land(1);
    // A pause of its own, so that the duration leaves it out.
    Click("pauseBtn");
    StepSeconds(2.2f);
    Click("tapToPlayBtn");
    StepSeconds(2.5f);
    SpendPlusRocket();
    // Guards the duration check below, which would prove nothing if the pause had not been
    // recorded.
    ASSERT_GT(Gm().SessionPauseSum(), 0);
    MarkTrace();

    Gm().OnLoose();
    float duration =
        Now() - static_cast<float>(Gm().SessionStart()) - static_cast<float>(Gm().SessionPauseSum());
    // The fraction is dropped only after both subtractions. With a start of 0, a pause sum of 2
    // and a loss at 9.7 s, 7.7 gives 7.
    auto seconds = static_cast<int32_t>(duration);
    int32_t count = Gm().SessionFpsCount();
    // Also keeps the division on the next line from dividing by zero.
    ASSERT_GT(count, 2);
    int64_t average = Gm().SessionFpsSum() / count;
    EXPECT_EQ(average, 59) << "every sample of a 1/60 s frame truncates 59.99... to 59";
    EXPECT_EQ(Gm().sessionAverageFPS, average);
    EXPECT_LT(seconds, static_cast<int32_t>(Now()) - Gm().SessionStart()) << "the pause is not counted";

    // Comparing with a list of one checks the exact text and that there is a single such line.
    EXPECT_EQ(LogsStartingWith("SSSSS/ LOOSE("),
              Strings{"SSSSS/ LOOSE(score: 11, looseCount: 1, sessionDuration: " + std::to_string(seconds) +
                      ", avgFPS: 59, fpsCount: " + std::to_string(count) + ")"});
    const ojson expected =
        ojson::parse("{\"SCORE\":11,\"LOOSE_COUNT\":1,\"SESSION_DURATION\":" + std::to_string(seconds) +
                     ",\"SESSION_AVERAGE_FPS\":59}");
    for (int backend : {1, 2}) {
        SCOPED_TRACE("back-end " + std::to_string(backend));
        auto events = Events("LOOSE", backend);
        ASSERT_EQ(events.size(), 1u);
        // The keys are compared as a list, so their order counts as well as their names.
        EXPECT_EQ(Keys(events[0]["params"]),
                  (Strings{"SCORE", "LOOSE_COUNT", "SESSION_DURATION", "SESSION_AVERAGE_FPS"}));
        EXPECT_EQ(events[0]["params"], expected);
    }
}

// ---- Continue ---------------------------------------------------------------------------------------

TEST_F(Continue, RunGoesOnFromWhereItWasAndTheNextLossHasNoOffer) {
    Start();
    StepSeconds(kAdReadySeconds);
    Land(3);
    Land(3);
    SpendPlusRocket();
    StepSeconds(0.5f);
    const Vec3 cameraAt = CameraPos();
    const float cameraSize = CameraSize();
    const int32_t active = Active(), score = Gm().getScore(), tens = Gm().GetTenScoreInRow(),
                  speed = Gm().CurrentRotatorSpeed;
    ASSERT_EQ(score, 20);
    ASSERT_EQ(tens, 2);
    const int32_t runStart = Gm().SessionStart();
    Ref<Rocket> old = RefTo(WaitingRocket());

    Gm().OnLoose();
    ASSERT_GE(StepUntil([&] { return OfferShown(); }, 240), 0);
    AwaitChoices();
    EXPECT_NE(CameraSize(), cameraSize) << "the camera zoomed out";
    MarkTrace();
    Click("whatAdButton");
    EXPECT_EQ(Events("MENU_WATCH_AD_TO_CONTINUE").size(), 1u);
    EXPECT_EQ(CountOf(AdCalls(), "show"), 1);
    ASSERT_GE(StepUntil([&] { return !Events("AD_REWARDED").empty(); }, 600), 0);
    const float rewardedAt = Now();
    EXPECT_EQ(Gm().SessionStart(), static_cast<int32_t>(rewardedAt)) << "the reward starts a new session";
    ASSERT_GE(StepUntil([&] { return !GetMenu().IsShowing(); }, 120), 0);
    StepSeconds(0.5f);  // the camera's glide back

    EXPECT_EQ(CameraPos(), cameraAt);
    EXPECT_EQ(CameraSize(), cameraSize);
    EXPECT_EQ(Active(), active);
    EXPECT_FALSE(old);
    EXPECT_NE(WaitingRocket(), nullptr) << "the same planet has a new rocket";
    EXPECT_EQ(Gm().getScore(), score);
    EXPECT_EQ(Gm().GetTenScoreInRow(), tens);
    EXPECT_EQ(Gm().CurrentRotatorSpeed, speed);
    EXPECT_FALSE(Gm().IsLoosed());
    EXPECT_EQ(Gm().LooseCount(), 1);
    EXPECT_TRUE(GetMenu().pauseBtn->Visible());
    EXPECT_TRUE(GetMenu().gameShowingScore->Visible());

    // The second real loss: counted from the reward, and no second offer.
    StepSeconds(3.3f);
    MarkTrace();
    Gm().OnLoose();
    auto losses = Events("LOOSE");
    ASSERT_EQ(losses.size(), 1u);
    EXPECT_EQ(losses[0]["params"]["LOOSE_COUNT"], 2);
    EXPECT_EQ(losses[0]["params"]["SESSION_DURATION"],
              static_cast<int32_t>(Now() - static_cast<float>(static_cast<int32_t>(rewardedAt))));
    EXPECT_LT(losses[0]["params"]["SESSION_DURATION"].get<int>(), static_cast<int32_t>(Now()) - runStart - 5)
        << "not counted from the start of the run";
    ASSERT_GE(StepUntil([&] { return GameOverShown(); }, 240), 0);
    EXPECT_FALSE(OfferShown());
    EXPECT_TRUE(GetMenu().gameOverPlayAgainBtn->Visible());
}

// Without threads (the browser page) the ad networks answer inside the host's frame: the same answers at
// the same frames, so the same run and trace.
TEST_F(Continue, WithoutThreadsTheVideoAnswersAtTheSameFrames) {
    std::vector<std::string> traces[2];
    for (bool threads : {true, false}) {
        SCOPED_TRACE(threads ? "threads" : "no threads");
        FlowOptions options;
        options.threads = threads;
        Start(options);
        // Where the network runs its jobs: a thread of its own, or the host's, inside the frame.
        auto* network = dynamic_cast<LocalAdNetworkBase*>(E().services.adNetwork1);
        ASSERT_NE(network, nullptr);
        std::thread::id ranOn;
        network->Worker().Schedule(Now(), [&ranOn] { ranOn = std::this_thread::get_id(); });
        Step();
        EXPECT_EQ(ranOn != std::this_thread::get_id(), threads);

        StepSeconds(kAdReadySeconds);
        Land(1);
        SpendPlusRocket();
        Gm().OnLoose();
        ASSERT_GE(StepUntil([&] { return OfferShown(); }, 240), 0);
        AwaitChoices();
        Click("whatAdButton");
        ASSERT_GE(StepUntil([&] { return !Events("AD_REWARDED").empty(); }, 600), 0);
        ASSERT_GE(StepUntil([&] { return !GetMenu().IsShowing(); }, 120), 0);
        EXPECT_FALSE(Gm().IsLoosed()) << "the run goes on";
        traces[threads] = Host().GetTrace()->Lines();
    }
    EXPECT_EQ(traces[false], traces[true]);
}

// Nothing pressed on the panel while a reward brings the run back undoes the continue: the watch button
// again (every frame, as an impatient player might: no second video, no second continue), or Escape, Space,
// NO THANKS and PLAY AGAIN (no reset: Escape right after a reward used to press NO THANKS). In a debug build
// the reward comes at the first press.
TEST_F(Continue, NoPressOnThePanelUndoesAContinueOnItsWay) {
    struct Case {
        const char* name;
        bool debug;
        const char* click;  // else the key below
        InputFrame key;
    };
    const Case cases[] = {
        {"watch video again, release", false, "whatAdButton", {}},
        {"watch video again, debug", true, "whatAdButton", {}},
        {"escape", false, nullptr, Escape()},
        {"space", false, nullptr, Space()},
        {"no thanks", false, "gameOverNoThanksBtn", {}},
        {"play again", false, "offerPlayAgainBtn", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.debugBuild = c.debug;
        options.platform = RuntimePlatform::Other;  // Escape goes back rather than quitting
        StartAndLand(options);
        SpendPlusRocket();
        Gm().OnLoose();
        ASSERT_GE(StepUntil([&] { return OfferShown(); }, 240), 0);
        AwaitChoices();
        const int loads = E().scene.LoadCount();
        const int32_t score = Gm().getScore();
        MarkTrace();
        Click("whatAdButton");
        ASSERT_GE(StepUntil([&] { return Gm().IsContinuing(); }, 600), 0) << "the reward came";
        int presses = 0;
        for (; GetMenu().gameOverComponents->ActiveSelf() && presses < 120; ++presses) {
            if (c.click)
                Click(c.click);
            else
                Step(1, c.key);
        }
        EXPECT_GT(presses, 40) << "the panel stays for the wait and the fade";
        EXPECT_FALSE(GetMenu().IsShowing());
        StepSeconds(0.5f);
        EXPECT_FALSE(Gm().IsContinuing()) << "back in play";
        EXPECT_EQ(E().scene.LoadCount(), loads) << "no reset";
        EXPECT_TRUE(Events("MENU_RESTART_GAME").empty());
        EXPECT_EQ(Gm().getScore(), score);
        // A debug build is a test build and sends no events: the session's restart shows the reward.
        EXPECT_EQ(CountLogs("SSSSS/ TrackStartSession()"), 1);
        EXPECT_EQ(Events("AD_REWARDED").size(), c.debug ? 0u : 1u);
        EXPECT_EQ(Events("MENU_WATCH_AD_TO_CONTINUE").size(), c.debug ? 0u : 1u);
        EXPECT_EQ(Events("AD_IS_NOT_LOADED").size(), 0u);
        EXPECT_EQ(CountOf(AdCalls(), "show"), c.debug ? 0 : 1);
        EXPECT_NE(WaitingRocket(), nullptr);
    }
}

// Escape closes a video early (no reward). A second press as the panel comes back is no choice either, so
// closing the video never also declines the offer; once the panel is back, Escape goes home as ever.
TEST_F(Continue, EscapeThatClosesAVideoDoesNotAlsoLeaveThePanel) {
    FlowOptions options;
    options.platform = RuntimePlatform::Other;
    StartAndLand(options);
    LoseRun();
    ASSERT_TRUE(OfferShown());
    MarkTrace();
    Click("whatAdButton");
    StepSeconds(1.0f);
    ASSERT_TRUE(Gm().IsWatchingAd());

    for (int i = 0; i < 10; ++i) Step(1, Escape());
    EXPECT_FALSE(Gm().IsWatchingAd()) << "the first press closed the video";
    EXPECT_TRUE(Events("AD_REWARDED").empty());
    EXPECT_TRUE(Events("MENU_RESTART_GAME").empty()) << "a later press left the panel";
    EXPECT_TRUE(OfferShown());

    AwaitChoices();
    Step(1, Escape());
    EXPECT_EQ(Events("MENU_RESTART_GAME").size(), 1u);
}

// The watch button is there only while a press on it does something. A video closed early used up its
// ad: the button goes while the next one loads (the Cafe Bazaar flavour kept it, and every press then
// asked the network for an ad it no longer had), comes back with it, and the next press plays it.
TEST_F(Continue, TheWatchButtonWaitsForTheNextVideoAfterOneClosedEarly) {
    for (bool cafebazaar : {false, true}) {
        SCOPED_TRACE(cafebazaar ? "cafe bazaar" : "google play");
        FlowOptions options;
        options.cafebazaar = cafebazaar;
        options.adWatch = AdWatch::Close;
        StartAndLand(options);
        LoseRun();
        ASSERT_TRUE(OfferShown());
        MarkTrace();
        Click("whatAdButton");
        ASSERT_GE(StepUntil([&] { return CountOf(AdCalls(), "closed") == 1; }, 300), 0);
        Step(2);
        EXPECT_FALSE(GetMenu().whatAdButton->Visible()) << "no video to show yet";
        EXPECT_TRUE(GetMenu().offerPlayAgainBtn->Visible()) << "the retry stays";
        ASSERT_GE(StepUntil([&] { return GetMenu().whatAdButton->Visible(); }, 300), 0);
        EXPECT_EQ(CountOf(AdCalls(), "loaded"), 1);
        AwaitChoices();

        Click("whatAdButton");
        Step(2);
        EXPECT_EQ(CountOf(AdCalls(), "show"), 2);
        EXPECT_EQ(CountOf(AdCalls(), "opening"), 2) << "the second press plays a video";
        EXPECT_EQ(CountOf(AdCalls(), "show_failed"), 0);
        EXPECT_TRUE(Events("AD_IS_NOT_LOADED").empty());
    }
}

// A loss that lands under the pause panel (a rocket still in flight when the player paused): the game-over
// panel takes the pause panel's place, and the continue plays on unpaused, with its sound and its frame-rate
// samples, so no later pause or loss counts from the pause start the reward zeroed.
TEST_F(Continue, ALossMadeWhilePausedContinuesUnpaused) {
    StartAndLand();
    SpendPlusRocket();
    StepSeconds(3.0f);
    Click("pauseBtn");
    StepSeconds(0.5f);
    ASSERT_TRUE(Gm().IsSessionPaused());
    Gm().OnLoose();
    ASSERT_GE(StepUntil([&] { return OfferShown(); }, 240), 0);
    EXPECT_FALSE(GetMenu().homePauseComponents->ActiveSelf()) << "the game-over panel replaces the pause one";
    EXPECT_FALSE(GetMenu().IsPaused());
    AwaitChoices();
    Click("whatAdButton");
    ASSERT_GE(StepUntil([&] { return !GetMenu().IsShowing() && !Gm().IsContinuing(); }, 900), 0);

    EXPECT_FALSE(Gm().IsSessionPaused());
    EXPECT_FALSE(GetMenu().homePauseComponents->ActiveSelf());
    EXPECT_TRUE(GetMenu().pauseBtn->Visible()) << "in play";
    EXPECT_FALSE(Audio().GetIsPaused());
    const int32_t samples = Gm().SessionFpsCount();
    StepSeconds(2.0f);
    EXPECT_GE(Gm().SessionFpsCount(), samples + 1) << "sampling goes on";
    EXPECT_EQ(Listener(), 1.0f);

    // A pause of its own now counts its own second, and the next loss counts from the reward.
    Click("pauseBtn");
    StepSeconds(1.2f);
    Click("tapToPlayBtn");
    EXPECT_EQ(LogsStartingWith("SSSSS/ TrackResumeSession("),
              Strings{"SSSSS/ TrackResumeSession(duration: 1, totalPauseDuration: 1)"});
    MarkTrace();
    Gm().OnLoose();
    auto losses = Events("LOOSE");
    ASSERT_EQ(losses.size(), 1u);
    const int duration = losses[0]["params"]["SESSION_DURATION"];
    EXPECT_GE(duration, 2);
    EXPECT_LE(duration, 4);
}

// ---- Reset ------------------------------------------------------------------------------------------

TEST_F(Reset, KeepsTheSoundAndStartsANewRunFromScratch) {
    struct Case {
        const char* button;
        bool fromPause;  // else from the game-over panel
        bool muted;
        bool home;
    };
    const Case cases[] = {
        {"gameOverPlayAgainBtn", false, false, false},
        {"gameOverPlayAgainBtn", false, true, false},
        {"RestartBtn", true, true, false},
        {"pauseBackToHomeBtn", true, false, true},
        {"pauseBackToHomeBtn", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + (c.muted ? ", muted" : ""));
        FlowOptions options;
        options.adFill = AdFill::Never;  // the game-over panel offers nothing: play again is its button
        // Stays on the home panel, where the sound button is pressed before play begins.
        options.play = false;
        Start(options);
        // Taken before any landing, as the size and number a fresh scene has; the reset must bring
        // both back.
        const size_t freshCount = Registry().size();
        const int32_t freshLatest = CircleRotator::latestUniversalIndexNumber;
        if (c.muted) Click("soundBtn");
        Click("tapToPlayBtn");
        Land(1);
        Land(3);
        // Makes sure play really added planets, or the numbering check after the reset would pass
        // without a reset.
        ASSERT_GT(CircleRotator::latestUniversalIndexNumber, freshLatest);
        // These three handles tell survival from replacement across the reload: the audio manager
        // and its theme source must stay the same objects, while the session controller must be
        // destroyed.
        Ref<AudioManager> audio = AudioManager::Instance();
        Ref<AudioSource> themeSource = SoundOf(SoundName::Theme).source;
        Ref<GameManager> oldSession = GameManager::Instance();
        if (c.fromPause)
            Click("pauseBtn");
        else
            LoseRun();
        StepSeconds(0.5f);

        Click(c.button);
        ASSERT_TRUE(StepUntilReloaded());
        Step();
        ASSERT_TRUE(audio) << "the audio manager survives the reload";
        EXPECT_EQ(AudioManager::Instance().Get(), audio.Get());
        // Instance() could return the old manager while the reloaded scene holds a second one, so
        // the live ones are counted too.
        int managers = 0;
        E().scene.ForEach<AudioManager>([&](AudioManager&) { ++managers; });
        EXPECT_EQ(managers, 1);
        // The extra one is the manager's own component; with five sounds the object would hold
        // six.
        EXPECT_EQ(Audio().Object().Components().size(), 1 + Audio().sounds.size())
            << "one audio source per sound, not a second set";
        EXPECT_TRUE(themeSource);
        EXPECT_EQ(SoundOf(SoundName::Theme).source.Get(), themeSource.Get()) << "the same theme source";
        EXPECT_EQ(Audio().GetMutedState(), c.muted);
        // The listener is checked only when muted. Unmuted, it depends on the route: going home
        // from the pause panel leaves it at 0, and a restart fades it in.
        if (c.muted) {
            EXPECT_EQ(Listener(), 0.0f);
        }

        EXPECT_FALSE(oldSession) << "the session controller is created anew";
        EXPECT_EQ(Gm().getScore(), 0);
        EXPECT_EQ(Gm().GetPlusRockets(), 1);
        EXPECT_EQ(Gm().LooseCount(), 0);
        EXPECT_FALSE(Gm().IsLoosed());
        EXPECT_EQ(Gm().GetTenScoreInRow(), 0);
        EXPECT_EQ(Active(), 0);
        EXPECT_EQ(Registry().size(), freshCount) << "the old planets are gone from the registry";
        EXPECT_EQ(CircleRotator::latestUniversalIndexNumber, freshLatest) << "numbering starts again";
        EXPECT_EQ(Planet(0).GetUniversalIndexNumber(), 0);
        EXPECT_EQ(GetMenu().IsShowing(), c.home);
        // The flag is static and so outlives the reload. Left set, it would carry over into the
        // next one.
        EXPECT_FALSE(Menu::ShouldShowHome) << "used by the new menu";
    }
}

TEST_F(Reset, StraightIntoPlayCountsTheNewSessionFromTheReset) {
    FlowOptions options;
    options.adFill = AdFill::Never;
    Start(options);
    StepSeconds(4.0f);
    LoseRun();
    StepSeconds(1.0f);
    Click("gameOverPlayAgainBtn");
    ASSERT_TRUE(StepUntilReloaded());
    // Read before the next Step, so that it is the time of the reload itself.
    const float resetAt = Now();
    Step();
    EXPECT_EQ(Gm().SessionStart(), static_cast<int32_t>(resetAt));
    EXPECT_FALSE(GetMenu().IsShowing());

    StepSeconds(4.4f);
    SpendPlusRocket();
    MarkTrace();
    Gm().OnLoose();
    auto losses = Events("LOOSE");
    ASSERT_EQ(losses.size(), 1u);
    // The run before the reset was lost as well, so a count carried over would give 2 here.
    EXPECT_EQ(losses[0]["params"]["LOOSE_COUNT"], 1);
    EXPECT_EQ(losses[0]["params"]["SCORE"], 0);
    EXPECT_EQ(losses[0]["params"]["SESSION_DURATION"],
              static_cast<int32_t>(Now() - static_cast<float>(static_cast<int32_t>(resetAt))));
    // Counting from the first start would add the 4 s of play and 1 s on the panel, giving at
    // least 9.
    EXPECT_LE(losses[0]["params"]["SESSION_DURATION"].get<int>(), 5);
}

TEST_F(Reset, FromThePausePanelRestartResumesTheSoundAndHomeLeavesItPaused) {
    struct Case {
        const char* button;
        bool resumes;
    };
    for (const Case c : {Case{"RestartBtn", true}, Case{"pauseBackToHomeBtn", false}}) {
        SCOPED_TRACE(c.button);
        Start();
        StepSeconds(1.0f);
        Click("pauseBtn");
        StepSeconds(0.5f);
        ASSERT_EQ(Listener(), 0.0f) << "the pause panel silences the game";
        ASSERT_TRUE(Audio().GetIsPaused());
        // This reference is used after the reload, which works because the audio manager and its
        // sounds survive it.
        Sound& theme = SoundOf(SoundName::Theme);

        Click(c.button);
        ASSERT_TRUE(StepUntilReloaded());
        // No Step follows the reload, so the checks for a restart catch both fades partway,
        // strictly between silence and full volume.
        if (c.resumes) {
            EXPECT_FALSE(Audio().GetIsPaused());
            EXPECT_GT(Listener(), 0.0f);
            EXPECT_LT(Listener(), 1.0f) << "the listener fades back in";
            EXPECT_TRUE(theme.source->IsPlaying());
            EXPECT_GT(theme.source->Volume(), 0.0f);
            EXPECT_LT(theme.source->Volume(), theme.volume) << "the theme fades in";
            StepSeconds(0.4f);
            // Exact equality is meant: the fades must end on their targets, not just near them.
            EXPECT_EQ(Listener(), 1.0f);
            EXPECT_EQ(theme.source->Volume(), theme.volume);
            EXPECT_FALSE(GetMenu().IsShowing());
        } else {
            // Longer than the 0.4 s in which a restart is back at full volume, so a resume begun
            // by mistake would be heard by now.
            StepSeconds(1.0f);
            EXPECT_TRUE(Audio().GetIsPaused());
            EXPECT_EQ(Listener(), 0.0f) << "a silent home panel";
            // Pausing silences the listener and does not stop the source, so the theme keeps its
            // place.
            EXPECT_TRUE(theme.source->IsPlaying()) << "the theme goes on where it was, unheard";
            EXPECT_TRUE(GetMenu().IsShowing());
            EXPECT_TRUE(GetMenu().IsInHomeState());
            // The next run brings the sound back.
            Click("tapToPlayBtn");
            StepSeconds(0.4f);
            EXPECT_FALSE(Audio().GetIsPaused());
            EXPECT_EQ(Listener(), 1.0f);
        }
    }
}

// The board lists runs: each run once, at its score when it ended. A lost run is on it at once (so TOP
// SCORES from the game-over panel lists it), a continue carries that entry on, a run left from the pause
// panel is one too, equal scores are two runs, and the run in play when the game closes is the last; a run
// left before it scored or was lost is none. A test build puts nothing on it, as it reports nothing.
TEST_F(Reset, TheBoardHoldsEachRunOnceAtItsFinalScore) {
    using Scores = std::vector<int64_t>;
    Start();
    StepSeconds(kAdReadySeconds);
    Land(3);
    Land(1);
    LoseRun();
    ASSERT_TRUE(OfferShown());
    EXPECT_EQ(Host().TopScores(), Scores{11}) << "lost: on the board at once";
    Click("whatAdButton");
    ASSERT_GE(StepUntil([&] { return !GetMenu().IsShowing() && !Gm().IsContinuing(); }, 900), 0);
    Land(1);
    LoseRun();
    ASSERT_FALSE(OfferShown());
    EXPECT_EQ(Host().TopScores(), Scores{12}) << "the continued run is still one entry";

    Click("gameOverPlayAgainBtn");
    ASSERT_TRUE(StepUntilReloaded());
    Step();
    Land(3);
    Land(1);
    Land(1);
    ASSERT_EQ(Gm().getScore(), 12);
    Click("pauseBtn");
    StepSeconds(0.5f);
    Click("RestartBtn");
    ASSERT_TRUE(StepUntilReloaded());
    EXPECT_EQ(Host().TopScores(), (Scores{12, 12})) << "a run left from the pause panel, at an equal score";

    Step();
    Land(1);
    EXPECT_EQ(Host().TopScores(), (Scores{12, 12})) << "a run in play is not on it yet";
    EXPECT_TRUE(Host().Shutdown());
    EXPECT_EQ(Host().TopScores(), (Scores{12, 12, 1})) << "closing the game ends the run in play";

    // A run left before it scored or was lost was hardly played: no row of 0. One lost at 0 is a run.
    Start();
    Click("pauseBtn");
    StepSeconds(0.5f);
    Click("RestartBtn");
    ASSERT_TRUE(StepUntilReloaded());
    Step();
    EXPECT_TRUE(Host().TopScores().empty()) << "restarted at 0 from the pause panel";
    SpendPlusRocket();
    Gm().OnLoose();
    EXPECT_EQ(Host().TopScores(), Scores{0}) << "lost at 0";
    EXPECT_TRUE(Host().Shutdown());
    EXPECT_EQ(Host().TopScores(), Scores{0});

    FlowOptions test;
    test.debugBuild = true;
    Start(test);
    Land(1);
    LoseRun();
    EXPECT_TRUE(Host().TopScores().empty());
}

}  // namespace
}  // namespace qvr
