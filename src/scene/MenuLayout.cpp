#include "scene/MenuLayout.hpp"

#include <cmath>
#include <string>

#include "engine/scene/SceneObject.hpp"
#include "presentation/Menu.hpp"
#include "scene/CanvasLabel.hpp"
#include "scene/ProceduralArt.hpp"

namespace qvr {
namespace {
constexpr Color kText{1, 1, 1, 1};
constexpr Color kDim{0.78f, 0.74f, 0.95f, 1};
constexpr Color kAccent{1.0f, 0.76f, 0.18f, 1};    // warm gold for the main call to action
constexpr Color kAccent2{0.27f, 0.86f, 0.73f, 1};  // teal for the watch-video offer
// The home panel's sky lets the world show through (its labels hide behind every panel); the pause and
// game-over panels (Menu::panelColor) are darker.
constexpr Color kHomeScrim{0.03f, 0.02f, 0.1f, 0.55f};
constexpr float kBadgeSize = 92;

// Puts every widget under `root` (but its full-screen panel) above `panelOrder`, keeping their relative
// order.
void RaiseAbove(SceneObject& root, int panelOrder) {
    for (auto& c : root.Components())
        if (auto* w = dynamic_cast<UIWidget*>(c.get())) {
            auto* img = dynamic_cast<Image*>(w);
            if ((!img || !img->fullScreen) && w->sortingOrder <= panelOrder) w->sortingOrder += panelOrder;
        }
    for (auto* child : root.Children()) RaiseAbove(*child, panelOrder);
}

struct Builder {
    Scene& scene;

    SceneObject& Group(SceneObject* parent, const char* name) { return scene.CreateObject(name, parent); }

    TextLabel& Label(SceneObject* parent, const char* name, Vec2 center, float size, std::string text,
                     Color color = kText, int order = 30, Vec2 box = {}) {
        return AddCanvasLabel(scene, parent, name, center, size, std::move(text), color, order, box);
    }

    Button& TextButton(SceneObject* parent, const char* name, Vec2 center, Vec2 size, Color fill,
                       std::string caption, float captionSize, Color captionColor,
                       TextLabel** captionOut = nullptr) {
        return AddTextButton(scene, parent, name, center, size, fill, std::move(caption), captionSize,
                             captionColor, 40, captionOut);
    }

