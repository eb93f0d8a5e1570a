// The app icons: drawn on the score-0 sky with the game's art, transparent corners for the rounded form, the
// sky to every edge and the art inside the mask's circle for the maskable one; and the web manifest names
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "IconArt.hpp"
#include "engine/text/Text.hpp"
#include "generation/GameColors.hpp"

namespace qvr::icons {
namespace {

struct Pixel {
    float r, g, b, a;
};

Pixel At(const RgbaImage& image, int x, int y) {
    const uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
    return {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f};
}

// The sky's colour at row y: the score-0 band from its top colour to its bottom one.
Color SkyAt(const RgbaImage& image, int y) {
    const BgRangeColor sky = *GameColors::getCurrentBgColor(0);
    float t = (y + 0.5f) / image.height;
    return {sky.topColor.r + (sky.botColor.r - sky.topColor.r) * t,
            sky.topColor.g + (sky.botColor.g - sky.topColor.g) * t,
            sky.topColor.b + (sky.botColor.b - sky.topColor.b) * t, 1};
}

float Distance(const Pixel& p, const Color& c) {
    return std::max({std::fabs(p.r - c.r), std::fabs(p.g - c.g), std::fabs(p.b - c.b)});
}

TEST(IconArt, BothShapesShowTheGamesArtOnTheScoreZeroSky) {
    for (int size : {64, 192, 512}) {
        for (IconShape shape : {IconShape::Rounded, IconShape::Maskable}) {
            SCOPED_TRACE(std::to_string(size) + (shape == IconShape::Rounded ? " rounded" : " maskable"));
            RgbaImage icon = DrawIcon(size, shape);
            ASSERT_EQ(icon.width, size);
            ASSERT_EQ(icon.height, size);
            ASSERT_EQ(icon.rgba.size(), static_cast<size_t>(size) * size * 4);
            // Bare sky at the top edge and low on the left one, dark above and lighter below.
            EXPECT_LT(Distance(At(icon, size / 2, 1), SkyAt(icon, 1)), 0.02f);
            EXPECT_LT(Distance(At(icon, 1, size * 3 / 4), SkyAt(icon, size * 3 / 4)), 0.02f);
            EXPECT_GT(At(icon, 1, size * 3 / 4).r, At(icon, size / 2, 1).r + 0.05f);
            EXPECT_EQ(At(icon, size / 2, 1).a, 1.0f);
            // The earth sits in the middle: blue, nothing like the sky behind it.
            Pixel earth = At(icon, size / 2, size * 5 / 8);
            EXPECT_GT(Distance(earth, SkyAt(icon, size * 5 / 8)), 0.2f);
            EXPECT_GT(earth.b, earth.r);
            std::set<uint32_t> colours;
            for (size_t i = 0; i < icon.rgba.size(); i += 4)
                colours.insert(icon.rgba[i] << 16 | icon.rgba[i + 1] << 8 | icon.rgba[i + 2]);
            EXPECT_GT(colours.size(), 100u) << "shaded art, not a flat fill";
        }
    }
}

TEST(IconArt, TheRoundedFormIsClearInItsCornersAndTheMaskableOneKeepsItsArtInTheSafeCircle) {
    const int size = 192;
    RgbaImage rounded = DrawIcon(size, IconShape::Rounded);
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
        EXPECT_EQ(At(rounded, x, y).a, 0.0f) << x << "," << y;
    EXPECT_EQ(At(rounded, 0, size / 2).a, 1.0f) << "the sides are straight, only the corners round";

    RgbaImage maskable = DrawIcon(size, IconShape::Maskable);
    float worst = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            Pixel p = At(maskable, x, y);
            ASSERT_EQ(p.a, 1.0f) << "a maskable icon is opaque to every edge (" << x << "," << y << ")";
            float dx = x + 0.5f - size / 2.0f, dy = y + 0.5f - size / 2.0f;
            if (std::sqrt(dx * dx + dy * dy) > kMaskableSafeRadius * size)
                worst = std::max(worst, Distance(p, SkyAt(maskable, y)));
        }
    EXPECT_LT(worst, 0.03f) << "outside the circle a mask keeps there is only sky";
}

TEST(IconArt, SizesOutsideTheRangeGiveNoImageAndAnUnwritablePathSaysSo) {
    EXPECT_EQ(DrawIcon(15, IconShape::Rounded).width, 0);
    EXPECT_EQ(DrawIcon(4097, IconShape::Maskable).width, 0);
    std::string error;
    EXPECT_FALSE(WritePng(DrawIcon(16, IconShape::Rounded), "/nonexistent-folder/icon.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/icon.png"), std::string::npos) << error;
}

// The installed app's icons and shape. Its colours, like the page's, are written by the build from the
// home screen (qvr-icons --loading-page); the browser test holds them to the game's first frame.
TEST(WebManifest, ItNamesTheIconsAndAPortraitGame) {
    std::string text;
    ASSERT_TRUE(ReadFileText(QVR_SOURCE_DIR "/apps/web/manifest.webmanifest", text, 1 << 20));
    auto manifest = nlohmann::json::parse(text);
    EXPECT_EQ(manifest["orientation"], "portrait");
    std::set<std::string> icons;
    for (auto& icon : manifest["icons"])
        icons.insert(icon["src"].get<std::string>() + " " + icon["sizes"].get<std::string>() + " " +
                     icon.value("purpose", "any"));
    EXPECT_EQ(icons, (std::set<std::string>{"icon-192.png 192x192 any", "icon-512.png 512x512 any",
                                            "icon-maskable-192.png 192x192 maskable",
                                            "icon-maskable-512.png 512x512 maskable"}));
}

}  // namespace
}  // namespace qvr::icons
