// The tool's PNGs read back pixel for pixel by another decoder (stb_image), indexed when the colours fit a
// palette and RGBA when they do not; an empty picture gives no file.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "IconArt.hpp"
#include "Png.hpp"

#define STBI_ONLY_PNG
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

namespace qvr::icons {
namespace {

// A picture of `colours` distinct RGBA values, each in a run of pixels.
RgbaImage Colours(int colours) {
    RgbaImage image;
    image.width = 40;
    image.height = 30;
    image.rgba.resize(static_cast<size_t>(image.width) * image.height * 4);
    for (size_t i = 0; i < image.rgba.size() / 4; ++i) {
        const auto c = static_cast<uint32_t>(i * static_cast<size_t>(colours) / (image.rgba.size() / 4));
        image.rgba[i * 4] = static_cast<uint8_t>(c * 7);
        image.rgba[i * 4 + 1] = static_cast<uint8_t>(c >> 1);
        image.rgba[i * 4 + 2] = 200;
        image.rgba[i * 4 + 3] = static_cast<uint8_t>(255 - c % 200);
    }
    return image;
}

TEST(Png, ReadsBackPixelForPixelIndexedWhenThePaletteHoldsTheColours) {
    const struct {
        const char* name;
        RgbaImage image;
        int colourType;  // 3 indexed, 6 RGBA
    } cases[] = {
        {"one colour", Colours(1), 3},
        {"256 colours", Colours(256), 3},
        {"257 colours", Colours(257), 6},
        {"an icon", DrawIcon(64, IconShape::Rounded), 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = EncodePng(c.image);
        ASSERT_GT(png.size(), 33u);
        EXPECT_EQ(png[25], c.colourType) << "IHDR's colour type";
        int width = 0, height = 0, channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(png.data()),
                                                static_cast<int>(png.size()), &width, &height, &channels, 4);
        ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
        EXPECT_EQ(width, c.image.width);
        EXPECT_EQ(height, c.image.height);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels), c.image.rgba.size()),
                  std::string(reinterpret_cast<const char*>(c.image.rgba.data()), c.image.rgba.size()));
        stbi_image_free(pixels);
    }
}

TEST(Png, AnEmptyOrMismatchedPictureGivesNoFile) {
    EXPECT_EQ(EncodePng({}), "");
    RgbaImage cut = Colours(2);
    cut.rgba.pop_back();
    EXPECT_EQ(EncodePng(cut), "");
    std::string error;
    EXPECT_FALSE(WritePng(RgbaImage{}, "/nonexistent-folder/empty.png", error));
    EXPECT_NE(error.find("empty picture"), std::string::npos) << error;
}

}  // namespace
}  // namespace qvr::icons
