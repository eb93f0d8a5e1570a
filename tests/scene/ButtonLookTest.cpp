// Every panel button answers the pointer with its look: a resting mouse brightens and lifts it, a press
// dips it for a moment, and both settle back to the button as laid out.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/render/Graphics.hpp"
#include "scene/ButtonLook.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

class ButtonLookFlow : public GameHostFixture<nlohmann::json> {
protected:
    void SetUp() override {
        Launch(HostConfig{});
        Step(40);  // the home panel, uncovered
    }
    Button& Shown(const std::string& name) {
        for (UIWidget* w : E().ui.Widgets())
            if (auto* b = dynamic_cast<Button*>(w); b && b->Visible() && b->Object().Name() == name)
                return *b;
        throw std::logic_error("no shown button " + name);
    }
    static ButtonLook& LookOf(Button& b) { return *b.Object().GetComponent<ButtonLook>(); }
    InputFrame MouseOn(const Button& b, bool press = false) {
        InputFrame f;
        f.pointer = b.PlacedCenter(CanvasTransform::Fit(E().view));
        f.pointerHovers = true;
        f.pointerDown = press;
        return f;
    }
};

TEST_F(ButtonLookFlow, EveryPanelButtonHasALook) {
    int buttons = 0;
    for (UIWidget* w : E().ui.Widgets())
        if (auto* b = dynamic_cast<Button*>(w)) {
            ++buttons;
            EXPECT_NE(b->Object().GetComponent<ButtonLook>(), nullptr) << b->Object().Name();
            EXPECT_TRUE(b->look) << b->Object().Name();
        }
    EXPECT_GT(buttons, 10);
}

TEST_F(ButtonLookFlow, HoverBrightensAndLiftsAndAPressDipsThenBothSettle) {
    for (const char* name : {"soundBtn", "tapToPlayBtn"}) {
        SCOPED_TRACE(name);
        Button& button = Shown(name);
        const Image& face = *LookOf(button).face;
        const Vec2 size = face.size;
        const Color color = face.color;

        Step(10, MouseOn(button));
        EXPECT_GT(face.size.x, size.x) << "lifted";
        // Over the dark sky: what the face adds, its colour times its cover.
        auto light = [](Color c) { return (c.r + c.g + c.b) * c.a; };
        EXPECT_GT(light(face.color), light(color)) << "brightened";
        Step(10);  // the mouse has gone
        EXPECT_EQ(face.size, size);
        EXPECT_EQ(face.color, color);
        if (std::string(name) == "tapToPlayBtn") break;  // a press on it leaves the panel

        Step(1, MouseOn(button, true));
        Step(1);
        EXPECT_LT(face.size.x, size.x) << "dipped by the press";
        Step(static_cast<int>(ButtonLook::kPressSeconds / kDt) + 2);
        EXPECT_EQ(face.size, size) << "back as laid out";
        EXPECT_EQ(face.color, color);
    }
}

}  // namespace
}  // namespace qvr::test
