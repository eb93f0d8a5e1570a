// qvr-sim's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SessionSettings.hpp"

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
    int shotWidth = 720, shotHeight = 1280;
    bool help = false;
};

// Parses argv (without the program name). On a bad argument returns nullopt and sets `error`.
std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error);
std::string SimUsage();

}  // namespace qvr::sim
