// The headless runner: one deterministic run of the game at a fixed frame time, with scripted input,
// local services that record into a trace, and a summary at the end.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Script.hpp"
#include "scene/Bot.hpp"
#include "SimOptions.hpp"
#include "platform/Engine.hpp"
#include "platform/Trace.hpp"
#include "platform/services/LocalAnalytics.hpp"
#include "platform/services/LocalGameServices.hpp"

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
};

class SimRunner {
public:
    // A run whose trace is kept in memory when no --trace path is given and `keepTrace` is set.
    SimRunner(SimOptions options, Script script, bool keepTrace = false);
    ~SimRunner();

    // Opens the trace and the store and loads the scene; false (with `error`) when that fails.
    bool Init(std::string& error);
    void Step();
    bool Done() const;
    SimResult Run();  // Init must have succeeded
    SimResult Result() const;

    Engine& GetEngine() { return *engine_; }
    Trace* GetTrace() { return trace_.get(); }
    static std::string SummaryJson(const SimResult& r);

    // The frame, counted from each scene load, at which the held analytics check is released.
    static constexpr int64_t kAnalyticsReadyFrame = 3;

private:
    SimOptions options_;
    Script script_;
    bool keepTrace_;
    std::unique_ptr<Trace> trace_;
    int logSink_ = 0;
    int errorLines_ = 0;
    LocalFirstAnalytics analytics1_;
    LocalSecondAnalytics analytics2_;
    LocalGameServicesClient gameServices_;
    LocalSocialInterface social_;
    LocalCrashReporter crashReporter_;
    std::unique_ptr<Engine> engine_;
    int lastLoadCount_ = 0;
    int64_t loadFrame_ = 0;
    bool checkReleased_ = false;
    double wallSeconds_ = 0;
    std::unique_ptr<Bot> bot_;
    // Landings are counted as the frames on which the session's score rose.
    const void* watchedSession_ = nullptr;
    int32_t lastScore_ = 0;
    int64_t landings_ = 0;
};

}  // namespace qvr::sim
