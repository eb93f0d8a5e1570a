// Headless screenshots: a draw list rasterised by SDL's software renderer into memory, no window or display
// needed, then written as a PNG.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/DrawList.hpp"

namespace qvr::sim {

// Rasterises `list` (built for the same size) over its clear colour into `rgba`: width * height pixels,
// 4 bytes each, rows top to bottom, opaque. False with `error` when SDL cannot.
bool RenderDrawList(const DrawList& list, int width, int height, std::vector<uint8_t>& rgba,
                    std::string& error);

// Renders as above and writes the PNG to `path`. False with `error` when rendering or writing fails.
bool SaveScreenshotPng(const DrawList& list, int width, int height, const std::string& path,
                       std::string& error);

}  // namespace qvr::sim