    // A round button with an icon.
    Button& IconButton(SceneObject* parent, const char* name, Vec2 center, float size, SpritePtr icon,
                       Image** iconOut = nullptr) {
        return AddIconButton(scene, parent, name, center, size, std::move(icon), 40, iconOut);
    }
};

// The home/pause panel's small round buttons: one row of four, evenly spaced. The home layout shows the
// leaderboard, rate, share and sound buttons; the pause layout puts restart and back-to-home in the first
// two places, so each layout is a full, balanced row.
constexpr float kRowY = 1420, kRowButton = 140;
constexpr float RowX(int i) { return 540 + (static_cast<float>(i) - 1.5f) * 200; }
// The game-over panel's row without the offer: home, leaderboard and share, under PLAY AGAIN.
constexpr float kGameOverRowY = 1520;
constexpr float GameOverRowX(int i) { return 540 + (static_cast<float>(i) - 1) * 200; }
}  // namespace

MenuWidgets BuildMenu(Scene& scene, SceneObject& canvas) {
    Builder ui{scene};
    auto& menuObject = ui.Group(&canvas, "Menu");
    auto& menu = menuObject.AddComponent<Menu>();
    MenuWidgets out;
    out.menu = &menu;

    // In-game HUD, in its band (see MenuLayout.hpp).
    auto& pause = ui.IconButton(&menuObject, "pauseBtn", {88, kHudRow}, 120, art::PauseIcon());
    AnchorWidgets(pause.Object(), anchors::TopLeft);
    auto& score =
        ui.Label(&menuObject, "gameShowingScore", {540, kHudRow - 6}, 96, "0", kText, 20, {640, 140});
    AnchorWidgets(score.Object(), anchors::Top);
    auto& plusArrow = ui.Group(&menuObject, "plusArrow");
    auto& plusIndicator = ui.Group(&plusArrow, "plusRocket");
    auto& plusIcon = plusIndicator.AddComponent<Image>();
    plusIcon.fill = Image::Fill::Sprite;
    plusIcon.sprite = art::PlusRocketIcon();
    plusIcon.center = {kCanvasWidth - 88, kHudRow};
    plusIcon.size = {kBadgeSize, kBadgeSize};
    plusIcon.blocksPointer = false;
    plusIcon.sortingOrder = 20;
    AnchorWidgets(plusArrow, anchors::TopRight);
    out.plusRocketAnimator = &plusIndicator.AddComponent<Animator>();
    Ref<Image> plusRef = RefTo(plusIcon);
    // "Gain" pops the badge in; "Lost" puts it back to rest (the session hides it at once).
    out.plusRocketAnimator->AddClip({"Gain", 0.4f, [plusRef](float t) {
                                         if (!plusRef) return;
                                         float k = t < 0.6f
                                                       ? 0.4f + t
                                                       : 1.0f + 0.25f * std::sin(kPi * (t - 0.6f) / 0.4f);
                                         plusRef->size = {kBadgeSize * k, kBadgeSize * k};
                                     }});
    out.plusRocketAnimator->AddClip({"Lost", 0.01f, [plusRef](float) {
                                         if (plusRef) plusRef->size = {kBadgeSize, kBadgeSize};
                                     }});

    // Home / pause panel: one group, two layouts, over a scrim that keeps planets from crossing the text.
    auto& homePause = ui.Group(&menuObject, "homePauseComponents");
    auto& homePanel = AddFullScreenPanel(scene, &homePause, "homePausePanel", kHomeScrim, 25);
    ui.Label(&homePause, "Title", {540, 520}, 200, "QVR", kText, 30);
    ui.Label(&homePause, "Subtitle", {540, 685}, 46, "QUASAR VAULT RUNNER", kDim, 30);
    auto& paused = ui.Label(&homePause, "HomePausePausedText", {540, 820}, 90, "PAUSED", kAccent, 30);
    ui.Label(&homePause, "BestCaption", {540, 950}, 44, "BEST", kDim, 30);
    auto& homeHigh = ui.Label(&homePause, "homeHighScoreTxt", {540, 1030}, 80, "0", kText, 30);
    TextLabel* tapCaption = nullptr;
    auto& tapToPlay = ui.TextButton(&homePause, "tapToPlayBtn", {540, 1220}, {820, 170}, kAccent,
                                    "TAP TO PLAY", 64, Color(0.16f, 0.07f, 0.2f, 1), &tapCaption);
    auto& restart = ui.IconButton(&homePause, "RestartBtn", {RowX(0), kRowY}, kRowButton, art::RestartIcon());
    auto& backHome =
        ui.IconButton(&homePause, "pauseBackToHomeBtn", {RowX(1), kRowY}, kRowButton, art::HomeIcon());
    auto& board =
        ui.IconButton(&homePause, "scoreboardBtn", {RowX(0), kRowY}, kRowButton, art::LeaderboardIcon());
    auto& rate = ui.IconButton(&homePause, "rateBtn", {RowX(1), kRowY}, kRowButton, art::RateIcon());
    auto& share = ui.IconButton(&homePause, "shareBtn", {RowX(2), kRowY}, kRowButton, art::ShareIcon());
    Image* soundIcon = nullptr;
    auto& sound =
        ui.IconButton(&homePause, "soundBtn", {RowX(3), kRowY}, kRowButton, art::SoundOnIcon(), &soundIcon);
    // Kept for the menu, which wires nothing to it: never shown (a control that did nothing).
    auto& customize = ui.IconButton(&homePause, "CustomizeBtn", {540, 1700}, 130, art::PlayIcon());
    customize.Object().SetActive(false);

    // Game-over panel, with and without the offer to continue.
    auto& gameOver = ui.Group(&menuObject, "gameOverComponents");
    auto& gameOverPanel =
        AddFullScreenPanel(scene, &gameOver, "gameOverPanel", Color(0.03f, 0.02f, 0.1f, 0.9f), 50);
    // The headline says NEW BEST when the run set it, and the best score below the score then goes: it
    // is the same number.
    auto& gameOverTitle = ui.Label(&gameOver, "GameOverTitle", {540, 520}, 108, "GAME OVER", kText, 55);
    auto& newBest = ui.Label(&gameOver, "NewBest", {540, 520}, 120, "NEW BEST", kAccent, 56, {900, 200});
    newBest.Object().SetActive(false);
    auto& scoreTxt = ui.Label(&gameOver, "scoreTxt", {540, 760}, 220, "0", kAccent, 55);
    auto& bestParts = ui.Group(&gameOver, "gameOverBest");
    ui.Label(&bestParts, "GameOverBestCaption", {540, 940}, 44, "BEST", kDim, 55);
    auto& gameOverHigh = ui.Label(&bestParts, "GameOverHighScoreTxt", {540, 1015}, 72, "0", kText, 55);
    // With the offer: the video is the highlighted choice, a retry is still one press (and Space's), and
    // NO THANKS goes home. The hint is the watch button's child, so it goes when the button does.
    auto& adParts = ui.Group(&gameOver, "adAvailableComponents");
    auto& watchAd = ui.TextButton(&adParts, "whatAdButton", {540, 1240}, {760, 170}, kAccent2, "WATCH VIDEO",
                                  60, Color(0.05f, 0.12f, 0.14f, 1));
    ui.Label(&watchAd.Object(), "WatchAdHint", {540, 1365}, 40, "TO CONTINUE THIS RUN", kDim, 56);
    auto& offerPlayAgain = ui.TextButton(&adParts, "offerPlayAgainBtn", {540, 1540}, {600, 140},
                                         Color(1, 1, 1, 0.16f), "PLAY AGAIN", 54, kText);
    auto& noThanks = ui.TextButton(&adParts, "gameOverNoThanksBtn", {540, 1710}, {460, 110},
                                   Color(1, 1, 1, 0.1f), "NO THANKS", 44, kDim);
    // Without it: PLAY AGAIN, and a row of home, leaderboard and share.
    auto& noAdParts = ui.Group(&gameOver, "noAdAvailableComponents");
    auto& playAgain = ui.TextButton(&noAdParts, "gameOverPlayAgainBtn", {540, 1280}, {700, 170}, kAccent,
                                    "PLAY AGAIN", 64, Color(0.16f, 0.07f, 0.2f, 1));
    auto& gameOverHome = ui.IconButton(&noAdParts, "gameOverHomeBtn", {GameOverRowX(0), kGameOverRowY},
                                       kRowButton, art::HomeIcon());
    auto& gameOverBoard = ui.IconButton(&noAdParts, "gameOverScoreboardBtn", {GameOverRowX(1), kGameOverRowY},
                                        kRowButton, art::LeaderboardIcon());
    auto& gameOverShare = ui.IconButton(&noAdParts, "gameOverShareBtn", {GameOverRowX(2), kGameOverRowY},
                                        kRowButton, art::ShareIcon());
    // Layering: the game-over panel and everything on it above the HUD and the home/pause panel.
    RaiseAbove(gameOver, gameOverPanel.sortingOrder);
    gameOver.SetActive(false);

    menu.pauseBtn = RefTo(pause);
    menu.whatAdButton = RefTo(watchAd);
    menu.gameOverNoThanksBtn = RefTo(noThanks);
    menu.gameOverPlayAgainBtn = RefTo(playAgain);
    menu.offerPlayAgainBtn = RefTo(offerPlayAgain);
    menu.gameOverHomeBtn = RefTo(gameOverHome);
    menu.gameOverScoreboardBtn = RefTo(gameOverBoard);
    menu.gameOverShareBtn = RefTo(gameOverShare);
    menu.RestartBtn = RefTo(restart);
    menu.CustomizeBtn = RefTo(customize);
    menu.tapToPlayBtn = RefTo(tapToPlay);
    menu.pauseBackToHomeBtn = RefTo(backHome);
    menu.rateBtn = RefTo(rate);
    menu.shareBtn = RefTo(share);
    menu.scoreboardBtn = RefTo(board);
    menu.soundBtn = RefTo(sound);
    menu.GameOverHighScoreTxt = RefTo(gameOverHigh);
    menu.homeHighScoreTxt = RefTo(homeHigh);
    menu.scoreTxt = RefTo(scoreTxt);
    menu.gameShowingScore = RefTo(score);
    menu.HomePausePausedText = RefTo(paused);
    menu.homePauseTapToPlayText = RefTo(*tapCaption);
    menu.gameOverComponents = gameOver.GetRef();
    menu.adAvailableComponents = adParts.GetRef();
    menu.noAdAvailableComponents = noAdParts.GetRef();
    menu.homePauseComponents = homePause.GetRef();
    menu.plusArrow = plusArrow.GetRef();
    menu.gameOverTitle = RefTo(gameOverTitle);
    menu.newBestTitle = RefTo(newBest);
    menu.gameOverBest = bestParts.GetRef();
    menu.homePausePanelImage = RefTo(homePanel);
    menu.gameOverPanelImage = RefTo(gameOverPanel);
    menu.soundImage = RefTo(*soundIcon);
    menu.soundOnSprite = art::SoundOnIcon();
    menu.soundOffSprite = art::SoundOffIcon();

    // The configured layout is the playing one (what a scene started by "play again" shows); the menu
    // switches to the home layout at its start when the home panel is due.
    homePause.SetActive(false);

    out.inGameScore = &score;
    out.plusRocketIndicator = &plusIndicator;
    out.plusRocketIcon = &plusIcon;
    out.gameOver = &gameOver;
    out.newBest = &newBest;
    return out;
}

}  // namespace qvr
