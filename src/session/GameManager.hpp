// The session controller: score and high score, the active planet, the rotation speed, the plus-rocket
// life, loss, continue and reset, the background colours, the score count-up and session statistics.
//
// Sections of GameManager.cpp, in this header's order: set-up and start; accessors and chance; landing and
// scoring; loss, continue and reset; session tracking; background gradient and score count-up; store flavour.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/core/CallbackList.hpp"
#include "engine/core/Math.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Animator.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"
#include "platform/Platform.hpp"
#include "platform/services/Analytics.hpp"
#include "presentation/PlaySession.hpp"
#include "services/SessionGate.hpp"

namespace qvr {

class Ads;
class CameraController;
class CircleRotator;
class Menu;

class GameManager : public Component, public PlaySession, public AdRewardTarget {
public:
    static constexpr int32_t INCREASE_PER_STEP = 5;

    // A reference, so per-frame readers (every planet, every rocket) need not copy the handle.
    static const Ref<GameManager>& Instance() { return instance_; }
    bool IsTestApp() const { return isTestApp_; }
    bool IsAnalyticsInitialized() const { return analyticsReady_->load(); }

    CallbackList<> OnEventHappened;
    CallbackList<> OnGameOver;

    // Scene references, set by the scene before the creation step.
    Ref<CameraController> cameraController;
    Ref<Image> bgGradient;
    Ref<Menu> menu;
    Ref<Ads> ads;
    Ref<TextLabel> currentScore;
    Ref<Animator> plusRocketAnimator;
    Ref<SceneObject> plusRocketText;
    std::vector<SpritePtr> planetPatterns;

    // Scene configuration that the session also writes.
    int64_t sessionAverageFPS = 0;
    int32_t CurrentRotatorSpeed = 0;

    void OnCreate() override;
    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    int32_t getScore() const override { return Score; }
    int32_t getHighScore() const override { return HighScore; }
    int64_t SessionAverageFPS() const override { return sessionAverageFPS; }
    int32_t getCurrentActiveCircleRotatorIndex() const { return currentActiveCircleRotatorIndex; }
    int32_t GetPlusRockets() const { return PlusRockets; }
    // The rotation speed this run started at (0 before the start step).
    int32_t RunStartSpeed() const { return runStartSpeed_; }
    bool IsMenuOpen() const override;
    const SceneObject* ActivePlanet() const override;
    void ExitGame();
    bool chance(int32_t percent);

    // Landing and scoring. OnCollision returns the points the landing gained.
    int32_t OnCollision(int32_t targetCircleIndex);
    static int32_t CalculateIncreasingScore(int32_t distance);
    static int32_t GetIncreasingScoreStep(int32_t increasingScore);
    // Which of the three hits a landing that gained `gainedScore` points shows and sounds (the planet's
    // animation trigger and the sound "Hit1", "Hit2", "Hit3"): 1 below 5 points, 2 from 5 to 9, 3 from 10.
    static int32_t HitOf(int32_t gainedScore);

    // Loss, continue and reset.
    void OnLoose();
    void WatchAdAndResume() override;
    void OnAdReward() override;
    Task ResetGame(bool showHome = true) override;
    void CheckToClearItems();

    // Session tracking.
    void TrackStartSession() override;
    void TrackPauseSession() override;
    void TrackResumeSession() override;

    // Run state, readable for tests and diagnostics.
    int32_t LooseCount() const { return looseCount; }
    bool IsLoosed() const { return isLoosed; }
    // A reward has continued the run and it is not yet back in play (the wait, the panel's fade, the glide).
    bool IsContinuing() const override { return continuing_; }
    bool IsWatchingAd() const override;
    bool CanWatchAd() const override;
    int32_t GetTenScoreInRow() const { return TenScoreInRow; }
    int32_t SessionStart() const { return SessionStartTime; }
    int32_t SessionPauseStart() const { return SessionPauseStartTime; }
    int32_t SessionPauseSum() const { return sessionPauseSumDuration; }
    int64_t SessionFpsSum() const { return _sessionFpsSum; }
    int32_t SessionFpsCount() const { return _sessionFpsCount; }
    bool IsSessionPaused() const { return _isSessionPaused; }

    // Background gradient and score count-up.
    void InitializeGameObjects();
    Task updateBgGradient(float lerpSpeed, Color newTopColor, Color newBotColor);
    Task UpdateScoreText(float lerpSpeed, int32_t newScore, int32_t previousScore);

private:
    // The steps of a landing, in the order OnCollision takes them.
    void TakeGiftRocket(CircleRotator& target);
    int32_t ScoreLanding(int32_t gained, int32_t targetCircleIndex);  // returns the score before it
    void ReportTenScore();
    void KeepHighScore();
    void FadeToScoreBand();
    // Sets the active index and wakes the planets, whose looks follow from it.
    void SetActiveIndex(int32_t index);
    void UpdateDistanceLabels();
    void RampUpSpeed();

    Task GameOverAnim(bool canWatchAd);
    Task zoomOutCamera();
    void ShowGameOver(bool watchAdToResumeAvailable);
    void hideMenu();
    Task ContinueToPlay();
    float GetSessionDuration() const;
    Task RunEverySecond();
    // The run's score to the board that lists runs, while the run is one: it has begun and not been
    // reset. Its scene load names it, as each load plays at most one run.
    void ReportRun();
    static void LogStoreFlavor(RuntimePlatform runtime, FirstAnalytics* first, SecondAnalytics* second);

    static inline Ref<GameManager> instance_;
    static inline std::optional<int32_t> carriedSessionStart_;

    bool isTestApp_ = false;
    // Written by the analytics readiness completion on a worker thread, which may outlive this object.
    std::shared_ptr<std::atomic<bool>> analyticsReady_ = std::make_shared<std::atomic<bool>>(false);

    int32_t Score = 0;
    int32_t HighScore = 0;
    int32_t currentActiveCircleRotatorIndex = 0;
    int32_t looseCount = 0;
    Vec3 beforeMenuCameraPos;
    float beforeMenuCameraSize = 0;
    bool isLoosed = false;
    int32_t PlusRockets = 1;
    int32_t TenScoreInRow = 0;
    int32_t SessionStartTime = 0;
    int32_t SessionPauseStartTime = 0;
    int32_t sessionPauseSumDuration = 0;
    bool _isSessionPaused = false;
    int64_t _sessionFpsSum = 0;
    int32_t _sessionFpsCount = 0;
    bool continuing_ = false;
    int32_t runStartSpeed_ = 0;
    // The run of this scene: not begun on the home panel, begun with its first session, over at its reset.
    enum class RunState { NotBegun, Begun, Over } run_ = RunState::NotBegun;

    friend struct GameManagerTestAccess;
    friend void ResetGameStatics();
};

}  // namespace qvr
