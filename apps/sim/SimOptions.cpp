/*
 * Turns command-line words into SimOptions and works out the view a screenshot is drawn with.
 * ParseSimOptions passes ReadSimOption to ReadOptions as the handler for this program's own
 * options; its helpers take their value from the shared OptionReader and answer a bad one through
 * Refuse. Rules that span two options wait until both can be known: the bot pair is checked after
 * either option, the insets against the window once the arguments are read. Paths are only stored
 * here, not opened.
 */
#include "SimOptions.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "CommandLine.hpp"

namespace qvr::sim {
std::string SimUsage() {
    return "usage: qvr-sim [options]\n"
           "Runs the game headless at a fixed frame time and prints a one-line JSON summary.\n"
           "  --frames N             frames to run (default 600)\n"
           "  --dt SECONDS           fixed frame time (default 1/60)\n"
           "  --seed N               seed of the whole run (default 1)\n"
           "  --store PATH           file-backed key-value store (default: in memory, empty)\n"
           "  --trace PATH           write the JSON-lines trace of every outside call and log line\n"
           "  --script PATH          scripted input: 'FRAME tap [X Y]', 'FRAME space', 'FRAME escape',\n"
           "                         'FRAME click WIDGET'; '#' starts a comment\n"
           "  --platform P           android | ios | other (default android)\n"
           "  --debug-build          run as a debug build\n"
           "  --flavor F             googleplay | cafebazaar (default googleplay)\n"
           "  --test-ads             the flavour's test-ad switch\n"
           "  --no-effects           no pop-ups, bursts, shake or banners (the run plays out the same)\n"
           "  --analytics-ready R    ok | fail: what the first analytics back-end's readiness check says\n"
           "  --bot                  play with the built-in bot (through the same input as a player)\n"
           "  --bot-skill S          0..1, the chance that a bot shot is well timed (default 1)\n"
           "  --bot-timing MS        play with a bot that aims perfectly but presses as a person does,\n"
           "                         off the moment by a normal error of this spread in ms (0 to 1000)\n"
           "  --remote-config SRC    JSON file or http(s) URL served as the remote settings; a URL's last\n"
           "                         good answer is kept in $XDG_DATA_HOME/qvr, else ~/.local/share/qvr\n"
           "  --record PATH          write a recording of the session (seed, frame times, input)\n"
           "  --replay PATH          play a recorded session (its seed, settings, frame times, input)\n"
           "  --ad-fill F            always | never: whether the local ad networks fill (default always)\n"
           "  --ad-watch W           full | close: watch ad videos to the end or close early (default full)\n"
           "  --window WxH           the screen the game is laid out for, in pixels (default 1080x1920)\n"
           "  --safe-area T,R,B,L    pixels at the window's top, right, bottom and left edges that the\n"
           "                         interface keeps clear of, as a notch or a home bar (default 0,0,0,0)\n"
           "  --screenshot F:PATH    render frame F into a PNG (repeatable), two thirds of the window's "
           "size\n"
           "                         unless --shot-size\n"
           "  --shot-size WxH        screenshot size in pixels (the same world drawn at that size)\n"
           "  --help                 this text\n";
}

namespace {

bool ReadScreenshot(OptionReader& in, SimOptions& o) {
    std::string v;
    if (!in.Value(v)) return false;
    // Splits at the first colon, so the path may hold more of them: "12:a:b.png" is frame 12 and
    // path "a:b.png". A text that ends at its colon has no path and is refused.
    const size_t colon = v.find(':');
    int64_t frame = 0;
    if (colon == std::string::npos || !ParseWholeNumber(v.substr(0, colon), frame) || frame < 1 ||
        colon + 1 >= v.size())
        return in.Refuse("--screenshot takes FRAME:PATH with a frame of 1 or more");
    o.screenshots.push_back({frame, v.substr(colon + 1)});
    return true;
}

// WIDTHxHEIGHT in pixels, each 16 to 8192.
bool ReadSize(OptionReader& in, int& width, int& height) {
    std::string v;
    if (!in.Value(v)) return false;
    const size_t x = v.find('x');
    // Parsed as 64-bit numbers and range-checked before the casts to int, so a huge value cannot
    // wrap into the accepted range. The outputs are written only when both sides pass.
    int64_t w = 0, h = 0;
    if (x == std::string::npos || !ParseWholeNumber(v.substr(0, x), w) ||
        !ParseWholeNumber(v.substr(x + 1), h) || w < 16 || h < 16 || w > 8192 || h > 8192)
        return in.Refuse(in.Option() + " takes WIDTHxHEIGHT, each 16 to 8192");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// Four whole pixel counts, top,right,bottom,left.
bool ReadSafeArea(OptionReader& in, SimOptions& o) {
    std::string v;
    if (!in.Value(v)) return false;
    int64_t side[4] = {};
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The last field runs to the end of the text instead of to a comma, so a fifth count is
        // not dropped silently: "1,2,3,4,5" leaves "4,5" as the last field. With only three
        // counts, the third finds no comma and is refused.
        const size_t comma = i < 3 ? v.find(',', start) : v.size();
        if (comma == std::string::npos || !ParseWholeNumber(v.substr(start, comma - start), side[i]) ||
            side[i] < 0 || side[i] > 8192)
            return in.Refuse("--safe-area takes TOP,RIGHT,BOTTOM,LEFT: four pixel counts from 0 to 8192");
        // At most one past the last character, since a comma was found there, so the next substr
        // stays in range; "1,2,3," gives an empty fourth field. After the fourth field the value
        // is not used again.
        start = comma + 1;
    }
    o.window.safe = {static_cast<float>(side[0]), static_cast<float>(side[1]), static_cast<float>(side[2]),
                     static_cast<float>(side[3])};
    return true;
}

// A skill below 1 makes mistimed shots; the timing bot's shots are all timed its own way.
bool OneWayToErr(OptionReader& in, const SimOptions& o) {
    // Called after each of the two options, so the clash is caught whichever comes first. A skill
    // of exactly 1 makes no mistimed shots and may stand beside a timing spread.
    if (o.botTimingMs && o.botSkill != 1)
        return in.Refuse("--bot-timing and --bot-skill are two ways for the bot to err: give one");
    return true;
}

// A frame time of 0 or more; a positive one too small for a float (it would read as 0) is refused as such.
bool ReadFrameTime(OptionReader& in, SimOptions& o) {
    std::string v;
    if (!in.Value(v)) return false;
    // Cleared because strtof sets errno on a range error but leaves it alone on success; an old
    // ERANGE would make a plain "0" look like a number that was too small.
    errno = 0;
    char* end = nullptr;
    const float dt = std::strtof(v.c_str(), &end);
    const bool number = !v.empty() && *end == '\0';
    // The smallest positive ones are inexact (ERANGE) but still positive.
    if (number && std::isfinite(dt) && dt > 0) {
        o.dt = dt;
        return true;
    }
    // "1e-60" lands here: it reads as 0 with ERANGE. A plain "0" leaves errno at 0 and goes on to
    // the general parse below, as do text that is no number and anything with a leading minus.
    if (number && dt == 0 && errno == ERANGE && v[0] != '-')
        return in.Refuse(
            "--dt " + v +
            " is too small to be a positive frame time: it reads as 0 (the smallest is about 1.4e-45 "
            "seconds; 0 stops the clock)");
    if (!ParseFiniteFloat(v, o.dt) || o.dt < 0)
        return in.Refuse("--dt takes a frame time in seconds, 0 or more");
    return true;
}

// Handles the one option the reader stands on; false means it was refused. A name that matches no
// branch ends in Unknown.
bool ReadSimOption(OptionReader& in, SimOptions& o) {
    const std::string& a = in.Option();
    if (a == "--dt") return ReadFrameTime(in, o);
    if (a == "--store") return in.Value(o.storePath);
    if (a == "--trace") return in.Value(o.tracePath);
    if (a == "--script") return in.Value(o.scriptPath);
    if (a == "--analytics-ready") return in.Choice({{"ok", true}, {"fail", false}}, o.analyticsReady);
    if (a == "--bot") {
        o.bot = true;
        return true;
    }
    // The range check comes first, so the clash is tested only with a skill that was accepted.
    // Unlike --bot-timing, this option does not switch the bot on.
    if (a == "--bot-skill")
        return in.FiniteFloat(o.botSkill, "--bot-skill takes a number from 0 to 1", 0, 1) &&
               OneWayToErr(in, o);
    if (a == "--bot-timing") {
        // Read into a local because botTimingMs is optional and being set is what marks the timing
        // bot: a spread of 0 still counts as given.
        float ms = 0;
        if (!in.FiniteFloat(ms, "--bot-timing takes a spread in milliseconds from 0 to 1000", 0, 1000))
            return false;
        o.botTimingMs = ms;
        o.bot = true;
        return OneWayToErr(in, o);
    }
    if (a == "--screenshot") return ReadScreenshot(in, o);
    if (a == "--shot-size") return ReadSize(in, o.shotWidth, o.shotHeight);
    if (a == "--window") return ReadSize(in, o.window.width, o.window.height);
    if (a == "--safe-area") return ReadSafeArea(in, o);
    if (a == "--record") return in.Value(o.recordPath);
    if (a == "--replay") return in.Value(o.replayPath);
    if (a == "--ad-fill")
        return in.Choice({{"always", AdFill::Always}, {"never", AdFill::Never}}, o.session.adFill);
    if (a == "--ad-watch")
        return in.Choice({{"full", AdWatch::Full}, {"close", AdWatch::Close}}, o.session.adWatch);
    if (a == "--remote-config") return in.Value(o.remoteConfigPath);
    return in.Unknown();
}

}  // namespace

std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error) {
    auto o = ReadOptions(args, error, ReadSimOption);
    if (!o) return o;
    // Checked after all arguments because --window and --safe-area may come in either order.
    // Insets that add up to exactly the side are refused too: left 50 and right 50 on a window 100
    // wide leave no width.
    const Insets& s = o->window.safe;
    if (s.left + s.right >= static_cast<float>(o->window.width) ||
        s.top + s.bottom >= static_cast<float>(o->window.height)) {
        error = "--safe-area leaves nothing of the " + std::to_string(o->window.width) + "x" +
                std::to_string(o->window.height) + " window: its insets must add up to less than its sides";
        return std::nullopt;
    }
    return o;
}

// The current view must have sides above 0, as both scales divide by them.
ViewShape SimOptions::ShotView(const ViewShape& current) const {
    ViewShape shot{shotWidth, shotHeight, {}};
    // Without a full --shot-size the picture is two thirds of the view, so 1080x1920 gives
    // 720x1280. The floor of 16 matters for tiny windows: a side of 16 would round to 11.
    if (shot.width <= 0 || shot.height <= 0) {
        shot.width = std::max(16, static_cast<int>(std::lround(current.width * 2.0 / 3.0)));
        shot.height = std::max(16, static_cast<int>(std::lround(current.height * 2.0 / 3.0)));
    }
    // Each axis has its own scale because --shot-size may have other proportions than the window.
    // Top and bottom insets follow the height, left and right the width: a top inset of 90 in
    // 1080x1920 becomes 60 in 720x1280.
    const float sx = static_cast<float>(shot.width) / static_cast<float>(current.width);
    const float sy = static_cast<float>(shot.height) / static_cast<float>(current.height);
    const Insets& s = current.safe;
    shot.safe = {s.top * sy, s.right * sx, s.bottom * sy, s.left * sx};
    return shot;
}

}  // namespace qvr::sim
