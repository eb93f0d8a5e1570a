// The menu on the real scene: the home and pause layouts, every button's action and event, the panel
// fades, pausing on focus loss and the Space key pressing the shown panel's main button.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.hpp"
#include "scene/LeaderboardScreen.hpp"
#include "session/FlowFixture.hpp"

namespace qvr {
namespace {

using test::FlowOptions;
using test::ojson;
using Strings = std::vector<std::string>;

class MenuFlow : public test::FlowFixture {
protected:
    // On the home panel, the first frames done.
    void StartHome(FlowOptions options = {}) {
        options.play = false;
        Start(options);
    }
    // Playing, on the game-over panel with the offer (release, a video loaded, a landing made) or without.
    void StartGameOver(bool withOffer) {
        FlowOptions options;
        options.adFill = withOffer ? AdFill::Always : AdFill::Never;
        StartAndLand(options);
        LoseRun();
        ASSERT_EQ(OfferShown(), withOffer);
        StepSeconds(0.5f);
        MarkTrace();
    }
    std::vector<ojson> ParamsOf(const std::string& event) {
        std::vector<ojson> out;
        for (auto& e : Events(event)) out.push_back(e["params"]);
        return out;
    }
    static std::vector<ojson> One(const char* paramsJson) { return {ojson::parse(paramsJson)}; }
};

// ---- Layouts and the play, pause and continue taps ---------------------------------------------------

TEST_F(MenuFlow, HomeAndPauseLayoutsAndTheTapsThatLeaveThem) {
    // One row per widget. The three flags say whether it shows on the home panel, on the pause
    // panel and during play.
    struct Widget {
        const char* name;
        // Takes the menu as an argument instead of holding one, so the same table serves each
        // state the test passes through.
        std::function<bool(Menu&)> shown;
        bool home, pause, playing;
    };
    // Turns a pointer to a Menu field into a visibility check. The inner lambda copies the
    // pointer, so it stays valid after this call returns.
    auto button = [](Ref<Button> Menu::*field) { return [field](Menu& m) { return (m.*field)->Visible(); }; };
    auto label = [](Ref<TextLabel> Menu::*field) {
        return [field](Menu& m) { return (m.*field)->Visible(); };
    };
    // plusArrow has its own lambda because it is asked for ActiveInHierarchy, not Visible. As an
    // example of a row, shareBtn has true, true, false: it shows on both panels and goes once play
    // begins.
    const Widget widgets[] = {
        {"gameShowingScore", label(&Menu::gameShowingScore), false, true, true},
        {"pauseBtn", button(&Menu::pauseBtn), false, false, true},
        {"HomePausePausedText", label(&Menu::HomePausePausedText), false, true, false},
        {"plusArrow", [](Menu& m) { return m.plusArrow->ActiveInHierarchy(); }, false, true, true},
        {"RestartBtn", button(&Menu::RestartBtn), false, true, false},
        {"CustomizeBtn", button(&Menu::CustomizeBtn), false, false, false},
        {"pauseBackToHomeBtn", button(&Menu::pauseBackToHomeBtn), false, true, false},
        {"scoreboardBtn", button(&Menu::scoreboardBtn), true, false, false},
        {"rateBtn", button(&Menu::rateBtn), true, false, false},
        {"shareBtn", button(&Menu::shareBtn), true, true, false},
        {"soundBtn", button(&Menu::soundBtn), true, true, false},
        {"tapToPlayBtn", button(&Menu::tapToPlayBtn), true, true, false},
    };
    // The member pointer picks the table's column, so &Widget::pause compares each widget with its
    // pause flag. EXPECT rather than ASSERT lets one run report every widget that is wrong, by
    // name.
    auto expectLayout = [&](const char* state, bool Widget::*expected) {
        SCOPED_TRACE(state);
        for (const Widget& w : widgets) EXPECT_EQ(w.shown(GetMenu()), w.*expected) << w.name;
    };

    StartHome();
    expectLayout("home", &Widget::home);
    EXPECT_EQ(GetMenu().homePauseTapToPlayText->text, "TAP TO PLAY");
    EXPECT_TRUE(GetMenu().IsShowing());
    // The menu wires nothing to the customise button, so it stays in the scene but never shows.
    ASSERT_TRUE(GetMenu().CustomizeBtn);
    EXPECT_EQ(GetMenu().CustomizeBtn->onClick.Count(), 0u);

    Click("tapToPlayBtn");
    expectLayout("playing", &Widget::playing);
    EXPECT_FALSE(GetMenu().IsShowing());
    // The flag travels as the text "False" or "True", not as a JSON boolean. Starting and resuming
    // send the same event, and only this flag tells them apart.
    EXPECT_EQ(ParamsOf("MENU_HOME_TAP_TO_PLAY"), One(R"({"IS_PAUSED":"False"})"));
    EXPECT_EQ(CountLogs("SSSSS/ TrackStartSession()"), 1);
    EXPECT_TRUE(SoundOf(SoundName::Theme).source->IsPlaying());

    StepSeconds(2.0f);
    // Drops the events of the start, so that the full list of names below can be compared with the
    // pause event alone.
    MarkTrace();
    Click("pauseBtn");
    expectLayout("pause", &Widget::pause);
    EXPECT_EQ(GetMenu().homePauseTapToPlayText->text, "TAP TO CONTINUE");
    EXPECT_EQ(EventNames(), Strings{"MENU_CLICK_ON_PAUSE"});
    EXPECT_EQ(ParamsOf("MENU_CLICK_ON_PAUSE"), One("{}"));
    EXPECT_EQ(CountLogs("SSSSS/ TrackPauseSession()"), 1);
    EXPECT_TRUE(Gm().IsSessionPaused());

    StepSeconds(1.0f);
    MarkTrace();
    Click("tapToPlayBtn");
    expectLayout("playing again", &Widget::playing);
    // Read with no further frame after the click. The game-over panel differs: it stays active,
    // and counts as showing, until its fade-out ends.
    EXPECT_FALSE(GetMenu().homePauseComponents->ActiveSelf()) << "removed at once, without a fade";
    EXPECT_EQ(ParamsOf("MENU_HOME_TAP_TO_PLAY"), One(R"({"IS_PAUSED":"True"})"));
    // Matched by its beginning only, which leaves open what the log line has inside the
    // parentheses.
    EXPECT_EQ(LogsStartingWith("SSSSS/ TrackResumeSession(").size(), 1u);
    EXPECT_EQ(CountLogs("SSSSS/ TrackStartSession()"), 0) << "resuming starts no new session";
    EXPECT_FALSE(Gm().IsSessionPaused());
}

// ---- Buttons ----------------------------------------------------------------------------------------

TEST_F(MenuFlow, ResetButtonsLogTheirActionAndReloadTowardsPlayOrHome) {
    enum class From { Pause, GameOverWithoutOffer, GameOverWithOffer };
    struct Case {
        const char* button;
        From from;
        const char* event;
        const char* params;
        bool home;
    };
    const Case cases[] = {
        {"RestartBtn", From::Pause, "MENU_RESTART_GAME", R"({"action":"pause, restart"})", false},
        {"pauseBackToHomeBtn", From::Pause, "BTN_BACK_TO_HOME_CLICK", "{}", true},
        {"gameOverPlayAgainBtn", From::GameOverWithoutOffer, "MENU_RESTART_GAME",
         R"({"action":"gameOver, playAgain"})", false},
        {"gameOverNoThanksBtn", From::GameOverWithOffer, "MENU_RESTART_GAME",
         R"({"action":"gameOver, noThanks"})", true},
        // A retry is one press from either form; home is one press from either.
        {"offerPlayAgainBtn", From::GameOverWithOffer, "MENU_RESTART_GAME",
         R"({"action":"gameOver, playAgain"})", false},
        {"gameOverHomeBtn", From::GameOverWithoutOffer, "BTN_BACK_TO_HOME_CLICK", "{}", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        if (c.from == From::Pause) {
            Start();
            Click("pauseBtn");
            StepSeconds(0.5f);
            MarkTrace();
        } else {
            StartGameOver(c.from == From::GameOverWithOffer);
        }
        int loads = E().scene.LoadCount();

        Click(c.button);
        EXPECT_EQ(ParamsOf(c.event), One(c.params));
        ASSERT_TRUE(StepUntilReloaded());
        EXPECT_EQ(E().scene.LoadCount(), loads + 1);
        Step();
        Menu& menu = GetMenu();
        EXPECT_EQ(menu.IsShowing(), c.home);
        EXPECT_EQ(menu.IsInHomeState(), c.home);
        EXPECT_EQ(menu.pauseBtn->Visible(), !c.home);
        EXPECT_EQ(menu.gameShowingScore->Visible(), !c.home);
        EXPECT_EQ(menu.plusArrow->ActiveInHierarchy(), !c.home);
        EXPECT_FALSE(menu.gameOverComponents->ActiveSelf());
        EXPECT_EQ(CountLogs("SSSSS/ TrackStartSession()"), c.home ? 0 : 1)
            << "a new run starts only towards play";
        EXPECT_EQ(Events("ON_SCENE_START").size(), 1u);
    }
}

TEST_F(MenuFlow, RateShareAndScoreboardReportWhereTheyWerePressedFrom) {
    const std::string shareText = "Check QVR - Quasar Vault Runner\n";
    struct Case {
        const char* name;
        RuntimePlatform platform;
        bool fromPause;
        const char* button;
        const char* event;
        const char* isFromHome;
        std::string url;    // opened, if not empty
        std::string share;  // shared, if not empty
        bool leaderboard;
    };
    const Case cases[] = {
        {"rate, android", RuntimePlatform::Android, false, "rateBtn", "BTN_RATE_CLICK", "True",
         StoreLinks::androidMarket, "", false},
        {"rate, ios", RuntimePlatform::IPhone, false, "rateBtn", "BTN_RATE_CLICK", "True",
         StoreLinks::appStorePage, "", false},
        // No store app on a desktop or in a browser: the store's web page.
        {"rate, other", RuntimePlatform::Other, false, "rateBtn", "BTN_RATE_CLICK", "True",
         StoreLinks::googlePlayPage, "", false},
        {"share, android", RuntimePlatform::Android, false, "shareBtn", "BTN_SHARE_CLICK", "True", "",
         shareText + StoreLinks::googlePlayPage, false},
        {"share, ios", RuntimePlatform::IPhone, false, "shareBtn", "BTN_SHARE_CLICK", "True", "",
         shareText + StoreLinks::appStorePage, false},
        {"share, other", RuntimePlatform::Other, false, "shareBtn", "BTN_SHARE_CLICK", "True", "",
         shareText + StoreLinks::googlePlayPage, false},
        {"share from the pause panel", RuntimePlatform::Android, true, "shareBtn", "BTN_SHARE_CLICK", "False",
         "", shareText + StoreLinks::googlePlayPage, false},
        {"scoreboard", RuntimePlatform::Android, false, "scoreboardBtn", "BTN_HIGH_SCORES_CLICK", "True", "",
         "", true},
        // The game-over panel without the offer, in a run begun from the home panel.
        {"share from game over", RuntimePlatform::Android, false, "gameOverShareBtn", "BTN_SHARE_CLICK",
         "True", "", shareText + StoreLinks::googlePlayPage, false},
        {"scoreboard from game over", RuntimePlatform::Android, false, "gameOverScoreboardBtn",
         "BTN_HIGH_SCORES_CLICK", "True", "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.platform = c.platform;
        if (c.fromPause) {
            Start(options);
            Click("pauseBtn");
        } else {
            StartHome(options);
        }
        if (std::string(c.button).rfind("gameOver", 0) == 0) {
            Click("tapToPlayBtn");
            LoseRun();
            ASSERT_FALSE(OfferShown()) << "a loss on the first planet makes no offer";
        }
        MarkTrace();

        Click(c.button);
        EXPECT_EQ(ParamsOf(c.event),
                  One(("{\"IS_FROM_HOME\":\"" + std::string(c.isFromHome) + "\"}").c_str()));
        auto urls = OfKind("url");
        ASSERT_EQ(urls.size(), c.url.empty() ? 0u : 1u);
        if (!c.url.empty()) {
            EXPECT_EQ(urls[0]["url"], c.url);
        }
        auto shares = OfKind("share");
        ASSERT_EQ(shares.size(), c.share.empty() ? 0u : 1u);
        if (!c.share.empty()) {
            EXPECT_EQ(shares[0]["text"], c.share);
            EXPECT_EQ(shares[0]["chooser"], true);
            EXPECT_EQ(shares[0]["title"], "Select App To Share With");
        }
        EXPECT_EQ(OfKind("show_leaderboard").size(), c.leaderboard ? 1u : 0u);
        auto* screen = E().scene.FindComponent<LeaderboardScreen>();
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->IsOpen(), c.leaderboard);
    }
}

TEST_F(MenuFlow, SoundButtonTogglesTheSwitchAndTheIconFollowsOnTheNextFrame) {
    StartHome();
    Menu& menu = GetMenu();
    // If both sprites were the same, the comparisons below would pass without showing that the
    // icon ever changed.
    ASSERT_NE(menu.soundOnSprite, menu.soundOffSprite);
    EXPECT_EQ(menu.soundImage->sprite, menu.soundOnSprite);

    Click("soundBtn");
    EXPECT_TRUE(Audio().GetMutedState());
    EXPECT_EQ(menu.soundImage->sprite, menu.soundOffSprite) << "the click's frame draws the new icon";
    EXPECT_EQ(EventNames(), Strings{"MENU_MUTE"});

    // Changed elsewhere, between frames: the icon follows on the next frame.
    Audio().SetMuteState(false);
    // Setting the state does not touch the icon. It still shows "off" although the sound is on
    // again, until a frame runs.
    EXPECT_EQ(menu.soundImage->sprite, menu.soundOffSprite);
    Step();
    EXPECT_EQ(menu.soundImage->sprite, menu.soundOnSprite);
    Audio().SetMuteState(true);
    Step();
    EXPECT_EQ(menu.soundImage->sprite, menu.soundOffSprite);
}

// ---- Panels -----------------------------------------------------------------------------------------

TEST_F(MenuFlow, PanelBackgroundIsClearedAtOnceAndFadesToThePanelColourInThreeTenths) {
    struct Case {
        const char* name;
        bool gameOver;
    };
    for (const Case c : {Case{"pause panel", false}, Case{"game-over panel", true}}) {
        SCOPED_TRACE(c.name);
        Start();
        Image* panel = nullptr;
        if (c.gameOver) {
            SpendPlusRocket();
            Gm().OnLoose();
            // Stops on the very frame on which the panel appears, since the check for the fade's
            // first step holds on that frame alone. A negative result means that the panel did not
            // come within 240 frames.
            ASSERT_GE(StepUntil([&] { return GameOverShown(); }, 240), 0);
            panel = GetMenu().gameOverPanelImage.Get();
        } else {
            Click("pauseBtn");
            panel = GetMenu().homePausePanelImage.Get();
        }
        const Color target = GetMenu().panelColor;
        // Cleared, then the fade's first step (1/18 of the way) on the same frame.
        EXPECT_NEAR(panel->color.a, target.a / 18, 1e-4f);
        EXPECT_NEAR(panel->color.b, target.b / 18, 1e-4f);
        // The opening frame made step 1, so these bring the fade to step 17 of 18. That is about
        // 0.944 of the target: above the 0.9 asked for, but not yet equal to it.
        Step(16);
        EXPECT_NE(panel->color, target);
        EXPECT_GT(panel->color.a, target.a * 0.9f);
        // The first of these two frames makes step 18, and the second leaves one frame of slack.
        // The comparison after them is exact, so the fade has to end on the target colour itself
        // and not merely near it.
        Step(2);
        EXPECT_EQ(panel->color, target);
    }
}

TEST_F(MenuFlow, PanelCountsAsShowingUntilItsFadeOutEnds) {
    FlowOptions options;
    options.debugBuild = true;  // the offer's button continues at once
    Start(options);
    Land(1);
    LoseRun();
    ASSERT_TRUE(OfferShown());
    StepSeconds(0.5f);
    Menu& menu = GetMenu();
    // Held across the continue, which goes on in the same scene. After a reset, such references
    // would belong to the scene before it.
    Image& panel = *menu.gameOverPanelImage;
    ASSERT_EQ(panel.color, menu.panelColor);

    Click("whatAdButton");
    // Waits for the first frame on which the alpha drops, so that the count below measures the
    // fade and not the time before it.
    ASSERT_GE(StepUntil([&] { return panel.color.a < menu.panelColor.a; }, 60), 0) << "the fade-out began";
    SceneObject& planet = Planet(Active()).Object();
    int fadingFrames = 0;
    // The limit of 60 keeps a panel that never closes from hanging the test; the upper bound of 19
    // below then fails instead.
    while (menu.gameOverComponents->ActiveSelf() && fadingFrames < 60) {
        EXPECT_TRUE(menu.IsShowing());
        EXPECT_TRUE(Gm().IsMenuOpen());
        float turned = planet.Rotation();
        Step();
        ++fadingFrames;
        // The frame that closes the panel is left out, because the planet may already turn again
        // on it.
        if (menu.gameOverComponents->ActiveSelf()) {
            EXPECT_EQ(planet.Rotation(), turned) << "the planet holds still";
        }
    }
    // The fade is 18 steps long. One frame either way is allowed, since the wait above has already
    // used the frame on which it began.
    EXPECT_GE(fadingFrames, 17);
    EXPECT_LE(fadingFrames, 19);
    EXPECT_EQ(panel.color, Color(0, 0, 0, 0));
    EXPECT_FALSE(menu.IsShowing());
    EXPECT_TRUE(menu.pauseBtn->Visible());
    EXPECT_TRUE(menu.gameShowingScore->Visible());
    float turned = planet.Rotation();
    Step();
    EXPECT_NE(planet.Rotation(), turned) << "turning again";
}

// The world turns behind the home panel under a light sky, and its "+N" labels are not drawn under any
// panel (a label over the panel's text would read as part of it).
TEST_F(MenuFlow, WorldLabelsHideBehindEveryPanel) {
    FlowOptions options;
    options.debugBuild = true;  // the game-over panel has the offer
    StartHome(options);
    Menu& menu = GetMenu();
    Camera& camera = *menu.worldCamera;
    EXPECT_FALSE(camera.drawWorldText) << "home";
    EXPECT_LE(menu.homePausePanelImage->color.a, 0.6f) << "the world shows through the home panel";
    EXPECT_GT(menu.panelColor.a, menu.homePausePanelImage->color.a)
        << "the pause and game-over panels are darker";
    Click("tapToPlayBtn");
    Step();
    EXPECT_TRUE(camera.drawWorldText) << "playing";
    Click("pauseBtn");
    Step();
    EXPECT_FALSE(camera.drawWorldText) << "paused";
    Click("tapToPlayBtn");
    Step();
    EXPECT_TRUE(camera.drawWorldText);
    Land(1);
    LoseRun();
    Step();  // the menu's step follows the panel the frame after it shows (its sky is still clear then)
    EXPECT_FALSE(camera.drawWorldText) << "game over";
}

TEST_F(MenuFlow, FocusLossPausesOnlyARunInPlay) {
    enum class State { Playing, Home, Paused, GameOver };
    struct Case {
        const char* name;
        State state;
        bool pauses;
    };
    const Case cases[] = {
        {"playing", State::Playing, true},
        {"home panel", State::Home, false},
        {"pause panel", State::Paused, false},
        {"game-over panel", State::GameOver, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.state == State::Home) {
            StartHome();
        } else {
            Start();
            if (c.state == State::Paused) Click("pauseBtn");
            if (c.state == State::GameOver) LoseRun();
        }
        // Remembered before the focus is lost, so that the checks can ask for the same state
        // afterwards wherever no pause is due.
        const bool home = GetMenu().IsInHomeState(), gameOver = GameOverShown(),
                   paused = GetMenu().IsPaused();
        MarkTrace();

        E().platform.NotifyFocusLost();
        // The notice is followed by one frame before anything is checked, so the pause has to be
        // in place by the end of that frame.
        Step();
        EXPECT_EQ(Events("MENU_CLICK_ON_PAUSE").size(), c.pauses ? 1u : 0u);
        EXPECT_EQ(CountLogs("SSSSS/ TrackPauseSession()"), c.pauses ? 1 : 0);
        // For the pause panel this is false || true: it stays paused, and the event count above
        // shows that it was not paused a second time. For the run in play it is true || false.
        EXPECT_EQ(GetMenu().IsPaused(), c.pauses || paused);
        EXPECT_EQ(GetMenu().IsInHomeState(), home && !c.pauses) << "the pause layout is not the home one";
        EXPECT_EQ(GameOverShown(), gameOver);
        // Holds for all four rows: the run in play has just gained the pause panel, and the others
        // keep the panel they had.
        EXPECT_TRUE(GetMenu().IsShowing());
        if (c.pauses) {
            EXPECT_TRUE(GetMenu().RestartBtn->Visible());
        }
    }
}

TEST_F(MenuFlow, SpacePressesTheShownPanelsMainButtonAndFiresNoRocket) {
    enum class Panel { Home, Pause, GameOverWithOffer, GameOverWithoutOffer };
    struct Case {
        const char* name;
        Panel panel;
        const char* event;
        const char* params;
    };
    const Case cases[] = {
        {"home", Panel::Home, "MENU_HOME_TAP_TO_PLAY", R"({"IS_PAUSED":"False"})"},
        {"pause", Panel::Pause, "MENU_HOME_TAP_TO_PLAY", R"({"IS_PAUSED":"True"})"},
        // PLAY AGAIN on both forms: the key that was just firing never starts a video.
        {"game over with the offer", Panel::GameOverWithOffer, "MENU_RESTART_GAME",
         R"({"action":"gameOver, playAgain"})"},
        {"game over without the offer", Panel::GameOverWithoutOffer, "MENU_RESTART_GAME",
         R"({"action":"gameOver, playAgain"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switch (c.panel) {
            case Panel::Home: StartHome(); break;
            case Panel::Pause:
                Start();
                Click("pauseBtn");
                break;
            case Panel::GameOverWithOffer: StartGameOver(true); break;
            case Panel::GameOverWithoutOffer: StartGameOver(false); break;
        }
        StepSeconds(0.5f);
        Ref<Rocket> rocket = RefTo(WaitingRocket());
        ASSERT_TRUE(rocket);
        MarkTrace();

        // Away from every button, so only the press's selection keeps the rocket from taking it.
        InputFrame press = Space();
        press.pointer = {100, 1800};
        Step(1, press);
        EXPECT_EQ(ParamsOf(c.event), One(c.params));
        Step(5);
        EXPECT_TRUE(LogsStartingWith("isTowardsTarget: ").empty()) << "the press fired a rocket";
        if (rocket) {
            EXPECT_FALSE(rocket->IsFired());
        }
        if (c.panel == Panel::Home || c.panel == Panel::Pause) {
            EXPECT_FALSE(GetMenu().IsShowing());
        }
        if (c.panel == Panel::GameOverWithOffer || c.panel == Panel::GameOverWithoutOffer) {
            Strings calls = AdCalls();
            EXPECT_EQ(std::count(calls.begin(), calls.end(), "show"), 0);
            EXPECT_TRUE(Events("MENU_WATCH_AD_TO_CONTINUE").empty());
        }
    }
}

// The game-over panel takes no choice while it appears: a press meant for the run that just ended (Space,
// Escape) or a hasty click does nothing until the panel's fade is done, and the same press counts then.
TEST_F(MenuFlow, TheGameOverPanelTakesNoChoiceBeforeItHasAppeared) {
    struct Case {
        const char* name;
        bool offer;
        const char* click;  // else the key below
        InputFrame key;
        const char* event;
    };
    const Case cases[] = {
        {"space, with the offer", true, nullptr, Space(), "MENU_RESTART_GAME"},
        {"escape, with the offer", true, nullptr, Escape(), "MENU_RESTART_GAME"},
        {"escape, without it", false, nullptr, Escape(), "BTN_BACK_TO_HOME_CLICK"},
        {"watch video", true, "whatAdButton", {}, "MENU_WATCH_AD_TO_CONTINUE"},
        {"play again, without the offer", false, "gameOverPlayAgainBtn", {}, "MENU_RESTART_GAME"},
        {"leaderboard", false, "gameOverScoreboardBtn", {}, "BTN_HIGH_SCORES_CLICK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.platform = RuntimePlatform::Other;
        options.adFill = c.offer ? AdFill::Always : AdFill::Never;
        StartAndLand(options);
        SpendPlusRocket();
        Gm().OnLoose();
        ASSERT_GE(StepUntil([&] { return GameOverShown(); }, 240), 0);
        ASSERT_EQ(OfferShown(), c.offer);
        MarkTrace();
        auto press = [&] {
            if (c.click)
                Click(c.click);
            else
                Step(1, c.key);
        };

        int ignored = 0;
        for (; !GetMenu().TakesGameOverChoices() && ignored < 60; ++ignored) press();
        EXPECT_GE(ignored, 17) << "about the panel's 0.3 s fade";
        EXPECT_LE(ignored, 19);
        EXPECT_TRUE(EventNames().empty()) << "a press before the panel appeared was taken";
        EXPECT_TRUE(GameOverShown());
        press();
        EXPECT_EQ(EventNames(), Strings{c.event}) << "the same press once it has";
    }
}

// ---- Where presses go -------------------------------------------------------------------------------

// "TAP TO PLAY" and "TAP TO CONTINUE" mean it: a tap anywhere off the panel's other buttons presses the
// main button, and only that (no rocket). The game-over panel still wants one of its buttons.
TEST_F(MenuFlow, ATapOnThePanelsSkyActsAsItsMainButtonExceptOnGameOver) {
    const Vec2 sky{100, 1850};  // no button there
    StartHome();
    StepSeconds(0.5f);
    Step(1, TapAt(sky));
    EXPECT_EQ(ParamsOf("MENU_HOME_TAP_TO_PLAY"), One(R"({"IS_PAUSED":"False"})"));
    EXPECT_FALSE(GetMenu().IsShowing());
    // Gives a rocket time to leave and log it, in case the tap that pressed the button had reached
    // the rocket too.
    Step(5);
    EXPECT_TRUE(LogsStartingWith("isTowardsTarget: ").empty()) << "the tap fired a rocket too";

    StepSeconds(1.0f);
    Click("pauseBtn");
    StepSeconds(0.5f);
    MarkTrace();
    Step(1, TapAt(sky));
    EXPECT_EQ(ParamsOf("MENU_HOME_TAP_TO_PLAY"), One(R"({"IS_PAUSED":"True"})"));
    EXPECT_FALSE(GetMenu().IsShowing());

    // Starts a new scene and ends by marking the trace, so the empty event list below speaks for
    // these two taps alone.
    StartGameOver(true);
    Step(1, TapAt(sky));
    Step(1, TapAt({540, 960}));  // on the panel's text, between its buttons
    Step(5);
    EXPECT_TRUE(EventNames().empty());
    EXPECT_TRUE(GameOverShown());
}

// The leaderboard over the home panel takes every press: Space, taps and clicks start nothing behind it.
// Its close button, a tap off its card and Escape (the back button, on Android too) close it.
TEST_F(MenuFlow, TheLeaderboardTakesEveryPressAndClosesEveryWayButQuitsNothing) {
    enum class Close { Button, TapOffTheCard, Escape };
    struct Case {
        const char* name;
        RuntimePlatform platform;
        Close close;
    };
    const Case cases[] = {
        {"close button", RuntimePlatform::Android, Close::Button},
        {"tap off the card", RuntimePlatform::Android, Close::TapOffTheCard},
        {"back button", RuntimePlatform::Android, Close::Escape},
        {"escape", RuntimePlatform::Other, Close::Escape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.platform = c.platform;
        StartHome(options);
        Click("scoreboardBtn");
        auto* screen = E().scene.FindComponent<LeaderboardScreen>();
        ASSERT_TRUE(screen && screen->IsOpen());
        // Drops the event of opening the leaderboard, so that any name found later comes from a
        // press that got through.
        MarkTrace();

        // Presses meant for the home panel under it: Space, its button by place (on the card) and by name.
        Step(1, Space());
        Step(1, TapAt(GetMenu().tapToPlayBtn->center));
        Click("tapToPlayBtn");
        Step(1, TapAt({540, 960}));
        EXPECT_TRUE(screen->IsOpen());
        EXPECT_TRUE(EventNames().empty()) << "something behind the leaderboard took a press";
        EXPECT_TRUE(GetMenu().IsShowing());

        switch (c.close) {
            case Close::Button: Click("leaderboardCloseBtn"); break;
            case Close::TapOffTheCard: Step(1, TapAt({100, 1850})); break;  // the home panel's sky
            case Close::Escape: Step(1, Escape()); break;
        }
        EXPECT_FALSE(screen->IsOpen());
        EXPECT_TRUE(GetMenu().IsShowing()) << "back on the home panel";
        EXPECT_TRUE(EventNames().empty());
        // Matters most for the back button: with only the home panel up, Escape on Android does
        // quit, as the next test shows. The leaderboard has to take the key first.
        EXPECT_FALSE(E().platform.QuitRequested());
        Step(5);
        EXPECT_TRUE(LogsStartingWith("isTowardsTarget: ").empty());
    }
}

// Escape is Android's back button, which quits (the leaderboard aside, above). Elsewhere it never ends
// the game: in a run it pauses, on the pause panel it goes back to the run, on either game-over form it
// goes home (NO THANKS with the offer), and where there is nothing to go back to it does nothing.
TEST_F(MenuFlow, EscapeQuitsOnAndroidAndGoesBackEverywhereElse) {
    enum class From { Home, Playing, Paused, GameOverWithOffer, GameOverWithoutOffer };
    struct Case {
        const char* name;
        RuntimePlatform platform;
        From from;
        const char* event;  // the one event the press sends, or "" for none
        bool quits;
    };
    const Case cases[] = {
        {"android, playing", RuntimePlatform::Android, From::Playing, "", true},
        {"android, paused", RuntimePlatform::Android, From::Paused, "", true},
        {"android, home", RuntimePlatform::Android, From::Home, "", true},
        {"other, playing", RuntimePlatform::Other, From::Playing, "MENU_CLICK_ON_PAUSE", false},
        {"ios, playing", RuntimePlatform::IPhone, From::Playing, "MENU_CLICK_ON_PAUSE", false},
        {"other, paused", RuntimePlatform::Other, From::Paused, "MENU_HOME_TAP_TO_PLAY", false},
        {"other, game over with the offer", RuntimePlatform::Other, From::GameOverWithOffer,
         "MENU_RESTART_GAME", false},
        {"other, game over without it", RuntimePlatform::Other, From::GameOverWithoutOffer,
         "BTN_BACK_TO_HOME_CLICK", false},
        {"android, game over with the offer", RuntimePlatform::Android, From::GameOverWithOffer, "", true},
        {"other, home", RuntimePlatform::Other, From::Home, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlowOptions options;
        options.platform = c.platform;
        options.play = c.from != From::Home;
        if (c.from == From::GameOverWithOffer || c.from == From::GameOverWithoutOffer) {
            options.adFill = c.from == From::GameOverWithOffer ? AdFill::Always : AdFill::Never;
            StartAndLand(options);
            LoseRun();
            ASSERT_EQ(OfferShown(), c.from == From::GameOverWithOffer);
        } else {
            Start(options);
            if (c.from == From::Paused) Click("pauseBtn");
        }
        StepSeconds(0.5f);
        MarkTrace();

        Step(1, Escape());
        EXPECT_EQ(E().platform.QuitRequested(), c.quits);
        Strings expected;
        if (*c.event) expected.push_back(c.event);
        EXPECT_EQ(EventNames(), expected);
        if (c.from == From::Playing && !c.quits) {
            EXPECT_TRUE(GetMenu().IsPaused());
            EXPECT_TRUE(GetMenu().RestartBtn->Visible()) << "the pause panel shows";
        }
        if ((c.from == From::GameOverWithOffer || c.from == From::GameOverWithoutOffer) && !c.quits) {
            ASSERT_TRUE(StepUntilReloaded());
            Step();
            EXPECT_TRUE(GetMenu().IsInHomeState()) << "home";
            EXPECT_FALSE(E().platform.QuitRequested());
        }
    }
}

// A panel's button acts once: a second press while the reset it started covers the screen does nothing.
TEST_F(MenuFlow, AResetButtonActsOncePerPress) {
    StartGameOver(false);
    Click("gameOverPlayAgainBtn");
    // This click and the Space after it fall between the first press and the reload, while the
    // first button's reset is still under way.
    Click("gameOverPlayAgainBtn");
    Step(1, Space());
    ASSERT_TRUE(StepUntilReloaded());
    // The trace covers the time from the first press to the reload, so a repeat that had been
    // taken would show up as a second event.
    EXPECT_EQ(Events("MENU_RESTART_GAME").size(), 1u);
    EXPECT_FALSE(GetMenu().IsShowing()) << "straight into the new run";
}

}  // namespace
}  // namespace qvr
