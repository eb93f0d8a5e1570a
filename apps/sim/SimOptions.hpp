// qvr-sim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SessionSettings.hpp"
#include "engine/ui/Canvas.hpp"

namespace qvr::sim {

struct SimOptions {
    int64_t frames = 600;
    float dt = 1.0f / 60.0f;
    SessionSettings session;  // Android by default, as the phone plays
    std::string storePath;
    std::string tracePath;
    std::string scriptPath;
    bool analyticsReady = true;
    bool bot = false;
    float botSkill = 1;
    std::optional<float> botTimingMs;  // the bot errs in its timing instead, with this spread
    std::string remoteConfigPath;
    std::string recordPath;
    std::string replayPath;
    struct Shot {
        int64_t frame;
        std::string path;
    };
    std::vector<Shot> screenshots;
    // The phone's screen the game is laid out for, with the edges its interface keeps clear of.
    ViewShape window;
    // Screenshots are this size; none given, two thirds of the window's.
    int shotWidth = 0, shotHeight = 0;
    bool help = false;

    // The picture a screenshot draws of the game in `current` (the window as it is then: a replay's may
    // change): its own size, with the window's insets scaled to it.
    ViewShape ShotView(const ViewShape& current) const;
};

// Parses argv (without the program name). On a bad argument returns nullopt and sets `error`.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error);
std::string SimUsage();

}  // namespace qvr::sim
