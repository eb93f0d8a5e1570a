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
//   window WxH[+T,R,B,L]         (the window at the start, its safe-area insets after the +; optional,
//                                 1080x1920 without)
//   frame <dt> [window WxH[+T,R,B,L]] [tap X Y] [space] [escape] [click WIDGET]
//                                (one line per frame, in order; a window when it changed before the frame)
//   end <number of frames>       (the closing line: a recording without it was cut short)
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "SessionSettings.hpp"
#include "WidgetNames.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Input.hpp"
#include "platform/Platform.hpp"

namespace qvr {

struct RecordedFrame {
    float dt = 0;
    Vec2 pointer{540, 960};
    uint16_t click = 0;   // the widget's number in the recording's names; 0: no click
    uint16_t window = 0;  // 1 + the index of the window it changed to before this frame; 0: no change
    bool pointerDown = false;
    bool space = false;
    bool escape = false;
};

struct Recording {
    SessionSettings settings;
    // A deque and small frames: a long recording takes about as much memory as its file.
    std::deque<RecordedFrame> frames;
    WidgetNames widgets;
    ViewShape window;                // at the start
    std::vector<ViewShape> windows;  // the changes, in order

    // The window frame `index` (0-based) changed to before it ran, or none.
    const ViewShape* WindowBefore(size_t index) const;

    // Read a line at a time. Errors name the line ("recording line 7: ...") or the file.
    static std::optional<Recording> Load(const std::string& path, std::string& error);
    static std::optional<Recording> Parse(const std::string& text, std::string& error);
    // The input of frame `index` (0-based), pointing into this recording.
    InputFrame Input(size_t index) const;
};

// Writes a recording as the session runs; flushes every frame so a crash loses nothing before it. A write
// that fails (a full disk) is logged once and ends the recording there, without its closing line.
class RecordingWriter {
public:
    // False with the reason in `error` when the path cannot be opened for writing.
    bool Open(const std::string& path, const Recording& header, std::string& error);
    // One frame's time and input, with the window it ran in (written when it changed).
    void Frame(float dt, const InputFrame& input, const ViewShape& window);
    // Writes the closing line and closes the file. False when it, or any write before it, failed.
    bool Close();
    ~RecordingWriter();

private:
    bool Written(bool ok);  // logs the first failure and drops the file
    bool WriteLine();       // line_, flushed

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string line_;  // the text being written, kept so a frame reuses its room
    int64_t frames_ = 0;
    bool failed_ = false;
    ViewShape window_;  // the last written
};

}  // namespace qvr
