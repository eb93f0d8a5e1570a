#include "DesktopOptions.hpp"

#include "CommandLine.hpp"

namespace qvr::desktop {
std::string DesktopUsage() {
    return "usage: qvr [options]\n"
           "Plays the game in a window. F11 or Alt+Enter toggles full screen.\n"
           "  --frames N         quit after N frames (default: run until the window closes)\n"
           "  --seed N           seed of the whole session (default: from the clock)\n"
           "  --record PATH      write a recording of the session (seed, frame times, input) for qvr-sim\n"
           "  --platform P       android | ios | other (default android: Escape quits)\n"
           "  --debug-build      run as a debug build\n"
           "  --flavor F         googleplay | cafebazaar (default googleplay)\n"
           "  --test-ads         the flavour's test-ad switch\n"
           "  --help             this text\n"
           "Files (store, analytics events, crash reports, remote-config.json) live in $XDG_DATA_HOME/qvr,\n"
           "else ~/.local/share/qvr.\n";
}

std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error) {
    DesktopOptions o;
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
        } else if (a == "--seed") {
            int64_t s = 0;
            if (!value(v) || !ParseWholeNumber(v, s)) {
                if (error.empty()) error = "--seed takes a whole number";
                return std::nullopt;
            }
            o.seed = static_cast<uint64_t>(s);
        } else if (a == "--record") {
            if (!value(o.recordPath)) return std::nullopt;
            if (o.recordPath.empty()) {
                error = "--record needs a file path";
                return std::nullopt;
            }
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
        } else {
            error = "unknown option '" + a + "' (see --help)";
            return std::nullopt;
        }
    }
    return o;
}

}  // namespace qvr::desktop
