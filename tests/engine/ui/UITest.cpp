/*
 * Plays whole engine frames against widgets in a scene and checks who gets the press. Each test
 * builds its own TestEngine, adds buttons or images to scene objects, feeds an InputFrame holding
 * a pointer place, a key or a widget's name through RunFrames, and then reads click counts, the
 * selection, the pointer-over flag and the log. Pointer places are canvas places, not window
 * pixels. Click actions and tests hold references into a vector of Clickable, so room for all its
 * buttons has to be reserved before the first is made. Recorder components stand in for game code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/render/Graphics.hpp"
#include "engine/ui/Input.hpp"
#include "engine/ui/UI.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

// pointerDown marks a press made in this frame, so presses in two frames running count as two,
// with no release between them.
InputFrame PressAt(Vec2 p) {
    InputFrame f;
    f.pointerDown = true;
    f.pointer = p;
    return f;
}
// Leaves pointerHovers unset, so this is a finger's last place; the test of a resting mouse sets
// the flag itself.
InputFrame HoverAt(Vec2 p) {
    InputFrame f;
    f.pointer = p;
    return f;
}

// A button on its own object that counts its clicks. The caller reserves `out`, so references hold.
struct Clickable {
    // Not owned: the component belongs to the scene, and one test below destroys it while this
    // entry still stands.
    Button* button;
    int clicks = 0;
};
// Adds no click action, so clicks stays 0 until the test gives the button one that counts.
Clickable& MakeButton(TestEngine& t, std::vector<Clickable>& out, const std::string& name, Vec2 center,
                      SceneObject* parent = nullptr) {
    auto& b = t.Object(name, parent).AddComponent<Button>();
    b.center = center;
    // Reaches 100 to each side of the centre and 50 above and below: a button at (540, 960) covers
    // x 440 to 640 and y 910 to 1010.
    b.size = {200, 100};
    out.push_back({&b, 0});
    return out.back();
}

TEST(UI, PressOnAVisibleButtonClicksAndSelectsItAndAPressOnNothingClears) {
    TestEngine t;
    std::vector<Clickable> buttons;
    buttons.reserve(4);
    auto& play = MakeButton(t, buttons, "Play", {540, 960});
    auto& quit = MakeButton(t, buttons, "Quit", {540, 1400});
    play.button->onClick.Add([&] { ++play.clicks; });
    quit.button->onClick.Add([&] { ++quit.clicks; });

    t.RunFrames(1, TestEngine::kFrame, PressAt({600, 990}));  // inside Play, off its centre
    EXPECT_EQ(play.clicks, 1);
    EXPECT_EQ(quit.clicks, 0);
    EXPECT_EQ(t.engine.input.Selected(), &play.button->Object());
    EXPECT_TRUE(t.engine.input.PointerOverUI());

    t.RunFrames(1, TestEngine::kFrame, HoverAt({540, 1400}));  // no press: nothing happens
    EXPECT_EQ(quit.clicks, 0);
    // Moving the pointer away keeps the selection; it takes the press on empty canvas further down
    // to clear it.
    EXPECT_EQ(t.engine.input.Selected(), &play.button->Object());

    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 1400}));
    EXPECT_EQ(quit.clicks, 1);
    EXPECT_EQ(t.engine.input.Selected(), &quit.button->Object());

    t.RunFrames(1, TestEngine::kFrame, PressAt({100, 100}));  // empty canvas
    EXPECT_EQ(t.engine.input.Selected(), nullptr);
    EXPECT_FALSE(t.engine.input.PointerOverUI());
    EXPECT_EQ(play.clicks + quit.clicks, 2);

    // The rectangle's edge counts as inside.
    t.RunFrames(1, TestEngine::kFrame, PressAt({640, 1010}));
    // (640, 1010) is the button's corner, 540 + 100 and 960 + 50, so both limits are inclusive.
    EXPECT_EQ(play.clicks, 2);
    EXPECT_TRUE(t.log.Lines().empty());
}

// A press goes to the top button at the point; one that cannot be seen is passed over.
TEST(UI, HiddenButtonsAreNotPressedAndTheTopWidgetWins) {
    // Both buttons lie at the same place, Back made first, and each setup changes at most one
    // thing about that, so a wrong result points to one rule.
    enum class Setup {
        None,
        BackHasHigherOrder,
        FrontInactive,
        FrontParentInactive,
        FrontDisabled,
        FrontNotBlocking,
        FrontNotInteractable,
        BlockingImageOnTop,
        PassThroughImageOnTop,
    };
    struct Case {
        const char* name;
        Setup setup;
        const char* wantPressed;  // "back", "front" or "none"
    };
    for (const Case& c : std::vector<Case>{
             {"later wins at equal order", Setup::None, "front"},
             {"higher order wins though made first", Setup::BackHasHigherOrder, "back"},
             {"front object inactive", Setup::FrontInactive, "back"},
             {"front's parent inactive", Setup::FrontParentInactive, "back"},
             {"front disabled", Setup::FrontDisabled, "back"},
             {"front not blocking the pointer", Setup::FrontNotBlocking, "back"},
             {"front not interactable: it takes the press and does nothing", Setup::FrontNotInteractable,
              "none"},
             {"a blocking image on top", Setup::BlockingImageOnTop, "none"},
             {"a non-blocking image on top", Setup::PassThroughImageOnTop, "front"},
         }) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        std::vector<Clickable> buttons;
        buttons.reserve(2);
        auto& back = MakeButton(t, buttons, "Back", {540, 960});
        // Front alone goes under Holder, so that switching the parent off hides Front and leaves
        // Back to take the press.
        auto& holder = t.Object("Holder");
        auto& front = MakeButton(t, buttons, "Front", {540, 960}, &holder);
        back.button->onClick.Add([&] { ++back.clicks; });
        front.button->onClick.Add([&] { ++front.clicks; });
        Button& b = *back.button;
        Button& f = *front.button;
        switch (c.setup) {
            case Setup::None: break;
            case Setup::BackHasHigherOrder: b.sortingOrder = 1; break;
            case Setup::FrontInactive: f.Object().SetActive(false); break;
            case Setup::FrontParentInactive: holder.SetActive(false); break;
            case Setup::FrontDisabled: f.SetEnabled(false); break;
            case Setup::FrontNotBlocking: f.blocksPointer = false; break;
            case Setup::FrontNotInteractable: f.interactable = false; break;
            case Setup::BlockingImageOnTop:
            case Setup::PassThroughImageOnTop: {
                // Made after both buttons at an equal order, so it lies on top of them; whether
                // the press stops there hangs on blocksPointer alone.
                auto& image = t.Object("Image").AddComponent<UIWidget>();
                image.size = {1000, 1000};
                image.blocksPointer = c.setup == Setup::BlockingImageOnTop;
                break;
            }
        }

        t.RunFrames(1, TestEngine::kFrame, PressAt({540, 960}));
        const std::string want = c.wantPressed;
        EXPECT_EQ(back.clicks, want == "back" ? 1 : 0);
        EXPECT_EQ(front.clicks, want == "front" ? 1 : 0);
        SceneObject* selected = t.engine.input.Selected();
        if (want == "none") {
            // A widget that takes the press without acting on it does not let it fall through to
            // Back, and it does not become the selection.
            EXPECT_EQ(selected, nullptr);
        } else {
            EXPECT_EQ(selected, &(want == "back" ? back : front).button->Object());
        }
    }
}

// A panel's sky stands for its main button: a tap there presses it, unless a button lies above the tap.
TEST(UI, ATapOnAWidgetThatStandsForAButtonPressesThatButton) {
    TestEngine t;
    std::vector<Clickable> buttons;
    buttons.reserve(2);
    auto& sky = t.Object("Sky").AddComponent<Image>();
    sky.fullScreen = true;
    auto& play = MakeButton(t, buttons, "Play", {540, 960});
    auto& other = MakeButton(t, buttons, "Other", {540, 1500});
    // With the sky below both, a tap on a button meets the button first and the sky gets just the
    // taps beside them.
    play.button->sortingOrder = other.button->sortingOrder = 1;
    play.button->onClick.Add([&] { ++play.clicks; });
    other.button->onClick.Add([&] { ++other.clicks; });

    t.RunFrames(1, TestEngine::kFrame, PressAt({100, 200}));
    EXPECT_EQ(play.clicks, 0) << "a widget that stands for nothing takes the tap and does nothing";

    sky.tapPresses = RefTo(*play.button);
    t.RunFrames(1, TestEngine::kFrame, PressAt({100, 200}));
    EXPECT_EQ(play.clicks, 1);
    EXPECT_EQ(t.engine.input.Selected(), &play.button->Object()) << "selected, as a press on it would";
    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 1500}));
    EXPECT_EQ(other.clicks, 1) << "the button under the tap takes it";
    EXPECT_EQ(play.clicks, 1);
    // The sky still refers to Play here; the reference alone is not enough, the button must also
    // be shown.
    play.button->Object().SetActive(false);
    t.RunFrames(1, TestEngine::kFrame, PressAt({100, 200}));
    EXPECT_EQ(play.clicks, 1) << "a hidden button is not pressed for it";
    EXPECT_TRUE(t.log.Lines().empty());
}

// The topmost widget covering the screen is in front: it takes Space (pressing its button for it, if any)
// and Escape when it has a button for it, and nothing under it is pressed by a tap or by name.
TEST(UI, TheFrontLayerTakesTheKeysAndHidesWhatLiesUnderIt) {
    TestEngine t;
    std::vector<Clickable> buttons;
    buttons.reserve(3);
    auto& behind = MakeButton(t, buttons, "Behind", {540, 960});
    // Kept apart from its Image because Close is its child: switching the object off at the end
    // removes the overlay and its button together.
    auto& overlayObject = t.Object("Overlay");
    auto& overlay = overlayObject.AddComponent<Image>();
    overlay.fullScreen = true;
    overlay.sortingOrder = 10;
    auto& close = MakeButton(t, buttons, "Close", {540, 1600}, &overlayObject);
    close.button->sortingOrder = 11;
    // c is captured by value: the loop variable ends with each turn, while the vector entry it
    // points to stays until the test ends.
    for (Clickable* c : {&behind, &close}) c->button->onClick.Add([c] { ++c->clicks; });
    int spaceSeen = 0, escapeSeen = 0;
    // Counts the keys that are left for game code once the UI has had its turn.
    t.Record(t.Object("Game")).onFrame = [&](Recorder&) {
        spaceSeen += t.engine.input.KeyDown(Key::Space) ? 1 : 0;
        escapeSeen += t.engine.input.KeyDown(Key::Escape) ? 1 : 0;
    };
    InputFrame space, escape;
    space.space = true;
    escape.escape = true;
    // clickWidget holds a pointer, so the string has to live as long as the frames that use it.
    const std::string behindName = "Behind";
    InputFrame byName;
    byName.clickWidget = &behindName;

    EXPECT_EQ(t.engine.ui.FrontLayer(), &overlay);
    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 960}));
    t.RunFrames(1, TestEngine::kFrame, byName);
    EXPECT_EQ(behind.clicks, 0) << "neither a tap nor a click by name reaches under the overlay";
    EXPECT_EQ(t.log.Texts(LogLevel::Warning).size(), 1u) << "the click by name says it found no button";
    t.RunFrames(1, TestEngine::kFrame, space);
    t.RunFrames(1, TestEngine::kFrame, escape);
    EXPECT_EQ(spaceSeen, 0) << "Space is the overlay's, even with no button for it";
    EXPECT_EQ(escapeSeen, 1) << "Escape goes on when the overlay has no button for it";

    // One button serves both keys, so Space and Escape, one frame each, make the two clicks
    // expected below.
    overlay.spacePresses = overlay.backPresses = RefTo(*close.button);
    t.RunFrames(1, TestEngine::kFrame, space);
    t.RunFrames(1, TestEngine::kFrame, escape);
    EXPECT_EQ(close.clicks, 2);
    EXPECT_EQ(spaceSeen, 0);
    EXPECT_EQ(escapeSeen, 1) << "the overlay used Escape up";

    overlayObject.SetActive(false);
    EXPECT_EQ(t.engine.ui.FrontLayer(), nullptr);
    t.RunFrames(1, TestEngine::kFrame, space);
    // The same input that found no button before now reaches Behind, which shows that the overlay
    // and not the name was the obstacle.
    t.RunFrames(1, TestEngine::kFrame, byName);
    EXPECT_EQ(spaceSeen, 1) << "with nothing in front, the game has the keys";
    EXPECT_EQ(behind.clicks, 1);
}

// A widget anchored to the top of a tall window's safe area is pressed where the window shows it, not
// where the canvas would have it.
TEST(UI, AnchoredButtonsArePressedWhereTheWindowShowsThem) {
    TestEngine t;
    t.engine.view = ViewShape{1080, 2340, {100, 0, 0, 0}};  // the canvas sits 260 px below the window's top
    std::vector<Clickable> buttons;
    buttons.reserve(1);
    auto& pause = MakeButton(t, buttons, "Pause", {120, 100});
    pause.button->anchor = anchors::TopLeft;
    pause.button->onClick.Add([&] { ++pause.clicks; });
    const CanvasTransform canvas = CanvasTransform::Fit(t.engine.view);
    const Vec2 shown = pause.button->PlacedCenter(canvas);
    // 200 is the inset of 100 plus the button's own 100. With the canvas top at pixel 260 that is
    // canvas y -60, above the canvas, so the button covers y -110 to -10 and a press at y 100
    // misses it.
    EXPECT_NEAR(canvas.ToPixels(shown).y, 200, 1e-3f) << "100 px under the safe area's top";
    t.RunFrames(1, TestEngine::kFrame, PressAt({120, 100}));
    EXPECT_EQ(pause.clicks, 0) << "nothing is drawn at its canvas place";
    t.RunFrames(1, TestEngine::kFrame, PressAt(shown));
    EXPECT_EQ(pause.clicks, 1);
}

// A mouse resting on a button hovers it (a finger never does, nor a button under a panel in front); each
// press moves its count on, and both wake its look.
TEST(UI, ButtonsKnowWhenTheyAreHoveredAndPressed) {
    TestEngine t;
    std::vector<Clickable> buttons;
    buttons.reserve(3);
    auto& play = MakeButton(t, buttons, "Play", {540, 960});
    auto& other = MakeButton(t, buttons, "Other", {540, 1400});
    int wakes = 0;
    auto& look = t.Record(t.Object("Look"));
    // Going back to sleep after each frame means a further frame runs only when something wakes
    // it, so wakes counts wake-ups and not frames.
    look.onFrame = [&](Recorder& r) {
        ++wakes;
        r.SleepFrames();
    };
    play.button->look = RefTo<Component>(look);
    t.RunFrames(1);
    // The first frame ran before the look had gone to sleep, so it is not counted.
    wakes = 0;

    InputFrame mouse = HoverAt({540, 960});
    mouse.pointerHovers = true;
    // Two frames with the mouse at rest: hovering begins in the first, and the second must not
    // wake the look again.
    t.RunFrames(2, TestEngine::kFrame, mouse);
    EXPECT_TRUE(play.button->Hovered());
    EXPECT_FALSE(other.button->Hovered());
    EXPECT_EQ(wakes, 1) << "woken once, when it changed";
    t.RunFrames(1, TestEngine::kFrame, HoverAt({540, 960}));  // a finger's last place
    EXPECT_FALSE(play.button->Hovered());

    const uint32_t before = play.button->Presses();
    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 960}));
    EXPECT_EQ(play.button->Presses(), before + 1);
    const std::string name = "Play";
    InputFrame byName;
    byName.clickWidget = &name;
    t.RunFrames(1, TestEngine::kFrame, byName);
    EXPECT_EQ(play.button->Presses(), before + 2) << "a press by name shows as one too";

    auto& cover = t.Object("Cover").AddComponent<Image>();
    cover.fullScreen = true;
    cover.sortingOrder = 5;
    // The mouse is back at the same place; the cover alone keeps it from hovering Play.
    t.RunFrames(1, TestEngine::kFrame, mouse);
    EXPECT_FALSE(play.button->Hovered()) << "under the panel in front";
    EXPECT_TRUE(t.log.Lines().empty());
}

TEST(UI, PointerOverUIMeansOverAVisibleBlockingWidget) {
    TestEngine t;
    auto& panel = t.Object("Panel").AddComponent<UIWidget>();
    panel.center = {540, 300};
    // Covers x 340 to 740 and y 200 to 400, so (740, 400) is its corner and 741 is one unit
    // outside.
    panel.size = {400, 200};
    auto& glow = t.Object("Glow").AddComponent<UIWidget>();
    glow.center = {540, 1500};
    glow.blocksPointer = false;
    auto& hidden = t.Object("Hidden").AddComponent<UIWidget>();
    hidden.center = {200, 960};
    hidden.Object().SetActive(false);
    // Notes the flag from inside the frame, so the test sees it both as game code does and after
    // the frame has ended.
    t.Record(t.Object("Reader")).onFrame = [&](Recorder& r) {
        r.Note(t.engine.input.PointerOverUI() ? "over" : "clear");
    };
    struct Case {
        const char* name;
        Vec2 at;
        bool down;
        bool want;
    };
    for (const Case& c : std::vector<Case>{
             {"over a panel", {540, 300}, false, true},
             {"on the panel's corner", {740, 400}, false, true},
             {"pressing on the panel", {700, 250}, true, true},
             {"just outside the panel", {741, 300}, false, false},
             {"over a widget that lets the pointer through", {540, 1500}, false, false},
             {"over a hidden widget", {200, 960}, false, false},
             {"over nothing", {900, 1800}, true, false},
         }) {
        SCOPED_TRACE(c.name);
        // Empties the notes of the row before, which the count of exactly 1 below depends on.
        t.Take();
        InputFrame f = c.down ? PressAt(c.at) : HoverAt(c.at);
        t.RunFrames(1, TestEngine::kFrame, f);
        EXPECT_EQ(t.engine.input.PointerOverUI(), c.want);
        EXPECT_EQ(CountOf(t.events, c.want ? "over Reader" : "clear Reader"), 1)
            << "game code sees it that frame";
    }
}

// Frames with the pointer held still and nothing pressed: each change of what is shown must reach the
// pointer-over flag and the selection on the next frame, whichever way it was made.
TEST(UI, WhatIsShownFollowsEveryChangeBetweenStillFrames) {
    TestEngine t;
    std::vector<Clickable> buttons;
    buttons.reserve(2);
    auto& holder = t.Object("Holder");
    auto& elsewhere = t.Object("Elsewhere");
    Button& b = *MakeButton(t, buttons, "Play", {540, 960}, &holder).button;
    const InputFrame still = HoverAt({540, 960});
    // Selects the button first, so that its hiding has a selection to drop.
    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 960}));
    ASSERT_EQ(t.engine.input.Selected(), &b.Object());
    struct Case {
        const char* name;
        std::function<void()> change;
        bool shown;
    };
    // The rows are steps of one sequence and not independent: each starts from what the last one
    // left, for instance "enabled again" needs the button disabled by the row above. "destroyed"
    // must stay last, because b refers to nothing after it.
    for (const Case& c : std::vector<Case>{
             {"its component disabled", [&] { b.SetEnabled(false); }, false},
             {"enabled again", [&] { b.SetEnabled(true); }, true},
             {"its object deactivated", [&] { b.Object().SetActive(false); }, false},
             {"activated again", [&] { b.Object().SetActive(true); }, true},
             {"its parent deactivated", [&] { holder.SetActive(false); }, false},
             {"moved under an active parent", [&] { b.Object().SetParent(&elsewhere); }, true},
             {"moved back under the inactive one", [&] { b.Object().SetParent(&holder); }, false},
             {"the parent activated", [&] { holder.SetActive(true); }, true},
             {"moved off the pointer",
              [&] {
                  b.center = {100, 100};
              },
              false},
             {"moved back",
              [&] {
                  b.center = {540, 960};
              },
              true},
             {"no longer blocking the pointer", [&] { b.blocksPointer = false; }, false},
             {"blocking again", [&] { b.blocksPointer = true; }, true},
             {"destroyed", [&] { t.engine.scene.Destroy(b); }, false},
         }) {
        SCOPED_TRACE(c.name);
        // A frame with the old state comes first, so that a result kept from it would be caught as
        // stale after the change.
        t.RunFrames(1, TestEngine::kFrame, still);
        c.change();
        t.RunFrames(2, TestEngine::kFrame, still);
        EXPECT_EQ(t.engine.input.PointerOverUI(), c.shown);
    }
    EXPECT_EQ(t.engine.input.Selected(), nullptr) << "a hidden selection was dropped";
    // A widget made between still frames counts from the next one.
    auto& late = t.Object("Late").AddComponent<UIWidget>();
    late.center = {540, 960};
    t.RunFrames(1, TestEngine::kFrame, still);
    EXPECT_TRUE(t.engine.input.PointerOverUI());
}

TEST(UI, ClickActionErrorsAreContainedAndNamed) {
    TestEngine t;
    std::vector<Clickable> buttons;
    // Room for Ok too, which is made much later; a vector that had to grow then would leave faulty
    // dangling.
    buttons.reserve(2);
    auto& faulty = MakeButton(t, buttons, "Faulty Button", {540, 960});
    faulty.button->onClick.Add([] { throw std::runtime_error("click boom"); });
    auto& watcher = t.Record(t.Object("Watcher"));
    t.RunFrames(1, TestEngine::kFrame, PressAt({540, 960}));
    EXPECT_EQ(t.log.Errors().size(), 1u) << ::testing::PrintToString(t.log.Errors());
    // With one error in the log, all three pieces must stand in the same message: the button's
    // name, the kind of action and the text of the exception.
    EXPECT_EQ(t.log.CountErrors({"\"Faulty Button\"", "click", "click boom"}), 1);
    EXPECT_EQ(watcher.frames, 1) << "the frame went on";
    EXPECT_EQ(t.engine.input.Selected(), &faulty.button->Object());

    // Named clicks (scripts, the bot) take the same path and are refused for hidden buttons.
    t.log.Clear();
    int named = 0;
    auto& ok = MakeButton(t, buttons, "Ok", {540, 1600});
    ok.button->onClick.Add([&] { ++named; });
    const std::string okName = "Ok";
    InputFrame click;
    click.clickWidget = &okName;
    t.RunFrames(1, TestEngine::kFrame, click);
    EXPECT_EQ(named, 1);
    EXPECT_EQ(t.engine.input.Selected(), &ok.button->Object());
    ok.button->Object().SetActive(false);
    t.RunFrames(1, TestEngine::kFrame, click);
    EXPECT_EQ(named, 1);
    EXPECT_EQ(t.engine.input.Selected(), nullptr) << "a hidden element loses the selection";
    // The refused click is a warning, not an error; the log was cleared above, so the count covers
    // named clicks alone.
    EXPECT_EQ(t.log.Texts(LogLevel::Warning).size(), 1u);
    EXPECT_TRUE(t.log.Errors().empty());
}

}  // namespace
}  // namespace qvr::test
