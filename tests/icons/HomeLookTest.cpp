// The loading page's look, read off the game's home screen: its sky and its title picture match a drawn
// home frame, however the home panel's scrim or title are changed, and a scene without the home panel is
// refused with a reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "HomeLook.hpp"
#include "Screenshot.hpp"
#include "engine/render/DrawList.hpp"
#include "support/GameHostFixture.hpp"

namespace qvr::icons {
namespace {

// The pixels of a region whose every channel is above about half: the title's white and lavender, not
// the dimmed sky and world behind them.
struct Ink {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    long count = 0;
    void Add(int x, int y) {
        left = std::min(left, x);
        top = std::min(top, y);
        right = std::max(right, x + 1);
        bottom = std::max(bottom, y + 1);
        ++count;
    }
};
constexpr float kBright = 0.55f;

class HomeLookTest : public test::GameHostFixture<nlohmann::json> {
protected:
    static constexpr int kWidth = 1080, kHeight = 1920;  // one pixel per canvas unit

    void SetUp() override {
        HostConfig config;
        config.session.platform = RuntimePlatform::Other;  // as the browser plays
        Launch(config);
    }

    // The home frame as the front-ends draw it.
    std::vector<uint8_t> DrawnFrame() {
        DrawList list;
        list.Build(E().graphics, E().scene, kWidth, kHeight);
        std::vector<uint8_t> rgba;
        std::string error;
        EXPECT_TRUE(sim::RenderDrawList(list, kWidth, kHeight, rgba, error)) << error;
        return rgba;
    }
};

template <class T>
T* Shown(Engine& engine, const char* name) {
    for (UIWidget* w : engine.ui.Widgets())
        if (w->Visible() && w->Object().Name() == name)
            if (auto* t = dynamic_cast<T*>(w)) return t;
    return nullptr;
}

float Channel(uint8_t v) { return static_cast<float>(v) / 255.0f; }

// The row's median colour of a frame, one channel.
float RowMedian(const std::vector<uint8_t>& rgba, int width, int y, int channel) {
    std::vector<uint8_t> values;
    for (int x = 0; x < width; ++x)
        values.push_back(rgba[(static_cast<size_t>(y) * width + x) * 4 + channel]);
    std::nth_element(values.begin(), values.begin() + width / 2, values.end());
    return Channel(values[static_cast<size_t>(width / 2)]);
}

TEST_F(HomeLookTest, TheSkyAndTitleAreTheDrawnHomeScreensWhateverItsScrimAndTitle) {
    HomeLook settled;
    std::string error;
    ASSERT_TRUE(SettleHome(Host(), 1.0f, settled, error)) << error;
    ASSERT_FALSE(Host().Readout().covered);

    const struct {
        const char* name;
        std::function<void(Engine&)> change;
    } cases[] = {
        {"as built", [](Engine&) {}},
        {"a lighter scrim", [](Engine& e) { Shown<Image>(e, "homePausePanel")->color.a = 0.4f; }},
        {"the title lower and smaller",
         [](Engine& e) {
             auto* title = Shown<TextLabel>(e, "Title");
             title->center.y += 150;
             title->fontSize = 150;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(E());
        HomeLook look;
        ASSERT_TRUE(ReadHomeLook(E(), 1.0f, look, error)) << error;
        const std::vector<uint8_t> frame = DrawnFrame();
        ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth) * kHeight * 4);

        // The sky at the top and bottom of the window, through the stars and planets.
        for (int channel = 0; channel < 3; ++channel) {
            const float top[] = {look.skyTop.r, look.skyTop.g, look.skyTop.b};
            const float bottom[] = {look.skyBottom.r, look.skyBottom.g, look.skyBottom.b};
            EXPECT_NEAR(RowMedian(frame, kWidth, 0, channel), top[channel], 2.5f / 255)
                << "channel " << channel;
            EXPECT_NEAR(RowMedian(frame, kWidth, kHeight - 1, channel), bottom[channel], 2.5f / 255)
                << "channel " << channel;
        }

        // The picture's ink over the sky where the page puts it, and the frame's around there.
        const RgbaImage picture = DrawHomeTitle(E(), look);
        ASSERT_EQ(picture.width, static_cast<int>(std::lround(look.title.width)));
        ASSERT_EQ(picture.height, static_cast<int>(std::lround(look.title.height)));
        const int left = static_cast<int>(std::lround(look.title.left));
        const int top = static_cast<int>(std::lround(look.title.top));
        Ink onPage, inGame;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                const uint8_t* p = &picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4];
                const float a = Channel(p[3]), t = (static_cast<float>(top + y) + 0.5f) / kHeight;
                const Color sky = Mix(look.skyTop, look.skyBottom, t);
                const float lowest = std::min({Mix(sky.r, Channel(p[0]), a), Mix(sky.g, Channel(p[1]), a),
                                               Mix(sky.b, Channel(p[2]), a)});
                if (lowest > kBright) onPage.Add(left + x, top + y);
            }
        constexpr int kMargin = 40;
        for (int y = std::max(0, top - kMargin); y < std::min(kHeight, top + picture.height + kMargin); ++y)
            for (int x = std::max(0, left - kMargin); x < std::min(kWidth, left + picture.width + kMargin);
                 ++x) {
                const uint8_t* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
                if (std::min({p[0], p[1], p[2]}) > kBright * 255) inGame.Add(x, y);
            }
        ASSERT_GT(inGame.count, 1000) << "no title drawn in the frame";
        EXPECT_NEAR(onPage.left, inGame.left, 1);
        EXPECT_NEAR(onPage.top, inGame.top, 1);
        EXPECT_NEAR(onPage.right, inGame.right, 1);
        EXPECT_NEAR(onPage.bottom, inGame.bottom, 1);
        EXPECT_NEAR(static_cast<double>(onPage.count), static_cast<double>(inGame.count),
                    0.04 * inGame.count);
        // The ink fills the picture but for its pixel of margin.
        EXPECT_LE(onPage.left - left, 2);
        EXPECT_GE(onPage.right - left, picture.width - 2);
    }

    // The page's build reads the same sky and places.
    HomeLook look;
    ASSERT_TRUE(ReadHomeLook(E(), 1.34f, look, error)) << error;
    auto json = nlohmann::json::parse(HomeLookJson(look));
    auto hex = [](float v) { return static_cast<int>(std::lround(v * 255)); };
    const std::string top = json["skyTop"];
    EXPECT_EQ(std::stoi(top.substr(1, 2), nullptr, 16), hex(look.skyTop.r));
    EXPECT_EQ(std::stoi(top.substr(5, 2), nullptr, 16), hex(look.skyTop.b));
    EXPECT_FLOAT_EQ(json["title"]["top"].get<float>(), look.title.top);
    EXPECT_FLOAT_EQ(json["button"]["width"].get<float>(), look.button.width);
    EXPECT_FLOAT_EQ(json["imageScale"].get<float>(), 1.34f);
}

TEST_F(HomeLookTest, WithoutTheHomePanelThereIsNoLookToRead) {
    HomeLook look;
    std::string error;
    ASSERT_TRUE(SettleHome(Host(), 1.0f, look, error)) << error;
    const std::string play = "tapToPlayBtn";
    InputFrame press;
    press.clickWidget = &play;
    Step(1, press);
    Step(2);
    EXPECT_FALSE(ReadHomeLook(E(), 1.0f, look, error));
    EXPECT_NE(error.find("\"Title\""), std::string::npos) << error;
    EXPECT_FALSE(ReadHomeLook(E(), 0.0f, look, error)) << "a scale of 0 gives no picture";
}

}  // namespace
}  // namespace qvr::icons
