// qvr's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SessionSettings.hpp"

namespace qvr::desktop {

struct DesktopOptions {
    int64_t frames = -1;           // quit after this many frames; -1 runs until the window closes
    std::optional<uint64_t> seed;  // none: taken from the clock
    std::string recordPath;
    std::string remoteConfig;  // a JSON file or an http(s) URL; empty: what the data folder names
    // A desktop has no back button: Escape pauses and goes back, and store links open web pages.
    // --platform android plays it as the phone does. The seed is the one above.
    SessionSettings session{.platform = RuntimePlatform::Other};
    bool verbose = false;  // the whole log on the terminal too, not only its warnings and errors
    bool help = false;
    bool version = false;
};

// Parses argv (without the program name). On a bad argument returns nullopt and sets `error`.
std::optional<DesktopOptions> ParseDesktopOptions(const std::vector<std::string>& args, std::string& error);
std::string DesktopUsage();
std::string DesktopVersion();  // "qvr 1.0.0"

}  // namespace qvr::desktop
