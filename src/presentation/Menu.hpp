// The home, pause and game-over panels: wires every button to its action, shows and hides the widget
// groups of each state, fades the panel backgrounds and keeps the sound icon and score labels current.
#pragma once

#include <string>

#include "engine/core/CallbackList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/Task.hpp"
#include "engine/ui/UI.hpp"
#include "presentation/PlaySession.hpp"

namespace qvr {

// Store page addresses and the share text's link: configuration.
struct StoreLinks {
    static inline std::string appStorePage = "https://apps.apple.com/app/id0000000000";
    static inline std::string androidMarket = "market://details?id=com.qvr.quasarvaultrunner";
    static inline std::string googlePlayPage =
        "https://play.google.com/store/apps/details?id=com.qvr.quasarvaultrunner";
};

class Menu : public Component {
public:
    static inline bool ShouldShowHome = true;

    Ref<PlaySession> gameManager;
    Ref<Button> pauseBtn, whatAdButton, gameOverNoThanksBtn, gameOverPlayAgainBtn, RestartBtn, CustomizeBtn,
        tapToPlayBtn, pauseBackToHomeBtn, rateBtn, shareBtn, scoreboardBtn, soundBtn;
    // The game-over panel's own: PLAY AGAIN beside the offer, and home, leaderboard and share without it.
    Ref<Button> offerPlayAgainBtn, gameOverHomeBtn, gameOverScoreboardBtn, gameOverShareBtn;
    Ref<TextLabel> GameOverHighScoreTxt, homeHighScoreTxt, scoreTxt, gameShowingScore, HomePausePausedText,
        homePauseTapToPlayText;
    Ref<SceneObject> gameOverComponents, adAvailableComponents, noAdAvailableComponents, homePauseComponents,
        plusArrow;
    Ref<Image> homePausePanelImage, gameOverPanelImage, soundImage;
    // The game-over headline: "GAME OVER", or "NEW BEST" when the run set the best score, which then also
    // hides the best score under the score (the same number).
    Ref<TextLabel> gameOverTitle, newBestTitle;
    Ref<SceneObject> gameOverBest;
    // The world's camera: its labels ("+N") hide while a panel is over the world.
    Ref<Camera> worldCamera;
    Color panelColor{0.03f, 0.02f, 0.1f, 0.9f};
    SpritePtr soundOnSprite, soundOffSprite;

    void OnStart() override;
    void OnFrame() override;
    void OnDestroy() override;

    void ShowGameOver(bool watchAdToResumeAvaiable);
    Task HideGameOver();
    bool IsShowing() const;
    bool IsInHomeState() const { return isInHomeState; }
    // The run on screen has beaten the best score it started with.
    bool RunSetBest() const;
    bool IsPaused() const { return isPaused; }

    // The pause button's action, also used when the window loses focus.
    void OnPauseClick();
    // The button that Space presses on the panel that is showing (none while playing): TAP TO PLAY or
    // TAP TO CONTINUE, or PLAY AGAIN on either game-over form.
    Ref<Button> MainButton() const;
    bool GameOverShown() const;
    bool OfferShown() const;  // the game-over panel in its form with the offer to continue
    // The game-over panel takes a choice: it has finished appearing and nothing else is under way.
    bool TakesGameOverChoices() const;

    // How long the game-over panel takes to appear, before which a press is no choice.
    static constexpr float kAppearSeconds = 0.3f;

private:
    bool OnAndroid() const;
    bool InPlay() const;  // a run on screen, no panel: what pausing applies to
    // Every way out of a run: its event (with an "action" when given), then the reset towards home or
    // straight into a new run. Once per menu: the reset reloads the scene.
    void LeaveRun(bool showHome, const char* event, const char* action = nullptr);
    bool OfferBusy() const;
    // Once a frame on the game-over panel: whether its buttons take presses, and whether a video is there
    // for the watch button to show.
    void UpdateGameOver();
    void SetGameOverButtonsTakePresses(bool take);
    void OnFocusLost();
    void ShowHomePause(bool isHome = false);
    Task LerpColor(const Ref<Image>& panelImage, float lerpSpeed, Color newColor);
    std::string GetMarketUrl() const;
    void OnResumeClick();
    void OnPauseRestartClick();
    void OnPlayAgainClick();
    void OnNoThanksClick();
    void OnSoundClick();
    void OnTapToPlayClick();
    void OnHomeClick();
    void OnRateClick();
    void OnShareClick();
    void OnTopScoresClick();

    bool isPaused = false;
    bool isInHomeState = false;
    bool leaving_ = false;         // a reset this menu started is under way
    bool hidingGameOver_ = false;  // the game-over panel is fading out
    double choicesFrom_ = 0;       // game time from which the game-over panel takes a choice
    bool sawVideo_ = false;        // a video was on screen at the last game-over frame
    int32_t shownScore_ = -1, shownHighScore_ = -1;
    int32_t bestAtStart_ = 0;
    CallbackToken focusLost_ = 0;
};

}  // namespace qvr
