/*
 * Reads and writes recorded sessions as lines of text. Load and Parse feed RecordingParser one
 * line at a time: Line checks the header, then sends frames to Frame and settings to Setting, and
 * Finish yields the recording only when a closing line was seen. RecordingWriter produces the same
 * format in the order Open, Frame for each frame, Close. The two sides share the window notation
 * of AppendWindow and ParseWindow, so a change to one needs the other.
 */
#include "Recording.hpp"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "CommandLine.hpp"
#include "LineFile.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Time.hpp"
#include "engine/text/NumberText.hpp"
#include "engine/text/Text.hpp"

namespace qvr {
namespace {

// The number must use up the whole text before a NUL: in 1.5x one character is left over, so it is
// refused. The value is written to out even then.
bool ParseFloat(const std::string& s, float& out) {
    const std::string_view seen = UpToNul(s);
    const NumberRead<float> read = ReadFloat(seen);
    out = read.value;
    // An underflow (out of range with a tiny result) is still the number written; an overflow is not finite.
    return !s.empty() && read.used == seen.size() && std::isfinite(out);
}

// "WxH", then "+T,R,B,L" when the window has safe-area insets.
void AppendWindow(std::string& out, const ViewShape& window) {
    AppendInt(out, window.width);
    out += 'x';
    AppendInt(out, window.height);
    const Insets& s = window.safe;
    if (s == Insets{}) return;
    const float sides[4] = {s.top, s.right, s.bottom, s.left};
    for (int i = 0; i < 4; ++i) {
        out += i == 0 ? '+' : ',';
        out += GeneralText(sides[i], 9);
    }
}

bool ParseWindow(const std::string& text, ViewShape& out) {
    // For 1080x1920+90,0,40,0 the x is at 4 and the plus at 9, so the height is the 4 characters
    // from 5.
    const size_t x = text.find('x'), plus = text.find('+');
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseWholeNumber(text.substr(0, x), w) ||
        !ParseWholeNumber(text.substr(x + 1, plus == std::string::npos ? std::string::npos : plus - x - 1),
                          h) ||
        w < 1 || h < 1 || w > 65535 || h > 65535)
        return false;
    // Starts from a fresh shape, so text without insets never keeps old ones. If a bad inset
    // follows, out already holds the new size.
    out = ViewShape{static_cast<int>(w), static_cast<int>(h)};
    if (plus == std::string::npos) return true;
    float sides[4] = {};
    size_t start = plus + 1;
    for (int i = 0; i < 4; ++i) {
        // The last side takes all the remaining text: given 1,2,3,4,5 it gets 4,5, which
        // ParseFloat refuses.
        const size_t end = i < 3 ? text.find(',', start) : text.size();
        if (end == std::string::npos || !ParseFloat(text.substr(start, end - start), sides[i]) ||
            sides[i] < 0)
            return false;
        start = end + 1;
    }
    out.safe = {sides[0], sides[1], sides[2], sides[3]};
    return true;
}

// Takes a recording one line at a time, from a text or a file alike.
class RecordingParser : public LineParser {
public:
    static constexpr const char* kWhat = "recording";
    RecordingParser() : LineParser(kWhat) {}
    bool Line(const std::string& line);
    std::optional<Recording> Finish();

private:
    bool Frame(const std::vector<std::string>& w);
    bool Setting(const std::vector<std::string>& w);

