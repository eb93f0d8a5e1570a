// The headless runner: one deterministic run of the game at a fixed frame time, with scripted input (or a
// recording, or the bot), local services that record into a trace, and a summary at the end.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "BotPlayer.hpp"
#include "GameHost.hpp"
#include "Recording.hpp"
#include "RunStats.hpp"
#include "Script.hpp"
#include "SimOptions.hpp"

namespace qvr::sim {

struct SimResult {
    int64_t frames = 0;
    int32_t score = 0;
    int32_t highScore = 0;
    double wallSeconds = 0;
    int errorLines = 0;
    bool quit = false;
    int32_t speed = 0;
    int64_t landings = 0;
    int64_t losses = 0;  // real losses, not the ones a plus rocket took
    int64_t resets = 0;
    // The remote settings the game played with at the end (each remote value, or its default).
    struct Settings {
        int32_t startSpeed = 0, maxSpeed = 0, increaseSpeed = 0, giftRocketChancePercent = 0;
    } settings;
    std::vector<RunRecord> runs;  // each run of the game, between resets
    // What TOP SCORES lists once the game has ended (its last run closed with it): best first.
    std::vector<int64_t> leaderboard;
};

class SimRunner {
public:
    // The trace is kept in memory when no --trace path is given and `keepTrace` is set.
    SimRunner(SimOptions options, Script script, bool keepTrace = false);

    // Reads the replay, opens the trace, the recording and the store and loads the scene; false (with
    // `error`) when a file named in the options cannot be read or opened.
    bool Init(std::string& error);
    void Step();
    bool Done() const;
    SimResult Run();  // Init must have succeeded
    SimResult Result() const;
    // Ends the run: the game's teardown, the recording and the trace. The result of the run, with
    // `written` false when one of them, or a screenshot, could not be written. Only the destructor may
    // follow.
    SimResult Finish(bool& written);

    Engine& GetEngine() { return host_->GetEngine(); }
    const SimOptions& Options() const { return options_; }
    // Called in each Step with the frame's input before the game runs the frame (the scene is as the last
    // frame left it, as drawn): a test looks at what the player sees when the bot shoots.
    Function<void(const InputFrame&)> beforeFrame;
    Trace* GetTrace() { return host_->GetTrace(); }
    static std::string SummaryJson(const SimResult& r);

private:
    SimOptions options_;
    Script script_;
    bool keepTrace_;
    std::optional<Recording> replay_;
    std::unique_ptr<GameHost> host_;
    std::optional<BotPlayer> bot_;
    double wallSeconds_ = 0;
    bool screenshotFailed_ = false;
};

}  // namespace qvr::sim
