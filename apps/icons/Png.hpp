// The tool's pictures as PNG files, as small as a build step can make them without losing a pixel: an
// indexed image when the picture has at most 256 colours (alpha included), else RGBA with whichever row
// filters compress best, deflated at zlib's highest level.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvr::icons {

// A picture the tool writes: an icon (square), or the loading page's title.
struct RgbaImage {
    int width = 0, height = 0;
    std::vector<uint8_t>
        rgba;  // width * height pixels, rows top to bottom, straight (not premultiplied) alpha
};

// The PNG file's bytes; empty for an image of no pixels or one whose buffer does not match its size.
std::string EncodePng(const RgbaImage& image);

// Writes `image` as a PNG; false with `error` when it cannot be encoded or the file cannot be written.
bool WritePng(const RgbaImage& image, const std::string& path, std::string& error);

}  // namespace qvr::icons
