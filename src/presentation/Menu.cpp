#include "presentation/Menu.hpp"

#include "audio/AudioManager.hpp"
#include "engine/Engine.hpp"
#include "engine/scene/LinearFade.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/text/NumberText.hpp"
#include "services/AnalyticsManager.hpp"
#include "services/GameServicesManager.hpp"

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
    wire(offerPlayAgainBtn, &Menu::OnPlayAgainClick);
    wire(gameOverHomeBtn, &Menu::OnHomeClick);
    wire(gameOverScoreboardBtn, &Menu::OnTopScoresClick);
    wire(gameOverShareBtn, &Menu::OnShareClick);
    // CustomizeBtn has no action.
    // The home/pause panel's sky is its main button, as its "TAP TO PLAY" or "TAP TO CONTINUE" says;
    // Space presses it too.
    if (homePausePanelImage)
        homePausePanelImage->tapPresses = homePausePanelImage->spacePresses = tapToPlayBtn;
    focusLost_ = GetEngine().platform.onFocusLost.Add(this, &Menu::OnFocusLost);
    // Every scene holds one run: the best it starts with is the one to beat.
    if (gameManager) bestAtStart_ = gameManager->getHighScore();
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
    // Escape off Android: back from the pause panel to the run (the home panel has nowhere to go back to).
    if (homePausePanelImage)
        homePausePanelImage->backPresses = !isHome && !OnAndroid() ? tapToPlayBtn : Ref<Button>();
    if (isHome) return;
    if (homePausePanelImage) homePausePanelImage->color = colors::Clear;
    StartTask(LerpColor(homePausePanelImage, 0.3f, panelColor));
    if (gameManager) gameManager->TrackPauseSession();
    isPaused = true;
}

void Menu::OnPauseClick() {
    if (leaving_) return;
    AnalyticsManager::LogEvent("MENU_CLICK_ON_PAUSE");
    ShowHomePause(false);
}

void Menu::OnTapToPlayClick() {
    if (leaving_) return;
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
    if (leaving_) return;
    SetShown(pauseBtn, true);
    LeaveRun(false, "MENU_RESTART_GAME", "pause, restart");
}

void Menu::OnPlayAgainClick() { LeaveRun(false, "MENU_RESTART_GAME", "gameOver, playAgain"); }

void Menu::OnNoThanksClick() { LeaveRun(true, "MENU_RESTART_GAME", "gameOver, noThanks"); }

void Menu::OnHomeClick() { LeaveRun(true, "BTN_BACK_TO_HOME_CLICK"); }

// Once a reset is on its way the scene is being covered and reloaded: the panel's buttons have done their
// part, and a second press would start a second reset (or play on under the cover).
void Menu::LeaveRun(bool showHome, const char* event, const char* action) {
    if (leaving_) return;
    if (action) {
        ParameterMap map;
        map.Add("action", std::string(action));
        AnalyticsManager::LogEvent(event, map);
    } else {
        AnalyticsManager::LogEvent(event);
    }
    if (!gameManager) return;
    leaving_ = true;
    StartTask(gameManager->ResetGame(showHome));
}

// One video per offer: a press does nothing while a video plays, once its reward has come (the run is on
// its way back), or while the panel fades out.
bool Menu::OfferBusy() const {
    if (leaving_ || hidingGameOver_ || !gameManager) return true;
    return gameManager->IsContinuing() || gameManager->IsWatchingAd();
}

void Menu::OnResumeClick() {
    if (!OfferBusy()) gameManager->WatchAdAndResume();
}

void Menu::OnSoundClick() {
    if (auto audio = AudioManager::Instance()) audio->ToggleMutedState();
}

bool Menu::OnAndroid() const { return GetEngine().platform.runtime == RuntimePlatform::Android; }

// The store app's own link where there is a store app; a desktop or a browser opens the store's web page.
std::string Menu::GetMarketUrl() const {
    switch (GetEngine().platform.runtime) {
        case RuntimePlatform::IPhone: return StoreLinks::appStorePage;
        case RuntimePlatform::Android: return StoreLinks::androidMarket;
        case RuntimePlatform::Other: break;
    }
    return StoreLinks::googlePlayPage;
}

