/*
 * Runs a game from scene creation to loss: it scores landings, raises the planets' speed, ends or
 * continues a run and measures its session. A landing enters through OnCollision, which moves
 * currentActiveCircleRotatorIndex along the shared registry CircleRotator::AllLiveCircleRotators.
 * A crash enters through OnLoose, which spends a spare rocket or ends the run; from there a reward
 * leads to ContinueToPlay and a restart to ResetGame. ResetGame reloads the scene, so the shared
 * registry and counters are cleared by hand there. Waits and fades run as tasks beside the frame
 * loop.
 */
#include "session/GameManager.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "audio/AudioManager.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Random.hpp"
#include "engine/scene/LinearFade.hpp"
#include "generation/GameColors.hpp"
#include "planets/CircleRotator.hpp"
#include "presentation/CameraController.hpp"
#include "presentation/Menu.hpp"
#include "presentation/TransitionManager.hpp"
#include "services/Ads.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/Flavor.hpp"
#include "services/GameServicesManager.hpp"
#include "services/RemoteConfigManager.hpp"

namespace qvr {

// ---- Set-up and start -------------------------------------------------------------------------------

void GameManager::OnCreate() {
    Engine& engine = GetEngine();
    // The test flag and Instance come before every outside call: those calls read them.
    isTestApp_ = Flavor::ShowTestAd;
    // Either test ads or a debug build makes this a test build, which holds back events and
    // reports.
    if (!isTestApp_) isTestApp_ = engine.platform.isDebugBuild;
    instance_ = RefTo(this);
    Publish(instance_);
    SessionGate::Open(instance_, isTestApp_, analyticsReady_);
    engine.platform.SetTargetFrameRate(300);
    HighScore = engine.Store().GetInt("high_score", 0);
    // The stored best is reported at each creation and not just when it is beaten, so a report
    // that was lost earlier is made good on a later load.
    GameServicesManager::ReportHighScore(HighScore);

    // Without a first back-end the flag simply stays false, and AnalyticsManager skips that
    // back-end.
    analyticsReady_->store(false);
    if (auto* backend = engine.services.analytics1) {
        auto ready = analyticsReady_;
        RuntimePlatform runtime = engine.platform.runtime;
        SecondAnalytics* second = engine.services.analytics2;
        backend->CheckDependenciesAsync([ready, backend, second, runtime](DependencyStatus status) {
            // Runs on the back-end's worker thread: it touches only the shared flag, the constant flavour
            // and the thread-safe back-ends and log, never this component, which a reset may destroy.
            if (status == DependencyStatus::Available) {
                ready->store(true);
                backend->DefaultApp();
                LogStoreFlavor(runtime, backend, second);
            } else {
                ready->store(false);
                Log::Error(std::string("Could not resolve all analytics dependencies: ") +
                           DependencyStatusName(status));
            }
        });
    }

    // A reset straight into play started this run's session already (its start time carries over).
    if (carriedSessionStart_) {
        // Taken once and then emptied, so that a later load that opens the home menu does not
        // inherit an old start time.
        SessionStartTime = *carriedSessionStart_;
        carriedSessionStart_.reset();
        run_ = RunState::Begun;
    }

    // GameColors gets a pointer into this controller, not a copy, so each new controller has to
    // set it again.
    GameColors::AvailablePlanetPatterns = &planetPatterns;
    InitializeGameObjects();

    if (engine.platform.runtime == RuntimePlatform::Android) {
        if (auto* client = engine.services.gameServices) {
            client->Initialize();
            client->SetDebugLogging(engine.platform.isDebugBuild);
            client->Activate();
        }
    }
}

void GameManager::OnStart() {
    AnalyticsManager::LogEvent("ON_SCENE_START");
    if (auto* client = GetEngine().services.gameServices) {
        // The status is logged whatever it is, so this line in the log does not by itself mean a
        // failure.
        client->Authenticate(SignInMode::PromptAlways, [](SignInStatus status) {
            Log::Info(std::string("SSSSS/ google sign-in error: ") + SignInStatusName(status));
        });
    }
    // 0 means no speed has been set yet. The remote value is read here and not in OnCreate because
    // RemoteConfigManager fills its Instance in its own OnCreate.
    if (CurrentRotatorSpeed == 0) {
        auto remote = RemoteConfigManager::Instance();
        CurrentRotatorSpeed = remote ? remote->GetStartSpeed() : RemoteConfigManager::DefaultStartSpeed;
    }
    runStartSpeed_ = CurrentRotatorSpeed;
    StartTask(RunEverySecond());
}

// A run still on when the game closes ends here (a reset has reported its own already).
void GameManager::OnDestroy() { ReportRun(); }

void GameManager::OnFrame() {
    Engine& engine = GetEngine();
    // The Android back button.
    if (engine.platform.runtime == RuntimePlatform::Android && engine.input.KeyDown(Key::Escape)) ExitGame();
}

// ---- Accessors and chance ---------------------------------------------------------------------------

bool GameManager::IsMenuOpen() const { return menu && menu->IsShowing(); }

// A negative index turns into a huge size_t, so the single comparison rejects both ends: -1 gives
// null just as an index past the last planet does.
const SceneObject* GameManager::ActivePlanet() const {
    const auto& registry = CircleRotator::AllLiveCircleRotators;
    auto i = static_cast<size_t>(currentActiveCircleRotatorIndex);
    return i < registry.size() ? &registry[i]->Object() : nullptr;
}

bool GameManager::IsWatchingAd() const { return ads && ads->IsShowingAd(); }

// While a video loads a press would only wait for it (and say it is not loaded), so the button waits too.
bool GameManager::CanWatchAd() const {
    // In a debug build WatchAdAndResume grants the reward without a video, so the button needs no
    // ad.
    if (GetEngine().platform.isDebugBuild) return true;
    return ads && (ads->IsAdLoaded() || !ads->IsLoadingAd());
}

void GameManager::ExitGame() { GetEngine().platform.Quit(); }

bool GameManager::chance(int32_t percent) {
    // A generator of its own, seeded by the platform, as every call makes a fresh one.
    Random generator(GetEngine().NewGeneratorSeed());
    int r = generator.Range(0, 100);
    return r <= percent;
}

// ---- Landing and scoring ----------------------------------------------------------------------------

int32_t GameManager::CalculateIncreasingScore(int32_t distance) {
    // The distance counts planets from the active one, so landing on the same planet or an earlier
    // one throws. The next planet gives 1 point; further ones give INCREASE_PER_STEP for each
    // planet skipped, so distance 3 gives twice that.
    if (distance < 0) throw std::invalid_argument("Distance couldn't be negative");
    if (distance == 0) throw std::invalid_argument("What the hell?");
    if (distance == 1) return 1;
    return (distance - 1) * INCREASE_PER_STEP;
}

// Turns a gain back into the distance it came from: distance 3 gained 2 * INCREASE_PER_STEP, and
// dividing and adding 1 gives 3 again.
int32_t GameManager::GetIncreasingScoreStep(int32_t increasingScore) {
    if (increasingScore == 1) return 1;
    return increasingScore / INCREASE_PER_STEP + 1;
}

// Distances 1 and 2 have a hit sound of their own; 3 and beyond share the third.
int32_t GameManager::HitOf(int32_t gainedScore) {
    const int32_t step = GetIncreasingScoreStep(gainedScore);
    return step == 1 ? 1 : step == 2 ? 2 : 3;
}

int32_t GameManager::OnCollision(int32_t targetCircleIndex) {
    auto& registry = CircleRotator::AllLiveCircleRotators;
    if (targetCircleIndex < 0 || static_cast<size_t>(targetCircleIndex) >= registry.size())
        throw std::out_of_range("No planet at registry index " + std::to_string(targetCircleIndex));
    CircleRotator& target = *registry[static_cast<size_t>(targetCircleIndex)];
    // Must be read before ScoreLanding, which moves the active index to the target.
    const int32_t distance = targetCircleIndex - currentActiveCircleRotatorIndex;

    TakeGiftRocket(target);
    // ScoreLanding returns the score from before the landing; the count-up and the landing event
    // below work from that difference.
    const int32_t previous = ScoreLanding(CalculateIncreasingScore(distance), targetCircleIndex);
    KeepHighScore();
    FadeToScoreBand();
    // Runs after ScoreLanding because the labels count from the new active planet.
    UpdateDistanceLabels();
    // The fade's first argument grows with the gain: 1 point passes 0.05 and 10 points pass 0.5.
    StartTask(UpdateScoreText(static_cast<float>(Score - previous) * 0.05f, Score, previous));
    RampUpSpeed();

    Landing landing;
    landing.where = target.Object().Position().xy();
    landing.color = target.planetGlowGFX ? target.planetGlowGFX->color : colors::White;
    landing.gained = Score - previous;
    landing.tensInRow = landing.gained == 10 ? TenScoreInRow : 0;
    landing.previousScore = previous;
    landing.score = Score;
    feedback.OnLanded.Raise(landing);
    return landing.gained;
}

// At most one rocket is held. With one in hand the method returns early, and the gift stays on its
// planet.
void GameManager::TakeGiftRocket(CircleRotator& target) {
    if (!target.containsPlusRocket || PlusRockets > 0) return;
    PlusRockets = 1;
    if (plusRocketAnimator) plusRocketAnimator->SetTrigger("Gain");
    if (plusRocketText) plusRocketText->SetActive(true);
    if (auto audio = AudioManager::Instance()) audio->PlayGainRocket();
    target.SetContainsPlusRocket(false);
}

int32_t GameManager::ScoreLanding(int32_t gained, int32_t targetCircleIndex) {
    const int32_t previous = Score;
    if (gained == 10) {
        // The streak is counted before ReportTenScore, which reads it. In this branch the planets
        // are woken before Score grows, in the other one after it.
        TenScoreInRow += 1;
        ReportTenScore();
        SetActiveIndex(targetCircleIndex);
        Score += 10;
    } else {
        TenScoreInRow = 0;
        Score += gained;
        SetActiveIndex(targetCircleIndex);
    }
    if (auto audio = AudioManager::Instance()) {
        switch (HitOf(gained)) {
            case 1: audio->PlayHit1(); break;
            case 2: audio->PlayHit2(); break;
            default: audio->PlayHit3(); break;
        }
    }
    return previous;
}

void GameManager::ReportTenScore() {
    GameServicesManager::Increment10ScoreChallengeProgress(1);
    ParameterMap map;
    map.Add("IN_A_ROW_COUNT", TenScoreInRow);
    AnalyticsManager::LogEvent("TEN_SCORE", map);
    // Exact matches, so an unlock is sent when the streak reaches that length and not at 4 or 11.
    // A broken streak starts again at 1, so the same unlock can be sent more than once.
    switch (TenScoreInRow) {
        case 1: GameServicesManager::UnlockFirs10Score(); break;
        case 3:
            GameServicesManager::UnlockThree10ScoresInRow();
            AnalyticsManager::LogEvent("THREE_10_SCORE_IN_A_ROW");
            break;
        case 10:
            GameServicesManager::UnlockTen10ScoresInRow();
            AnalyticsManager::LogEvent("TEN_10_SCORE_IN_A_ROW");
            break;
        case 20:
            GameServicesManager::UnlockTwenty10ScoresInRow();
            AnalyticsManager::LogEvent("TWENTY_10_SCORE_IN_A_ROW");
            break;
        default: break;
    }
}

void GameManager::KeepHighScore() {
    // Equalling the best is not a new record.
    if (Score <= HighScore) return;
    AnalyticsManager::LogEvent("NEW_HIGH_SCORE", "SCORE", Score);
    // Straight to the back-end: set in test builds too, ready or not.
    if (auto* first = GetEngine().services.analytics1)
        first->SetUserProperty("HighScore", std::to_string(Score));
    // Written on the landing itself, not at the end of the run, so the record does not depend on
    // how the run ends.
    GetEngine().Store().SetInt("high_score", Score);
    HighScore = Score;
    GameServicesManager::ReportHighScore(Score);
}

void GameManager::FadeToScoreBand() {
    auto band = GameColors::getCurrentBgColor(Score);
    if (!band || !bgGradient || !bgGradient->material) return;
    Color top = bgGradient->material->GetColor("_ColorTop");
    // Compared with what the material shows now, so once a band's colours are reached, further
    // landings within it start no fade.
    Color bot = bgGradient->material->GetColor("_ColorBot");
    if (!NearlyEqual(band->topColor, top) || !NearlyEqual(band->botColor, bot))
        StartTask(updateBgGradient(1.5f, band->topColor, band->botColor));
}

// Landings move the index through here so that the planets hear of it. CheckToClearItems changes
// the index directly, because there the planets are renumbered as well.
void GameManager::SetActiveIndex(int32_t index) {
    currentActiveCircleRotatorIndex = index;
    for (auto* planet : CircleRotator::AllLiveCircleRotators) planet->OnChainChanged();
}

void GameManager::UpdateDistanceLabels() {
    auto& registry = CircleRotator::AllLiveCircleRotators;
    // Starts just past the active planet: with index 4 active, planet 5 is told 1 and planet 6 is
    // told 2. Planets behind keep their old label.
    for (size_t j = static_cast<size_t>(currentActiveCircleRotatorIndex) + 1; j < registry.size(); ++j)
        registry[j]->UpdateDistanceToActive(static_cast<int32_t>(j) - currentActiveCircleRotatorIndex);
}

// With the defaults the speed goes 120, 123, 126 and reaches 222 after 34 landings, where it
// stays. A cap below the current speed pulls the speed down to it at once.
void GameManager::RampUpSpeed() {
    auto remote = RemoteConfigManager::Instance();
    int32_t increase = remote ? remote->GetIncreaseSpeed() : RemoteConfigManager::DefaultIncreaseSpeed;
    int32_t cap = remote ? remote->GetMaxSpeed() : RemoteConfigManager::DefaultMaxSpeed;
    // Summed in 64 bits: remote values may be as large as an int holds, and the sum must not wrap.
    int64_t ramped = std::min(int64_t{CurrentRotatorSpeed} + increase, int64_t{cap});
    // The cap already bounds the top; the floor matters when a negative remote increase would take
    // the sum below what 32 bits hold.
    CurrentRotatorSpeed =
        static_cast<int32_t>(std::max<int64_t>(ramped, std::numeric_limits<int32_t>::min()));
}

// ---- Loss, continue and reset -----------------------------------------------------------------------

void GameManager::OnLoose() {
    auto& registry = CircleRotator::AllLiveCircleRotators;
    auto activePlanet = [&]() -> CircleRotator* {
        auto i = static_cast<size_t>(currentActiveCircleRotatorIndex);
        return i < registry.size() ? registry[i] : nullptr;
    };
    // A spare rocket is spent before anything counts as a loss: looseCount, the score and the
    // session stay as they are, and the active planet gets its rocket back.
    if (PlusRockets >= 1) {
        PlusRockets -= 1;
        if (plusRocketAnimator) plusRocketAnimator->SetTrigger("Lost");
        if (plusRocketText) plusRocketText->SetActive(false);
        if (auto* p = activePlanet()) {
            p->RefillRocket();
            const SceneObject& rocketAt = p->rocketHolder ? *p->rocketHolder : p->Object();
            feedback.OnRocketSaved.Raise(rocketAt.Position().xy());
        }
        return;
    }
    // Further crashes after the loss are ignored until ContinueToPlay or a reset clears the flag,
    // so one loss is counted and reported once.
    if (isLoosed) return;
    if (auto audio = AudioManager::Instance()) {
        audio->StopTheme(true, 0.5f);
        audio->PlayLoose();
    }
    int32_t activeIndex = currentActiveCircleRotatorIndex;
    isLoosed = true;
    looseCount += 1;
    // Before the first sample of a session there is no average to report: it stays 0.
    sessionAverageFPS = _sessionFpsCount > 0 ? _sessionFpsSum / _sessionFpsCount : 0;
    auto sessionDuration = static_cast<int32_t>(GetSessionDuration());
    // A video is offered for the first loss only, and not on planet 0, where ContinueToPlay would
    // restart instead of continuing. A first loss on planet 5 gives true; a second one, on
    // whichever planet, gives false.
    bool canWatchAd = looseCount < 2 && activeIndex != 0;

    ParameterMap map;
    map.Add("SCORE", Score);
    map.Add("LOOSE_COUNT", looseCount);
    map.Add("SESSION_DURATION", sessionDuration);
    map.Add("SESSION_AVERAGE_FPS", sessionAverageFPS);
    Log::Info("SSSSS/ LOOSE(score: " + std::to_string(Score) + ", looseCount: " + std::to_string(looseCount) +
              ", sessionDuration: " + std::to_string(sessionDuration) + ", avgFPS: " +
              std::to_string(sessionAverageFPS) + ", fpsCount: " + std::to_string(_sessionFpsCount) + ")");
    AnalyticsManager::LogEvent("LOOSE", map);
    // On the board at once, so TOP SCORES from the game-over panel lists it; a continue reports again.
    ReportRun();
    OnGameOver.Raise();
    StartTask(GameOverAnim(canWatchAd));
}

// Position and size are saved before the zoom changes them; ContinueToPlay moves the camera back
// to them. Without a camera the result is an empty task.
Task GameManager::zoomOutCamera() {
    auto camera = cameraController;
    if (!camera) return Task();
    beforeMenuCameraPos = camera->Object().Position();
    beforeMenuCameraSize = camera->mainCamera ? camera->mainCamera->orthographicSize : 0;
    return camera->zoomOut();
}

Task GameManager::GameOverAnim(bool canWatchAd) {
    co_await RunToEnd(zoomOutCamera());
    // Asked after the zoom has ended, so a video that finished loading during it can still be
    // offered.
    bool loaded = ads && ads->IsAdLoaded();
    bool offer = GetEngine().platform.isDebugBuild || (loaded && canWatchAd);
    ShowGameOver(offer);
    // With nothing loaded a new ad is asked for now, even if this loss could not be continued;
    // RenewAd itself waits if a load is already under way.
    if (!(ads && ads->IsAdLoaded()) && ads) ads->RenewAd();
}

void GameManager::ShowGameOver(bool watchAdToResumeAvailable) {
    if (menu) menu->ShowGameOver(watchAdToResumeAvailable);
}

void GameManager::hideMenu() {
    if (menu) StartTask(menu->HideGameOver());
}

void GameManager::WatchAdAndResume() {
    if (GetEngine().platform.isDebugBuild) {
        OnAdReward();
        return;
    }
    AnalyticsManager::LogEvent("MENU_WATCH_AD_TO_CONTINUE");
    // If no video is loaded this starts or awaits a load, and the game-over panel stays up.
    if (ads) ads->showRewardedAd();
}

void GameManager::OnAdReward() {
    AnalyticsManager::LogEvent("AD_REWARDED");
    // Set at once, before ContinueToPlay's opening wait, and cleared when the camera is back. On
    // the restart path it is left set, as the reload brings a new controller.
    continuing_ = true;
    StartTask(ContinueToPlay());
    GameServicesManager::UnlockFirstAdWatch();
    GameServicesManager::IncrementAdWatchChallengeProgress(1);
    // The session clock and frame-rate samples start afresh, so the next loss reports the time
    // since this continue. Score and looseCount carry on.
    TrackStartSession();
}

Task GameManager::ContinueToPlay() {
    co_await Seconds{0.5f};
    // There is nothing to continue on planet 0, so the run restarts at the home menu. OnLoose
    // offers no video there, but a debug build can still arrive here.
    if (currentActiveCircleRotatorIndex > 0) {
        isLoosed = false;
        hideMenu();
        if (cameraController)
            co_await RunToEnd(cameraController->MoveCameraTo(beforeMenuCameraPos, beforeMenuCameraSize));
        auto& registry = CircleRotator::AllLiveCircleRotators;
        // The index is read again after the camera's wait, so it fits the registry as it stands
        // now.
        auto i = static_cast<size_t>(currentActiveCircleRotatorIndex);
        if (i < registry.size()) registry[i]->RefillRocket();
        continuing_ = false;
    } else {
        StartTask(ResetGame(true));
    }
}

Task GameManager::ResetGame(bool showHome) {
    if (auto transition = TransitionManager::Instance()) co_await RunToEnd(transition->StartTransition());
    // Must come before the reload and before Score is zeroed, since the report reads the load
    // count and the score.
    ReportRun();
    // Keeps OnDestroy from reporting the same run again. TrackStartSession below changes NotBegun
    // alone, so the state stays Over on this controller.
    run_ = RunState::Over;
    Menu::ShouldShowHome = showHome;
    GetEngine().scene.RequestReload();
    isLoosed = false;
    // The registry is shared by all scenes; left full, it would hand the old scene's planets to
    // the next one.
    CircleRotator::AllLiveCircleRotators.clear();
    CircleRotator::latestUniversalIndexNumber = 0;
    TenScoreInRow = 0;
    Score = 0;
    // A reset straight into play starts the new run's session now; the new controller takes it over.
    if (!showHome) {
        TrackStartSession();
        carriedSessionStart_ = SessionStartTime;
    }
}

void GameManager::ReportRun() {
    if (run_ != RunState::Begun) return;
    // A run left or closed before it scored or was lost was hardly played: a row of 0 would only crowd out
    // runs that were. A run lost at 0 is a finished run, and is listed.
    if (Score == 0 && looseCount == 0) return;
    // One scene load is one run, so its load count serves as the run's number. A continue stays in
    // the same scene, and its later report replaces the earlier one.
    GameServicesManager::ReportRunScore(static_cast<uint64_t>(GetScene().LoadCount()), Score);
}

// Trims the chain once it holds 30 planets: the oldest ten go and 20 remain. The active planet
// must already lie beyond those ten, because its index drops by ten too.
void GameManager::CheckToClearItems() {
    auto& registry = CircleRotator::AllLiveCircleRotators;
    int32_t count = static_cast<int32_t>(registry.size());
    if (count < 30) return;
    Log::Info("1: allCircleRotators.Count: " + std::to_string(count));
    for (size_t i = 0; i < 10; ++i) {
        // The parent is destroyed when there is one, so that what hangs beside the planet goes
        // with it.
        SceneObject* holder = registry[i]->Object().Parent();
        GetScene().Destroy(holder ? *holder : registry[i]->Object());
    }
    // Erased after the loop, which reads entries 0 to 9 by position.
    registry.erase(registry.begin(), registry.begin() + 10);
    Log::Info("2: allCircleRotators.Count: " + std::to_string(registry.size()));
    // Every planet moves down by the same ten as the active index: each is woken by its own new number.
    for (auto* planet : registry) planet->UpdateIndexNumber(planet->GetIndexNumber() - 10);
    // Set directly, as distances do not change: planets 25 and 27 become 15 and 17, still two
    // apart.
    currentActiveCircleRotatorIndex -= 10;
}

// ---- Session tracking -------------------------------------------------------------------------------

namespace {
// Drops the fraction: 12.9 becomes 12.
int32_t WholeSeconds(float seconds) { return static_cast<int32_t>(seconds); }
}  // namespace

// Starts the clock for a new run, for a continue and for a reset straight into play. Only a run
// that has not begun changes state here.
void GameManager::TrackStartSession() {
    if (run_ == RunState::NotBegun) run_ = RunState::Begun;
    float now = GetEngine().time.GameTime();
    SessionPauseStartTime = 0;
    sessionPauseSumDuration = 0;
    _sessionFpsSum = 0;
    _sessionFpsCount = 0;
    sessionAverageFPS = 0;
    // A new session has no pause under way: a continue from a loss made while paused plays unpaused, and
    // no later resume measures from the zeroed pause start.
    _isSessionPaused = false;
    SessionStartTime = WholeSeconds(now);
    if (auto audio = AudioManager::Instance()) {
        audio->UnPauseAllSounds();
        audio->PlayTheme(true);
    }
    Log::Info("SSSSS/ TrackStartSession()");
}

void GameManager::TrackPauseSession() {
    SessionPauseStartTime = WholeSeconds(GetEngine().time.GameTime());
    Log::Info("SSSSS/ TrackPauseSession()");
    _isSessionPaused = true;
    if (auto audio = AudioManager::Instance()) audio->PauseAllSounds();
}

// Adds one finished pause to the total, in whole seconds. A pause at 40.6 s is stored as 40, so
// resuming at 45.2 s gives 5.2 and counts 5.
void GameManager::TrackResumeSession() {
    // Without a pause under way there is nothing to count (its start is 0, not a time).
    int32_t duration =
        _isSessionPaused
            ? WholeSeconds(GetEngine().time.GameTime() - static_cast<float>(SessionPauseStartTime))
            : 0;
    SessionPauseStartTime = 0;
    sessionPauseSumDuration += duration;
    Log::Info("SSSSS/ TrackResumeSession(duration: " + std::to_string(duration) +
              ", totalPauseDuration: " + std::to_string(sessionPauseSumDuration) + ")");
    _isSessionPaused = false;
    if (auto audio = AudioManager::Instance()) audio->UnPauseAllSounds();
}

// Started at 10 s with 5 s of pauses, a session at 60.5 s has lasted 45.5 s, which OnLoose reports
// as 45. A pause counts once TrackResumeSession has added it.
float GameManager::GetSessionDuration() const {
    return GetEngine().time.GameTime() - static_cast<float>(SessionStartTime) -
           static_cast<float>(sessionPauseSumDuration);
}

// Takes one frame's rate per second as a sample: a frame of 0.016 s adds 62. While paused it looks
// again each frame, so sampling restarts promptly on resume. The loop has no end of its own.
Task GameManager::RunEverySecond() {
    while (true) {
        if (_isSessionPaused) {
            co_await NextFrame{};
            continue;
        }
        double frameTime = GetEngine().time.DeltaTime();
        // A zero-length frame has no finite rate; it gives no sample rather than a bogus one.
        if (frameTime > 0) {
            double rate = 1.0 / frameTime;
            // Converting a double too large for int64_t is undefined, so an extremely short frame
            // is skipped as well.
            if (rate < static_cast<double>(std::numeric_limits<int64_t>::max())) {
                _sessionFpsSum += static_cast<int64_t>(rate);
                _sessionFpsCount += 1;
            }
        }
        co_await Seconds{1.0f};
    }
}

// ---- Background gradient and score count-up ---------------------------------------------------------

void GameManager::InitializeGameObjects() {
    if (!bgGradient) return;
    // A copy of its own, so the fades never touch the scene's shared material.
    bgGradient->material = bgGradient->material ? bgGradient->material->Copy() : std::make_shared<Material>();
    // Score 0 must have a colour band, as it is read here without a test; FadeToScoreBand allows
    // for a score without one.
    bgGradient->material->SetColor("_ColorBot", GameColors::getCurrentBgColor(0)->botColor);
    bgGradient->material->SetColor("_ColorTop", GameColors::getCurrentBgColor(0)->topColor);
}

// The starting colours are read once in the outer function and kept by the inner one, so each step
// blends from a fixed start and not from the previous step's result. The image is tested at each
// step because it may go away during the fade.
Task GameManager::updateBgGradient(float lerpSpeed, Color newTopColor, Color newBotColor) {
    return LinearFade(GetEngine().time, lerpSpeed, [image = bgGradient, newTopColor, newBotColor] {
        Color currentTopColor = image && image->material ? image->material->GetColor("_ColorTop") : Color();
        Color currentBotColor = image && image->material ? image->material->GetColor("_ColorBot") : Color();
        return [image, currentTopColor, currentBotColor, newTopColor, newBotColor](float t) {
            if (!image || !image->material) return;
            image->material->SetColor("_ColorBot", Lerp(currentBotColor, newBotColor, t));
            image->material->SetColor("_ColorTop", Lerp(currentTopColor, newTopColor, t));
        };
    });
}

// Counts the label up through whole numbers: from 12 to 22, t = 0.5 shows 17. OnScoreShown is
// raised with the number on display, not the final score, and not at all without a label.
Task GameManager::UpdateScoreText(float lerpSpeed, int32_t newScore, int32_t previousScore) {
    return LinearFade(GetEngine().time, lerpSpeed, [this, newScore, previousScore] {
        return [this, newScore, previousScore](float t) {
            if (!currentScore) return;
            float value = Lerp(static_cast<float>(previousScore), static_cast<float>(newScore), t);
            const auto shown = static_cast<int32_t>(value);
            currentScore->text = std::to_string(shown);
            feedback.OnScoreShown.Raise(shown);
        };
    });
}

// ---- Store flavour ----------------------------------------------------------------------------------

void GameManager::LogStoreFlavor(RuntimePlatform runtime, FirstAnalytics* first, SecondAnalytics* second) {
    // Google Play is the starting assumption. The Cafe Bazaar flavour wins on any platform, and
    // the Google Play flavour on an iPhone means the App Store. This runs on the analytics worker
    // thread, so it uses its arguments and the fixed flavour, not the component.
    const char* store = "GooglePlay";
    int code = 2002;
    if (Flavor::IsCafebazaar()) {
        store = "CafeBazaar";
        code = 2000;
    } else if (Flavor::IsGooglePlay() && runtime == RuntimePlatform::IPhone) {
        store = "AppStore";
        code = 2001;
    }
    Log::Info(std::string("LogStoreFlavor ") + store);
    if (first) first->SetUserProperty("store", store);
    // The birth-year field carries the store's code here, not a year of birth: 2000 for Cafe
    // Bazaar, 2001 for the App Store and 2002 for Google Play.
    if (second) second->SetUserBirthYear(code);
}

}  // namespace qvr