    Recording r_;
    bool ended_ = false;
};

bool RecordingParser::Line(const std::string& line) {
    ++lineNo_;
    if (lineNo_ == 1) return line == "QVR-REC 1" || Fail("not a recording (expected the header 'QVR-REC 1')");
    std::vector<std::string> w = SplitWords(line);
    if (w.empty()) return true;
    if (ended_) return Fail("nothing may follow the closing 'end' line");
    // Frames go first because they may hold a number of words other than two, which the next check
    // would refuse.
    if (w[0] == "frame") return Frame(w);
    if (w.size() != 2) return Fail("expected 'key value'");
    if (w[0] == "end") {
        int64_t count = -1;
        if (!ParseWholeNumber(w[1], count) || count < 0) return Fail("end takes the number of frames");
        // Catches frame lines lost from the middle, which a closing line alone would not show.
        if (static_cast<uint64_t>(count) != r_.frames.size())
            return Fail("the closing line counts " + w[1] + " frames, but the recording has " +
                        std::to_string(r_.frames.size()));
        ended_ = true;
        return true;
    }
    return Setting(w);
}

// After the time the inputs may come in any order, and a repeated one replaces the one before. The
// loop steps over an input's own arguments, so a click on a widget called space is not taken for
// the space key.
bool RecordingParser::Frame(const std::vector<std::string>& w) {
    RecordedFrame f;
    if (w.size() < 2 || !ParseFloat(w[1], f.dt) || f.dt < 0) return Fail("a frame starts with its time");
    for (size_t i = 2; i < w.size(); ++i) {
        if (w[i] == "tap") {
            if (i + 2 >= w.size() || !ParseFloat(w[i + 1], f.pointer.x) || !ParseFloat(w[i + 2], f.pointer.y))
                return Fail("tap takes two canvas coordinates");
            f.pointerDown = true;
            i += 2;
        } else if (w[i] == "space") {
            f.space = true;
        } else if (w[i] == "escape") {
            f.escape = true;
        } else if (w[i] == "window") {
            ViewShape window;
            if (i + 1 >= w.size() || !ParseWindow(w[++i], window))
                return Fail("window takes WIDTHxHEIGHT, then +TOP,RIGHT,BOTTOM,LEFT for insets");
            if (r_.windows.size() >= 65535) return Fail("more than 65535 window changes");
            r_.windows.push_back(window);
            // The size after adding is the index plus one: the first change is stored as 1, and 0
            // stays free for no change. The limit above keeps it within 16 bits.
            f.window = static_cast<uint16_t>(r_.windows.size());
        } else if (w[i] == "click") {
            if (i + 1 >= w.size()) return Fail("click takes a widget name");
            std::string why;
            f.click = r_.widgets.Add(w[++i], why);
            if (f.click == 0) return Fail(why);
        } else {
            return Fail("unknown input '" + w[i] + "'");
        }
    }
    r_.frames.push_back(f);
    return true;
}

// Settings may stand anywhere between the header and the end line; a repeated key overwrites the
// earlier value and an absent one leaves the default.
bool RecordingParser::Setting(const std::vector<std::string>& w) {
    const std::string& key = w[0];
    if (key == "seed") {
        const std::string_view seen = UpToNul(w[1]);
        const NumberRead<unsigned long long> read = ReadUnsigned(seen);
        r_.settings.seed = read.value;
        if (read.used != seen.size() || read.outOfRange) return Fail("bad seed");
    } else if (key == "platform") {
        if (!ParsePlatformWord(w[1], r_.settings.platform)) return Fail("unknown platform");
    } else if (key == "flavor") {
        if (!ParseFlavorWord(w[1], r_.settings.cafebazaar)) return Fail("unknown flavor");
    } else if (key == "adfill") {
        if (w[1] != "always" && w[1] != "never") return Fail("adfill is always or never");
        r_.settings.adFill = w[1] == "never" ? AdFill::Never : AdFill::Always;
    } else if (key == "adwatch") {
        if (w[1] != "full" && w[1] != "close") return Fail("adwatch is full or close");
        r_.settings.adWatch = w[1] == "close" ? AdWatch::Close : AdWatch::Full;
    } else if (key == "window") {
        if (!ParseWindow(w[1], r_.window))
            return Fail("window takes WIDTHxHEIGHT, then +TOP,RIGHT,BOTTOM,LEFT");
    } else if (key == "debug" || key == "testads") {
        if (w[1] != "0" && w[1] != "1") return Fail(key + " is 0 or 1");
        (key == "debug" ? r_.settings.debugBuild : r_.settings.testAds) = w[1] == "1";
    } else {
        return Fail("unknown key '" + key + "'");
    }
    return true;
}

std::optional<Recording> RecordingParser::Finish() {
    if (lineNo_ == 0) {
        ++lineNo_;
        Fail("not a recording (expected the header 'QVR-REC 1')");
        return std::nullopt;
    }
    if (!ended_) {
        ++lineNo_;
        Fail("no closing 'end' line: the recording was cut short (a full disk, or the game was killed)");
        return std::nullopt;
    }
    return std::move(r_);
}

}  // namespace

std::optional<Recording> Recording::Load(const std::string& path, std::string& error) {
    return ParseFile<RecordingParser>(path, error);
}

std::optional<Recording> Recording::Parse(const std::string& text, std::string& error) {
    return ParseText<RecordingParser>(text, error);
}

