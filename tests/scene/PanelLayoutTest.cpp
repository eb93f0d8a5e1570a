// Every panel of the game laid out on phone, tablet and desktop windows: each caption's ink (drawn as the
// draw list draws it) stays inside its label, the widget it sits on and the window; the captions and
// buttons in front of a panel do not run into each other, and its buttons, cards and pills lie on the
// window.
//
// QVR_LAYOUT_SHOTS=DIR also writes a PNG of every panel at every size into DIR, to look at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "Screenshot.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Graphics.hpp"
#include "engine/render/VectorFont.hpp"
#include "engine/scene/SceneObject.hpp"
#include "services/Ads.hpp"
#include "services/GameServiceIds.hpp"
#include "support/CanvasRects.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::test {
namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{1080, 1920}, {1080, 2340}, {1536, 2048}, {1920, 1080}};

class PanelLayout : public GameHostFixture<nlohmann::json> {
protected:
    void SetUp() override {
        HostConfig config;
        config.session.testAds = true;  // a test build: the frame-rate readout shows
        Launch(config);
        Step(40);  // the scene's uncovering transition is over
    }

    void Click(const std::string& name) {
        InputFrame f;
        f.clickWidget = &name;
        Step(1, f);
    }
    void Play() {
        Click("tapToPlayBtn");
        Step(2);
    }

    // The widgets drawn in front of everything else: those above the topmost full-screen panel shown.
    int FrontOrder() {
        int order = -1000000;
        for (UIWidget* w : E().ui.Widgets()) {
            auto* image = dynamic_cast<Image*>(w);
            if (image && image->Visible() && image->fullScreen && image->blocksPointer)
                order = std::max(order, image->sortingOrder);
        }
        return order;
    }

    // Lays the shown panel out at every size and checks it; `name` names the panel and its screenshots.
    void Check(const std::string& name) {
        for (Size size : kSizes) {
            SCOPED_TRACE(name + " at " + std::to_string(size.width) + "x" + std::to_string(size.height));
            DrawList list;
            list.Build(E().graphics, E().scene, size.width, size.height);
            CheckLabels(list.canvas, size);
            CheckButtons(list.canvas, size);
            if (const char* dir = std::getenv("QVR_LAYOUT_SHOTS")) {
                std::string error, path = std::string(dir) + "/" + name + "-" + std::to_string(size.width) +
                                          "x" + std::to_string(size.height) + ".png";
                EXPECT_TRUE(sim::SaveScreenshotPng(list, size.width, size.height, path, error)) << error;
            }
        }
    }

private:
    // The widget a label is drawn on: the nearest ancestor with a rectangle of its own (a button, a card).
    static const UIWidget* WidgetUnder(const TextLabel& label) {
        for (const SceneObject* o = label.Object().Parent(); o; o = o->Parent()) {
            for (const auto& c : o->Components()) {
                auto* w = dynamic_cast<const UIWidget*>(c.get());
                auto* image = dynamic_cast<const Image*>(w);
                if (w && w->Visible() && !dynamic_cast<const TextLabel*>(w) && !(image && image->fullScreen))
                    return w;
            }
        }
        return nullptr;
    }

    std::vector<const TextLabel*> ShownLabels() {
        std::vector<const TextLabel*> out;
        for (UIWidget* w : E().ui.Widgets()) {
            auto* label = dynamic_cast<TextLabel*>(w);
            if (label && label->Visible() && !label->worldSpace && !label->text.empty() && label->color.a > 0)
                out.push_back(label);
        }
        return out;
    }

    void CheckLabels(const CanvasTransform& canvas, Size size) {
        const Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
        const int front = FrontOrder();
        std::vector<std::pair<const TextLabel*, Rect>> inFront;
        for (const TextLabel* label : ShownLabels()) {
            const std::string what = "\"" + label->text + "\" (" + label->Object().Name() + ")";
            const Rect ink = Ink(canvas, *label), own = PixelRect(canvas, *label);
            EXPECT_TRUE(own.Holds(ink))
                << what << " spills out of its label: ink " << ink << ", label " << own;
            EXPECT_TRUE(screen.Holds(ink)) << what << " leaves the window: ink " << ink;
            EXPECT_TRUE(screen.Holds(own)) << what << "'s label leaves the window: " << own;
            if (const UIWidget* under = WidgetUnder(*label)) {
                const Rect widget = PixelRect(canvas, *under);
                EXPECT_TRUE(widget.Holds(ink)) << what << " leaves " << under->Object().Name() << ": ink "
                                               << ink << ", widget " << widget;
            }
            if (label->sortingOrder > front) inFront.emplace_back(label, ink);
        }
        for (size_t i = 0; i < inFront.size(); ++i)
            for (size_t j = i + 1; j < inFront.size(); ++j)
                EXPECT_FALSE(inFront[i].second.Overlaps(inFront[j].second))
                    << "\"" << inFront[i].first->text << "\" runs into \"" << inFront[j].first->text << "\"";
    }

