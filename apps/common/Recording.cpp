#include "Recording.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "CommandLine.hpp"
#include "platform/Text.hpp"
#include "platform/Time.hpp"

namespace qvr {
namespace {

bool ParseFloat(const std::string& s, float& out) {
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    // An underflow (ERANGE with a tiny result) is still the number written; an overflow is not finite.
    return !s.empty() && *end == '\0' && std::isfinite(out);
}
}  // namespace

std::optional<Recording> Recording::Load(const std::string& path, std::string& error) {
    std::string text;
    // A recording holds a line per frame; a day of play at 300 fps is well under this.
    constexpr size_t kMaxBytes = size_t{1} << 30;
    if (!ReadFileText(path, text, kMaxBytes) || text.size() > kMaxBytes) {
        error = "cannot read recording " + path;
        return std::nullopt;
    }
    return Parse(text, error);
}

std::optional<Recording> Recording::Parse(const std::string& text, std::string& error) {
    Recording r;
    LineReader in(text);
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        error = "recording line " + std::to_string(lineNo) + ": " + why;
        return std::nullopt;
    };
    if (!in.Next(line) || line != "QVR-REC 1") {
        lineNo = 1;
        return fail("not a recording (expected the header 'QVR-REC 1')");
    }
    lineNo = 1;
    while (in.Next(line)) {
        ++lineNo;
        std::vector<std::string> w = SplitWords(line);
        if (w.empty()) continue;
        const std::string& key = w[0];
        if (key == "frame") {
            RecordedFrame f;
            if (w.size() < 2 || !ParseFloat(w[1], f.dt) || f.dt < 0) return fail("a frame starts with its time");
            for (size_t i = 2; i < w.size(); ++i) {
                if (w[i] == "tap") {
                    if (i + 2 >= w.size() || !ParseFloat(w[i + 1], f.pointer.x) || !ParseFloat(w[i + 2], f.pointer.y))
                        return fail("tap takes two canvas coordinates");
                    f.pointerDown = true;
                    i += 2;
                } else if (w[i] == "space") {
                    f.space = true;
                } else if (w[i] == "escape") {
                    f.escape = true;
                } else if (w[i] == "click") {
                    if (i + 1 >= w.size()) return fail("click takes a widget name");
                    f.click = w[++i];
                } else {
                    return fail("unknown input '" + w[i] + "'");
                }
            }
            r.frames.push_back(std::move(f));
        } else if (w.size() != 2) {
            return fail("expected 'key value'");
        } else if (key == "seed") {
            char* end = nullptr;
            errno = 0;
            r.seed = std::strtoull(w[1].c_str(), &end, 10);
            if (*end != '\0' || errno != 0) return fail("bad seed");
        } else if (key == "platform") {
            if (!ParsePlatformWord(w[1], r.platform)) return fail("unknown platform");
        } else if (key == "flavor") {
            if (!ParseFlavorWord(w[1], r.cafebazaar)) return fail("unknown flavor");
        } else if (key == "adfill") {
            if (w[1] != "always" && w[1] != "never") return fail("adfill is always or never");
            r.adFillNever = w[1] == "never";
        } else if (key == "adwatch") {
            if (w[1] != "full" && w[1] != "close") return fail("adwatch is full or close");
            r.adWatchClose = w[1] == "close";
        } else if (key == "debug" || key == "testads") {
            if (w[1] != "0" && w[1] != "1") return fail(key + " is 0 or 1");
            (key == "debug" ? r.debugBuild : r.testAds) = w[1] == "1";
        } else {
            return fail("unknown key '" + key + "'");
        }
    }
    return r;
}

InputFrame Recording::Input(size_t index) const {
    InputFrame in;
    if (index >= frames.size()) return in;
    const RecordedFrame& f = frames[index];
    in.pointerDown = f.pointerDown;
    in.pointer = f.pointer;
    in.space = f.space;
    in.escape = f.escape;
    if (!f.click.empty()) in.clickWidget = &f.click;
    return in;
}

bool RecordingWriter::Open(const std::string& path, const Recording& h, std::string& error) {
    file_ = std::fopen(path.c_str(), "wb");
    if (!file_) {
        error = "cannot write the recording to " + path;
        return false;
    }
    std::fprintf(file_, "QVR-REC 1\nseed %llu\nplatform %s\nflavor %s\ndebug %d\ntestads %d\nadfill %s\nadwatch %s\n",
                 static_cast<unsigned long long>(h.seed), Platform::Name(h.platform),
                 FlavorWord(h.cafebazaar), h.debugBuild ? 1 : 0, h.testAds ? 1 : 0,
                 h.adFillNever ? "never" : "always", h.adWatchClose ? "close" : "full");
    std::fflush(file_);
    return true;
}

void RecordingWriter::Frame(float dt, const InputFrame& in) {
    if (!file_) return;
    // What the clock makes of a NaN, negative or infinite time, so that the file replays (and the same).
    if (!(dt >= 0)) dt = 0;
    if (std::isinf(dt)) dt = Time::kMaxDeltaTime;
    // %.9g keeps every float exactly, so the replay sees the same frame times.
    std::fprintf(file_, "frame %.9g", static_cast<double>(dt));
    if (in.pointerDown)
        std::fprintf(file_, " tap %.9g %.9g", static_cast<double>(in.pointer.x), static_cast<double>(in.pointer.y));
    if (in.space) std::fputs(" space", file_);
    if (in.escape) std::fputs(" escape", file_);
    if (in.clickWidget) std::fprintf(file_, " click %s", in.clickWidget->c_str());
    std::fputc('\n', file_);
    std::fflush(file_);
}

RecordingWriter::~RecordingWriter() {
    if (file_) std::fclose(file_);
}

}  // namespace qvr
