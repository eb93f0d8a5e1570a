#include "session/GameManager.hpp"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "audio/AudioManager.hpp"
#include "generation/GameColors.hpp"
#include "platform/Engine.hpp"
#include "platform/Log.hpp"
#include "platform/Random.hpp"
#include "presentation/Menu.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/Flavor.hpp"
#include "services/GameServicesManager.hpp"
#include "services/RemoteConfigManager.hpp"

namespace qvr {

// ---- Set-up and start -------------------------------------------------------------------------------

void GameManager::OnCreate() {
    Engine& engine = Engine::Current();
    // The test flag and Instance come before every outside call: those calls read them.
    isTestApp_ = Flavor::ShowTestAd;
    if (!isTestApp_) isTestApp_ = engine.platform.isDebugBuild;
    instance_ = RefTo(this);
    engine.platform.SetTargetFrameRate(300);
    HighScore = engine.Store().GetInt("high_score", 0);
    GameServicesManager::ReportHighScore(HighScore);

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
    if (auto* client = Engine::Current().services.gameServices) {
        client->Authenticate(SignInMode::PromptAlways, [](SignInStatus status) {
            Log::Info(std::string("SSSSS/ google sign-in error: ") + SignInStatusName(status));
        });
    }
    if (CurrentRotatorSpeed == 0) {
        auto remote = RemoteConfigManager::Instance();
        CurrentRotatorSpeed = remote ? remote->GetStartSpeed() : RemoteConfigManager::DefaultStartSpeed;
    }
    StartTask(RunEverySecond());
}

void GameManager::OnFrame() {
    Engine& engine = Engine::Current();
    // The Android back button.
    if (engine.platform.runtime == RuntimePlatform::Android && engine.input.KeyDown(Key::Escape)) ExitGame();
}

// ---- Accessors and chance ---------------------------------------------------------------------------

bool GameManager::IsMenuOpen() const { return menu && menu->IsShowing(); }

void GameManager::ExitGame() { Engine::Current().platform.Quit(); }

bool GameManager::chance(int32_t percent) {
    // A generator of its own, seeded by the platform, as every call makes a fresh one.
    Random generator(Engine::Current().NewGeneratorSeed());
    int r = generator.Range(0, 100);
    return r <= percent;
}

// ---- Session tracking -------------------------------------------------------------------------------

namespace {
int32_t WholeSeconds(float seconds) { return static_cast<int32_t>(seconds); }
float Clock() { return Engine::Current().time.GameTime(); }
}  // namespace

void GameManager::TrackStartSession() {
    float now = Clock();
    SessionPauseStartTime = 0;
    sessionPauseSumDuration = 0;
    _sessionFpsSum = 0;
    _sessionFpsCount = 0;
    sessionAverageFPS = 0;
    SessionStartTime = WholeSeconds(now);
    if (auto audio = AudioManager::Instance()) {
        audio->UnPauseAllSounds();
        audio->PlayTheme(true);
    }
    Log::Info("SSSSS/ TrackStartSession()");
}

void GameManager::TrackPauseSession() {
    SessionPauseStartTime = WholeSeconds(Clock());
    Log::Info("SSSSS/ TrackPauseSession()");
    _isSessionPaused = true;
    if (auto audio = AudioManager::Instance()) audio->PauseAllSounds();
}

void GameManager::TrackResumeSession() {
    int32_t duration = WholeSeconds(Clock() - static_cast<float>(SessionPauseStartTime));
    SessionPauseStartTime = 0;
    sessionPauseSumDuration += duration;
    Log::Info("SSSSS/ TrackResumeSession(duration: " + std::to_string(duration) +
              ", totalPauseDuration: " + std::to_string(sessionPauseSumDuration) + ")");
    _isSessionPaused = false;
    if (auto audio = AudioManager::Instance()) audio->UnPauseAllSounds();
}

float GameManager::GetSessionDuration() const {
    return Clock() - static_cast<float>(SessionStartTime) - static_cast<float>(sessionPauseSumDuration);
}

Task GameManager::RunEverySecond() {
    while (true) {
        if (_isSessionPaused) {
            co_await NextFrame{};
            continue;
        }
        double frameTime = Engine::Current().time.DeltaTime();
        // A zero-length frame has no finite rate; it gives no sample rather than a bogus one.
        if (frameTime > 0) {
            double rate = 1.0 / frameTime;
            if (rate < static_cast<double>(std::numeric_limits<int64_t>::max())) {
                _sessionFpsSum += static_cast<int64_t>(rate);
                _sessionFpsCount += 1;
            }
        }
        co_await Seconds{1.0f};
    }
}

// ---- Store flavour ----------------------------------------------------------------------------------

void GameManager::LogStoreFlavor(RuntimePlatform runtime, FirstAnalytics* first, SecondAnalytics* second) {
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
    if (second) second->SetUserBirthYear(code);
}

}  // namespace qvr

namespace qvr {

// ---- Background gradient and score count-up ---------------------------------------------------------

void GameManager::InitializeGameObjects() {
    if (!bgGradient) return;
    // A copy of its own, so the fades never touch the scene's shared material.
    bgGradient->material = bgGradient->material ? bgGradient->material->Copy() : std::make_shared<Material>();
    bgGradient->material->SetColor("_ColorBot", GameColors::getCurrentBgColor(0)->botColor);
    bgGradient->material->SetColor("_ColorTop", GameColors::getCurrentBgColor(0)->topColor);
}

}  // namespace qvr
