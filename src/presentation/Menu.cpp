#include "presentation/Menu.hpp"

#include <cstdio>

#include "audio/AudioManager.hpp"
#include "platform/Engine.hpp"
#include "platform/SceneObject.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/GameServicesManager.hpp"
#include "session/GameManager.hpp"

namespace qvr {
namespace {
void SetShown(const Ref<Button>& b, bool shown) {
    if (b) b->Object().SetActive(shown);
}
void SetShown(const Ref<TextLabel>& l, bool shown) {
    if (l) l->Object().SetActive(shown);
}
void SetShown(const Ref<SceneObject>& o, bool shown) {
    if (o) o->SetActive(shown);
}
bool Shown(const Ref<SceneObject>& o) { return o && o->ActiveSelf(); }
}  // namespace

void Menu::OnStart() {
    auto wire = [this](const Ref<Button>& b, void (Menu::*action)()) {
        if (b) b->onClick.Add(this, action);
    };
    wire(pauseBtn, &Menu::OnPauseClick);
    wire(whatAdButton, &Menu::OnResumeClick);
    wire(gameOverNoThanksBtn, &Menu::OnNoThanksClick);
    wire(gameOverPlayAgainBtn, &Menu::OnPlayAgainClick);
    wire(RestartBtn, &Menu::OnPauseRestartClick);
    wire(tapToPlayBtn, &Menu::OnTapToPlayClick);
    wire(pauseBackToHomeBtn, &Menu::OnHomeClick);
    wire(rateBtn, &Menu::OnRateClick);
    wire(shareBtn, &Menu::OnShareClick);
    wire(scoreboardBtn, &Menu::OnTopScoresClick);
    wire(soundBtn, &Menu::OnSoundClick);
    // CustomizeBtn has no action.
    Engine::Current().platform.onFocusLost.Add(this, &Menu::OnFocusLost);
    if (ShouldShowHome) {
        ShowHomePause(true);
        ShouldShowHome = false;
    }
}

void Menu::ShowHomePause(bool isHome) {
    isInHomeState = isHome;
    SetShown(homePauseComponents, true);
    SetShown(gameShowingScore, !isHome);
    SetShown(pauseBtn, false);
    SetShown(HomePausePausedText, !isHome);
    SetShown(plusArrow, !isHome);
    if (homePauseTapToPlayText) homePauseTapToPlayText->text = isHome ? "TAP TO PLAY" : "TAP TO CONTINUE";
    SetShown(RestartBtn, !isHome);
    // Nothing is wired to it, so a player would press it for nothing: it is never shown.
    SetShown(CustomizeBtn, false);
    SetShown(pauseBackToHomeBtn, !isHome);
    SetShown(scoreboardBtn, isHome);
    SetShown(rateBtn, isHome);
    if (isHome) return;
    if (homePausePanelImage) homePausePanelImage->color = colors::Clear;
    StartTask(LerpColor(homePausePanelImage, 0.3f, panelColor));
    if (gameManager) gameManager->TrackPauseSession();
    isPaused = true;
}

void Menu::OnPauseClick() {
    AnalyticsManager::LogEvent("MENU_CLICK_ON_PAUSE");
    ShowHomePause(false);
}

void Menu::OnTapToPlayClick() {
    SetShown(homePauseComponents, false);
    SetShown(pauseBtn, true);
    SetShown(gameShowingScore, true);
    SetShown(plusArrow, true);
    bool resumed = isPaused;
    if (isPaused) {
        if (gameManager) gameManager->TrackResumeSession();
        isPaused = false;
    } else if (gameManager) {
        gameManager->TrackStartSession();
    }
    AnalyticsManager::LogEvent("MENU_HOME_TAP_TO_PLAY", "IS_PAUSED", resumed ? "True" : "False");
}

void Menu::OnPauseRestartClick() {
    SetShown(pauseBtn, true);
    ParameterMap map;
    map.Add("action", std::string("pause, restart"));
    AnalyticsManager::LogEvent("MENU_RESTART_GAME", map);
    if (gameManager) StartTask(gameManager->ResetGame(false));
}

void Menu::OnPlayAgainClick() {
    ParameterMap map;
    map.Add("action", std::string("gameOver, playAgain"));
    AnalyticsManager::LogEvent("MENU_RESTART_GAME", map);
    if (gameManager) StartTask(gameManager->ResetGame(false));
}

void Menu::OnNoThanksClick() {
    ParameterMap map;
    map.Add("action", std::string("gameOver, noThanks"));
    AnalyticsManager::LogEvent("MENU_RESTART_GAME", map);
    if (gameManager) StartTask(gameManager->ResetGame(true));
}

void Menu::OnHomeClick() {
    AnalyticsManager::LogEvent("BTN_BACK_TO_HOME_CLICK");
    if (gameManager) StartTask(gameManager->ResetGame(true));
}

void Menu::OnResumeClick() {
    if (gameManager) gameManager->WatchAdAndResume();
}

void Menu::OnSoundClick() {
    if (auto audio = AudioManager::Instance()) audio->ToggleMutedState();
}

std::string Menu::GetMarketUrl() const {
    if (Engine::Current().platform.runtime == RuntimePlatform::IPhone) return StoreLinks::appStorePage;
    return StoreLinks::androidMarket;
}

void Menu::OnRateClick() {
    AnalyticsManager::LogEvent("BTN_RATE_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    Engine::Current().platform.OpenURL(GetMarketUrl());
}

void Menu::OnShareClick() {
    AnalyticsManager::LogEvent("BTN_SHARE_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    const std::string& page = Engine::Current().platform.runtime == RuntimePlatform::IPhone
                                  ? StoreLinks::appStorePage
                                  : StoreLinks::googlePlayPage;
    std::string text = "Check QVR - Quasar Vault Runner\n" + page;
    if (auto* share = Engine::Current().services.share) share->ShareText(text, true, "Select App To Share With");
}

void Menu::OnTopScoresClick() {
    AnalyticsManager::LogEvent("BTN_HIGH_SCORES_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    GameServicesManager::OpenScoreboard();
}

void Menu::OnDestroy() { Engine::Current().platform.onFocusLost.Remove(this, &Menu::OnFocusLost); }

// Players expect a game to pause when they switch away; only a run in play has anything to pause.
void Menu::OnFocusLost() {
    if (IsShowing() || !pauseBtn || !pauseBtn->Visible()) return;
    OnPauseClick();
}

void Menu::OnFrame() {
    Input& input = Engine::Current().input;
    if (input.KeyDown(Key::Space) && IsShowing()) {
        if (Ref<Button> main = MainButton(); main && main->Visible()) {
            // Selected, so the same press does not also fire the rocket once the panel closes.
            input.SetSelected(&main->Object());
            Scene::Contain("click", &main->Object(), [&] { main->onClick.Raise(); });
        }
    }
    if (soundImage) {
        auto audio = AudioManager::Instance();
        soundImage->sprite = audio && audio->GetMutedState() ? soundOffSprite : soundOnSprite;
    }
    if (!gameManager) return;
    // Labels are rewritten only when the numbers change, so a steady frame allocates nothing.
    int32_t high = gameManager->getHighScore(), score = gameManager->getScore();
    char buf[16];
    if (high != shownHighScore_) {
        std::snprintf(buf, sizeof buf, "%d", high);
        if (GameOverHighScoreTxt) GameOverHighScoreTxt->text = buf;
        if (homeHighScoreTxt) homeHighScoreTxt->text = buf;
        shownHighScore_ = high;
    }
    if (score != shownScore_) {
        std::snprintf(buf, sizeof buf, "%d", score);
        if (scoreTxt) scoreTxt->text = buf;
        shownScore_ = score;
    }
}

void Menu::ShowGameOver(bool watchAdToResumeAvaiable) {
    SetShown(gameOverComponents, true);
    SetShown(pauseBtn, false);
    SetShown(adAvailableComponents, watchAdToResumeAvaiable);
    SetShown(noAdAvailableComponents, !watchAdToResumeAvaiable);
    SetShown(gameShowingScore, watchAdToResumeAvaiable);
    if (gameOverPanelImage) gameOverPanelImage->color = colors::Clear;
    StartTask(LerpColor(gameOverPanelImage, 0.3f, panelColor));
}

Task Menu::HideGameOver() {
    co_await RunToEnd(LerpColor(gameOverPanelImage, 0.3f, colors::Clear));
    SetShown(gameOverComponents, false);
    SetShown(pauseBtn, true);
    SetShown(gameShowingScore, true);
}

Task Menu::LerpColor(Ref<Image> panelImage, float lerpSpeed, Color newColor) {
    const Time& time = Engine::Current().time;
    float t = 0;
    Color start = panelImage ? panelImage->color : Color();
    while (t < 1) {
        t += time.DeltaTime() * (time.TimeScale() / lerpSpeed);
        if (panelImage) panelImage->color = Lerp(start, newColor, t);
        co_await NextFrame{};
    }
}

bool Menu::IsShowing() const {
    if (Shown(gameOverComponents)) return true;
    return Shown(homePauseComponents);
}

Ref<Button> Menu::MainButton() const {
    if (Shown(gameOverComponents)) return Shown(adAvailableComponents) ? whatAdButton : gameOverPlayAgainBtn;
    if (Shown(homePauseComponents)) return tapToPlayBtn;
    return {};
}

}  // namespace qvr