void Menu::OnRateClick() {
    AnalyticsManager::LogEvent("BTN_RATE_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    GetEngine().platform.OpenURL(GetMarketUrl());
}

void Menu::OnShareClick() {
    AnalyticsManager::LogEvent("BTN_SHARE_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    const std::string& page = GetEngine().platform.runtime == RuntimePlatform::IPhone
                                  ? StoreLinks::appStorePage
                                  : StoreLinks::googlePlayPage;
    std::string text = "Check QVR - Quasar Vault Runner\n" + page;
    if (auto* share = GetEngine().services.share) share->ShareText(text, true, "Select App To Share With");
}

void Menu::OnTopScoresClick() {
    AnalyticsManager::LogEvent("BTN_HIGH_SCORES_CLICK", "IS_FROM_HOME", isInHomeState ? "True" : "False");
    GameServicesManager::OpenScoreboard();
}

void Menu::OnDestroy() { GetEngine().platform.onFocusLost.Remove(focusLost_); }

bool Menu::InPlay() const { return !IsShowing() && pauseBtn && pauseBtn->Visible(); }

// Players expect a game to pause when they switch away; only a run in play has anything to pause.
void Menu::OnFocusLost() {
    if (InPlay()) OnPauseClick();
}

bool Menu::RunSetBest() const { return gameManager && gameManager->getScore() > bestAtStart_; }

void Menu::OnFrame() {
    if (worldCamera) worldCamera->drawWorldText = !IsShowing();
    // Off Android, Escape in a run pauses it, as a desktop or browser player expects (on Android it is
    // the back button, which quits). On a panel the UI gives it to the panel's back button.
    if (GetEngine().input.KeyDown(Key::Escape) && !OnAndroid() && InPlay()) OnPauseClick();
    UpdateGameOver();
    if (soundImage) {
        auto audio = AudioManager::Instance();
        soundImage->sprite = audio && audio->GetMutedState() ? soundOffSprite : soundOnSprite;
    }
    if (!gameManager) return;
    // Labels are rewritten only when the numbers change, so a steady frame allocates nothing.
    int32_t high = gameManager->getHighScore(), score = gameManager->getScore();
    if (high != shownHighScore_) {
        const IntText text(high);
        if (GameOverHighScoreTxt) GameOverHighScoreTxt->text = text.View();
        if (homeHighScoreTxt) homeHighScoreTxt->text = text.View();
        shownHighScore_ = high;
    }
    if (score != shownScore_) {
        if (scoreTxt) scoreTxt->text = IntText(score).View();
        shownScore_ = score;
    }
}

void Menu::ShowGameOver(bool watchAdToResumeAvaiable) {
    // A loss under the pause panel ends the pause there: the game-over panel takes its place, so neither
    // a continue nor the fade-out uncovers it.
    if (isPaused) {
        SetShown(homePauseComponents, false);
        isPaused = false;
    }
    SetShown(gameOverComponents, true);
    SetShown(pauseBtn, false);
    SetShown(adAvailableComponents, watchAdToResumeAvaiable);
    SetShown(noAdAvailableComponents, !watchAdToResumeAvaiable);
    // The panel shows the score itself: the HUD's, dimmed behind it, would be the same number once more.
    SetShown(gameShowingScore, false);
    SetShown(whatAdButton, watchAdToResumeAvaiable);
    const bool best = RunSetBest();
    SetShown(gameOverTitle, !best);
    SetShown(newBestTitle, best);
    SetShown(gameOverBest, !best);
    // The panel needs a press on one of its buttons: no tap on the sky, Space for PLAY AGAIN (never a
    // video), and off Android Escape goes home (NO THANKS with the offer).
    if (gameOverPanelImage) {
        gameOverPanelImage->spacePresses = MainButton();
        gameOverPanelImage->backPresses = OnAndroid()               ? Ref<Button>()
                                          : watchAdToResumeAvaiable ? gameOverNoThanksBtn
                                                                    : gameOverHomeBtn;
    }
    choicesFrom_ = GetEngine().time.GameSeconds() + kAppearSeconds;
    sawVideo_ = false;
    SetGameOverButtonsTakePresses(false);
    if (gameOverPanelImage) gameOverPanelImage->color = colors::Clear;
    StartTask(LerpColor(gameOverPanelImage, kAppearSeconds, panelColor));
}

bool Menu::TakesGameOverChoices() const {
    // Within a microsecond: the fade's last step lands on the frame at which the sum reaches its length.
    return GameOverShown() && GetEngine().time.GameSeconds() >= choicesFrom_ - 1e-6 && !OfferBusy();
}

void Menu::SetGameOverButtonsTakePresses(bool take) {
    for (const Ref<Button>* b :
         {&whatAdButton, &offerPlayAgainBtn, &gameOverNoThanksBtn, &gameOverPlayAgainBtn, &gameOverHomeBtn,
          &gameOverScoreboardBtn, &gameOverShareBtn})
        if (*b) (*b)->interactable = take;
}

void Menu::UpdateGameOver() {
    if (!GameOverShown()) return;
    // A video covered the panel: once it is gone, the panel appears again before it takes a choice, so
    // the press that closed the video (or the one after) is not taken as one.
    const bool video = gameManager && gameManager->IsWatchingAd();
    if (sawVideo_ && !video) choicesFrom_ = GetEngine().time.GameSeconds() + kAppearSeconds;
    sawVideo_ = video;
    SetGameOverButtonsTakePresses(TakesGameOverChoices());
    if (OfferShown()) SetShown(whatAdButton, gameManager && gameManager->CanWatchAd());
}

Task Menu::HideGameOver() {
    hidingGameOver_ = true;
    co_await RunToEnd(LerpColor(gameOverPanelImage, 0.3f, colors::Clear));
    hidingGameOver_ = false;
    SetShown(gameOverComponents, false);
    SetShown(pauseBtn, true);
    SetShown(gameShowingScore, true);
}

Task Menu::LerpColor(const Ref<Image>& panelImage, float lerpSpeed, Color newColor) {
    return LinearFade(GetEngine().time, lerpSpeed, [panelImage, newColor] {
        Color start = panelImage ? panelImage->color : Color();
        return [panelImage, start, newColor](float t) {
            if (panelImage) panelImage->color = Lerp(start, newColor, t);
        };
    });
}

bool Menu::IsShowing() const {
    if (GameOverShown()) return true;
    return Shown(homePauseComponents);
}

Ref<Button> Menu::MainButton() const {
    if (GameOverShown()) return OfferShown() ? offerPlayAgainBtn : gameOverPlayAgainBtn;
    if (Shown(homePauseComponents)) return tapToPlayBtn;
    return {};
}

bool Menu::GameOverShown() const { return Shown(gameOverComponents); }

bool Menu::OfferShown() const { return GameOverShown() && Shown(adAvailableComponents); }

}  // namespace qvr
