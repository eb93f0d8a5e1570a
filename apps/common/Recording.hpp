// A recorded play session: the settings and seed it ran with, then every frame's time and input, so that
// a headless replay reproduces it exactly.
//
//   QVR-REC 1
//   seed 42
//   platform android | ios | other
//   flavor googleplay | cafebazaar
//   debug 0|1
//   testads 0|1
//   adfill always | never        (what the local ad networks do; optional)
//   adwatch full | close
//   frame <dt> [tap X Y] [space] [escape] [click WIDGET]    (one line per frame, in order)
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/Input.hpp"
#include "platform/Platform.hpp"

namespace qvr {

struct RecordedFrame {
    float dt = 0;
    bool pointerDown = false;
    Vec2 pointer{540, 960};
    bool space = false;
    bool escape = false;
    std::string click;
};

struct Recording {
    uint64_t seed = 1;
    RuntimePlatform platform = RuntimePlatform::Android;
    bool cafebazaar = false;
    bool debugBuild = false;
    bool testAds = false;
    bool adFillNever = false;
    bool adWatchClose = false;
    std::vector<RecordedFrame> frames;

    static std::optional<Recording> Load(const std::string& path, std::string& error);
    static std::optional<Recording> Parse(const std::string& text, std::string& error);
    // The input of frame `index` (0-based), pointing into this recording.
    InputFrame Input(size_t index) const;
};

// Writes a recording as the session runs; flushes every frame so a crash loses nothing before it.
class RecordingWriter {
public:
    bool Open(const std::string& path, const Recording& header, std::string& error);
    void Frame(float dt, const InputFrame& input);
    ~RecordingWriter();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace qvr
