/*
 * Turns the argument list into a DesktopOptions and supplies the help and version texts.
 * ParseDesktopOptions hands the arguments to ReadOptions together with ReadDesktopOption, which
 * matches the options handled here and reports the outcome as a bool. Nothing is printed or acted
 * on: --version and --verbose only set flags for the caller.
 */
#include "DesktopOptions.hpp"

#include "CommandLine.hpp"

namespace qvr::desktop {
std::string DesktopUsage() {
    return "usage: qvr [options]\n"
           "Plays the game in a window. F11 or Alt+Enter toggles full screen.\n"
           "  --frames N         quit after N frames (default: run until the window closes)\n"
           "  --seed N           seed of the whole session (default: from the clock)\n"
           "  --record PATH      write a recording of the session (seed, frame times, input) for qvr-sim\n"
           "  --platform P       android | ios | other (default other: Escape pauses and goes back;\n"
           "                     android: Escape is the back button and quits)\n"
           "  --debug-build      run as a debug build\n"
           "  --flavor F         googleplay | cafebazaar (default googleplay)\n"
           "  --test-ads         the flavour's test-ad switch\n"
           "  --no-effects       no pop-ups, bursts, shake or banners\n"
           "  --remote-config S  remote settings from the JSON file or http(s) URL S (default: the URL in\n"
           "                     the data folder's remote-config-url, else its remote-config.json)\n"
           "  --verbose          print the whole debug log here (default: its warnings and errors only;\n"
           "                     every line goes to qvr.log in the data folder)\n"
           "  --version          print the version\n"
           "  --help             this text\n"
           "Files (store, leaderboard, analytics events, crash reports, remote-config.json, the debug log\n"
           "qvr.log with the previous one as qvr.log.1) live in $XDG_DATA_HOME/qvr, else "
           "~/.local/share/qvr.\n";
}

std::string DesktopVersion() { return std::string("qvr ") + QVR_VERSION; }

namespace {

bool ReadDesktopOption(OptionReader& in, DesktopOptions& o) {
    // The value of the assignment is the true that reports the option as taken, so the flag is set
    // and returned in one step.
    if (in.Option() == "--version") return o.version = true;
    if (in.Option() == "--verbose") return o.verbose = true;
    // An empty value is refused because an empty remoteConfig already means that the data folder
    // chooses; passing one would otherwise look the same as leaving the option out.
    if (in.Option() == "--remote-config")
        return in.Value(o.remoteConfig) &&
               (!o.remoteConfig.empty() || in.Refuse("--remote-config needs a file path or a URL"));
    // Unknown takes whatever is left, so a new option needs its test above this line.
    if (in.Option() != "--record") return in.Unknown();
    return in.Value(o.recordPath) && (!o.recordPath.empty() || in.Refuse("--record needs a file path"));
}

}  // namespace

std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error) {
    return ReadOptions(args, error, ReadDesktopOption);
}

}  // namespace qvr::desktop