    void CheckButtons(const CanvasTransform& canvas, Size size) {
        const Rect screen{0, 0, static_cast<float>(size.width), static_cast<float>(size.height)};
        const int front = FrontOrder();
        std::vector<std::pair<const Button*, Rect>> shown;
        for (UIWidget* w : E().ui.Widgets()) {
            auto* b = dynamic_cast<Button*>(w);
            if (!b || !b->Visible() || b->sortingOrder <= front) continue;
            Rect r = PixelRect(canvas, *b);
            EXPECT_TRUE(screen.Holds(r)) << b->Object().Name() << " leaves the window: " << r;
            shown.emplace_back(b, r);
        }
        // Cards, pills and icons too (a full-screen image covers the window by design).
        for (UIWidget* w : E().ui.Widgets()) {
            auto* image = dynamic_cast<Image*>(w);
            if (!image || !image->Visible() || image->fullScreen || image->color.a <= 0) continue;
            Rect r = PixelRect(canvas, *image);
            EXPECT_TRUE(screen.Holds(r)) << image->Object().Name() << " leaves the window: " << r;
        }
        for (size_t i = 0; i < shown.size(); ++i)
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(shown[i].second.Overlaps(shown[j].second))
                    << shown[i].first->Object().Name() << " overlaps " << shown[j].first->Object().Name();
    }
};

TEST_F(PanelLayout, HomeAndPause) {
    Check("home");
    Play();
    Click("pauseBtn");
    Step(30);  // the panel's fade
    Check("pause");
}

TEST_F(PanelLayout, GameOverWithAndWithoutTheOffer) {
    Play();
    for (bool offer : {true, false}) {
        Gm().menu->ShowGameOver(offer);
        Step(30);
        // The widest numbers a long run shows.
        for (UIWidget* w : E().ui.Widgets())
            if (auto* l = dynamic_cast<TextLabel*>(w);
                l && (l->Object().Name() == "scoreTxt" || l->Object().Name() == "GameOverHighScoreTxt" ||
                      l->Object().Name() == "gameShowingScore"))
                l->text = "88888";
        Check(offer ? "game-over-offer" : "game-over");
    }
}

TEST_F(PanelLayout, LeaderboardOverTheHomePanel) {
    for (int64_t score : {7, 88, 412, 1200, 9999, 23456, 99999, 123456, 2147483647, 3}) {
        Host().Social().ReportScore(score, GameServiceIds::leaderboard_top_scores, [](bool) {});
    }
    Click("scoreboardBtn");
    Step();
    Check("leaderboard");
}

TEST_F(PanelLayout, AdVideo) {
    Play();
    Step(60 * 3);  // a video loaded
    ASSERT_TRUE(Gm().ads->IsAdLoaded());
    Gm().ads->showRewardedAd();
    Step(2);
    ASSERT_TRUE(Host().AdVideo().showing);
    Check("ad-video");
}

TEST_F(PanelLayout, ToastsOverPlay) {
    Play();
    for (const char* text : {"Copied to the clipboard - paste it to share",
                             "Check QVR - Quasar Vault Runner\n"
                             "https://play.google.com/store/apps/details?id=com.qvr.quasarvaultrunner"}) {
        E().platform.Toast(text);
        Step(2);
        Check(std::string("toast-") + (text[0] == 'C' && text[1] == 'o' ? "short" : "long"));
    }
}

TEST_F(PanelLayout, FrameRateReadout) {
    Play();
    Gm().sessionAverageFPS = 299;
    Step(20);
    Check("frame-rate");
}

}  // namespace
}  // namespace qvr::test