// The pointer leads into windows, so adding to that list may make it dangle. A stored 3 means
// windows[2].
const ViewShape* Recording::WindowBefore(size_t index) const {
    if (index >= frames.size() || frames[index].window == 0) return nullptr;
    return &windows[frames[index].window - 1u];
}

InputFrame Recording::Input(size_t index) const {
    InputFrame in;
    if (index >= frames.size()) return in;
    const RecordedFrame& f = frames[index];
    in.pointerDown = f.pointerDown;
    in.pointer = f.pointer;
    in.space = f.space;
    in.escape = f.escape;
    in.clickWidget = widgets.Get(f.click);
    return in;
}

bool RecordingWriter::Open(const std::string& path, const Recording& h, std::string& error) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the recording to " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    line_ = "QVR-REC 1\nseed ";
    AppendUnsigned(line_, h.settings.seed);
    line_ += std::string("\nplatform ") + Platform::Name(h.settings.platform) + "\nflavor " +
             FlavorWord(h.settings.cafebazaar) + "\ndebug " + (h.settings.debugBuild ? "1" : "0") +
             "\ntestads " + (h.settings.testAds ? "1" : "0") + "\nadfill " +
             (h.settings.adFill == AdFill::Never ? "never" : "always") + "\nadwatch " +
             (h.settings.adWatch == AdWatch::Close ? "close" : "full") + "\nwindow ";
    AppendWindow(line_, h.window);
    line_ += '\n';
    // Frame compares against this, so a window that stays as in the header is not written again.
    window_ = h.window;
    const bool ok = WriteLine();
    Written(ok);  // a path that opens but takes nothing (a full disk) is a failed write, not a bad path
    return true;
}

bool RecordingWriter::WriteLine() {
    // The flush hands each line to the system at once; left in the C library's buffer, it would be
    // lost if the process died.
    return std::fwrite(line_.data(), 1, line_.size(), file_) == line_.size() && std::fflush(file_) == 0;
}

bool RecordingWriter::Written(bool ok) {
    if (ok) return true;
    Log::Error("Could not write the recording to " + path_ + " (" + std::strerror(errno) +
               "); it ends here, without its closing line, and will not replay.");
    // Closing comes after the log line because fclose may overwrite errno. With file_ null, later
    // Frame calls return at once, so the failure is logged a single time.
    std::fclose(file_);
    file_ = nullptr;
    failed_ = true;
    return false;
}

void RecordingWriter::Frame(float dt, const InputFrame& in, const ViewShape& window) {
    if (!file_) return;
    // What the clock makes of a NaN, negative or infinite time, so that the file replays (and the same).
    if (!(dt >= 0)) dt = 0;
    if (std::isinf(dt)) dt = Time::kMaxDeltaTime;
    // Nine significant digits keep every float exactly, so the replay sees the same frame times.
    line_ = "frame ";
    line_ += GeneralText(dt, 9);
    if (!(window == window_)) {
        line_ += " window ";
        AppendWindow(line_, window);
        window_ = window;
    }
    if (in.pointerDown) {
        line_ += " tap ";
        line_ += GeneralText(in.pointer.x, 9);
        line_ += ' ';
        line_ += GeneralText(in.pointer.y, 9);
    }
    if (in.space) line_ += " space";
    if (in.escape) line_ += " escape";
    if (in.clickWidget) {
        line_ += " click ";
        line_ += in.clickWidget->c_str();  // as far as a NUL, as it was always written
    }
    line_ += '\n';
    // Counts a frame only when its line got out whole, since the parser compares this count with
    // the frames it read.
    if (Written(WriteLine())) ++frames_;
}

// A second call writes nothing and repeats the first result; a writer that never opened a file
// reports true. After 3 frames the last line is "end 3".
bool RecordingWriter::Close() {
    if (!file_) return !failed_;
    line_ = "end ";
    AppendInt(line_, frames_);
    line_ += '\n';
    if (!Written(WriteLine())) return false;
    const bool closed = std::fclose(file_) == 0;
    // The stream is gone after fclose even when that fails, so it must not be closed again.
    file_ = nullptr;
    if (!closed) {
        failed_ = true;
        Log::Error("Could not write the recording to " + path_ + " (" + std::strerror(errno) + ").");
    }
    return closed;
}

// A writer that goes out of scope still gets its closing line, though a failure then shows only in
// the log.
RecordingWriter::~RecordingWriter() { Close(); }

}  // namespace qvr
