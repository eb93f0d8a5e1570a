#include "SimOptions.hpp"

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
           "  --analytics-ready R    ok | fail: what the first analytics back-end's readiness check says\n"
           "  --bot                  play with the built-in bot (through the same input as a player)\n"
           "  --bot-skill S          0..1, the chance that a bot shot is well timed (default 1)\n"
           "  --remote-config PATH   JSON file served by the local remote configuration service\n"
           "  --record PATH          write a recording of the session (seed, frame times, input)\n"
           "  --replay PATH          play a recorded session (its seed, settings, frame times, input)\n"
           "  --ad-fill F            always | never: whether the local ad networks fill (default always)\n"
           "  --ad-watch W           full | close: watch ad videos to the end or close early (default full)\n"
           "  --screenshot F:PATH    render frame F into a PNG (repeatable), 720x1280 unless --shot-size\n"
           "  --shot-size WxH        screenshot size in pixels\n"
           "  --help                 this text\n";
}

std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error) {
    SimOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--frames") {
            if (!value(v) || !ParseWholeNumber(v, o.frames) || o.frames < 0) {
                if (error.empty()) error = "--frames takes a whole number of frames, 0 or more";
                return std::nullopt;
            }
        } else if (a == "--dt") {
            if (!value(v) || !ParseFiniteFloat(v, o.dt) || o.dt < 0) {
                if (error.empty()) error = "--dt takes a frame time in seconds, 0 or more";
                return std::nullopt;
            }
        } else if (a == "--seed") {
            int64_t s = 0;
            if (!value(v) || !ParseWholeNumber(v, s)) {
                if (error.empty()) error = "--seed takes a whole number";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(s);
        } else if (a == "--store") {
            if (!value(o.storePath)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.tracePath)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.scriptPath)) return std::nullopt;
        } else if (a == "--platform") {
            if (!value(v)) return std::nullopt;
            if (!ParsePlatformWord(v, o.platform)) {
                error = "--platform takes android, ios or other, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--debug-build") {
            o.debugBuild = true;
        } else if (a == "--flavor") {
            if (!value(v)) return std::nullopt;
            if (!ParseFlavorWord(v, o.cafebazaar)) {
                error = "--flavor takes googleplay or cafebazaar, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--test-ads") {
            o.testAds = true;
        } else if (a == "--analytics-ready") {
            if (!value(v)) return std::nullopt;
            if (v == "ok")
                o.analyticsReady = true;
            else if (v == "fail")
                o.analyticsReady = false;
            else {
                error = "--analytics-ready takes ok or fail, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--bot") {
            o.bot = true;
        } else if (a == "--bot-skill") {
            if (!value(v) || !ParseFiniteFloat(v, o.botSkill) || o.botSkill < 0 || o.botSkill > 1) {
                if (error.empty()) error = "--bot-skill takes a number from 0 to 1";
                return std::nullopt;
            }
        } else if (a == "--screenshot") {
            if (!value(v)) return std::nullopt;
            auto colon = v.find(':');
            int64_t f = 0;
            if (colon == std::string::npos || !ParseWholeNumber(v.substr(0, colon), f) || f < 1 || colon + 1 >= v.size()) {
                error = "--screenshot takes FRAME:PATH with a frame of 1 or more";
                return std::nullopt;
            }
            o.screenshots.push_back({f, v.substr(colon + 1)});
        } else if (a == "--shot-size") {
            if (!value(v)) return std::nullopt;
            auto x = v.find('x');
            int64_t w = 0, h = 0;
            if (x == std::string::npos || !ParseWholeNumber(v.substr(0, x), w) || !ParseWholeNumber(v.substr(x + 1), h) || w < 16 ||
                h < 16 || w > 8192 || h > 8192) {
                error = "--shot-size takes WIDTHxHEIGHT, each 16 to 8192";
                return std::nullopt;
            }
            o.shotWidth = static_cast<int>(w);
            o.shotHeight = static_cast<int>(h);
        } else if (a == "--record") {
            if (!value(o.recordPath)) return std::nullopt;
        } else if (a == "--replay") {
            if (!value(o.replayPath)) return std::nullopt;
        } else if (a == "--ad-fill") {
            if (!value(v)) return std::nullopt;
            if (v == "always")
                o.adFill = AdFill::Always;
            else if (v == "never")
                o.adFill = AdFill::Never;
            else {
                error = "--ad-fill takes always or never, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--ad-watch") {
            if (!value(v)) return std::nullopt;
            if (v == "full")
                o.adWatch = AdWatch::Full;
            else if (v == "close")
                o.adWatch = AdWatch::Close;
            else {
                error = "--ad-watch takes full or close, not '" + v + "'";
                return std::nullopt;
            }
        } else if (a == "--remote-config") {
            if (!value(o.remoteConfigPath)) return std::nullopt;
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace qvr::sim
