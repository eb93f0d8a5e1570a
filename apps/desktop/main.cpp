// qvr: the game in a desktop window.
// Exit codes: 0 the window closed, the game quit or a SIGTERM or SIGINT ended it (each after saving what it
// has), 2 bad arguments, 1 no window or another failure.
// Our own main on every system (no SDL2main).
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include "DataFolder.hpp"
#include "DesktopOptions.hpp"
#include "FrameLoop.hpp"
#include "GameHost.hpp"
#include "LogFile.hpp"
#include "OpenAlAudio.hpp"
#include "PosixFiles.hpp"
#include "SdlInput.hpp"
#include "SdlVideo.hpp"
#include "Terminal.hpp"
#include "engine/core/Log.hpp"

namespace {

using namespace qvr;
using namespace qvr::desktop;

volatile std::sig_atomic_t g_stopSignal = 0;

extern "C" void OnStopSignal(int signal) { g_stopSignal = signal; }

// SIGTERM and SIGINT end the game the way closing its window does, between two frames, so the store,
// the leaderboard and the recording are closed as they should be. A second one ends it at once, in case
// something hangs. (SDL's own handlers would only queue a quit event that nothing reads before the loop.)
void CatchStopSignals() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The terminal gets the log's warnings and errors and this one line: the version, the data folder and
// the log file, which takes every line (--verbose prints them all here too).
void StartLog(LogFile& file, const DataFolder& folder, bool verbose) {
    std::string line = DesktopVersion();
    std::string error;
    if (folder.path.empty())
        line += ", no data folder, no log file";
    else if (file.Open(folder.path, DesktopVersion() + ", process " + std::to_string(::getpid()), error))
        line += ", data in " + folder.path + ", log in " + file.Path();
    else
        line += ", data in " + folder.path + ", no log file: " + error;
    if (!verbose) {
        line += file.IsOpen() ? " (--verbose prints it here too)" : " (--verbose prints the log here)";
        const std::string shown = Log::Printable(line) + "\n";
        std::fwrite(shown.data(), 1, shown.size(), stderr);
    }
    Log::Info(line);  // the echo prints it with --verbose
}

uint64_t ClockSeed() {
    auto ticks = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    // Keep it short enough to type back as --seed.
    return (ticks ^ (ticks >> 29)) % 1000000000ull;
}

double NowSeconds() {
    static const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    return static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
}

// Vsync paces the loop where it works; this also holds it to the game's target rate where it does not
// (software renderer, a driver that ignores vsync, a minimised window).
void WaitForNextFrame(double frameStart, int targetFps) {
    if (targetFps <= 0) targetFps = 60;
    const double due = frameStart + 1.0 / targetFps;
    for (double now = NowSeconds(); now < due; now = NowSeconds()) {
        double left = due - now;
        SDL_Delay(left > 0.002 ? static_cast<Uint32>((left - 0.001) * 1000.0) : 0);
    }
}

int Run(const DesktopOptions& options) {
    if (!options.verbose) Log::SetEchoLevel(LogLevel::Warning);
    const DataFolder folder = DataFolder::Prepare(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
    LogFile logFile;  // outlives the host, so its last lines are kept too
    StartLog(logFile, folder, options.verbose);

    SdlVideo video;
    std::string error;
    if (!video.Open(error)) {
        SayOnTerminal(error);
        return 1;
    }
    int width = 0, height = 0;
    video.DrawableSize(width, height);

    HostConfig config;
    config.session = options.session;
    config.session.seed = options.seed ? *options.seed : ClockSeed();
    config.files = &PosixFiles();
    config.runtime = PosixRuntime();
    config.recordPath = options.recordPath;
    if (width > 0 && height > 0) config.view = ViewShape{width, height};
    folder.Apply(config);
    if (!options.remoteConfig.empty()) config.remoteConfigPath = options.remoteConfig;
    config.waitForRemoteConfig = false;  // a slow settings server never stalls the window

    GameHost host(config);
    if (!host.Init(error)) {
        SayOnTerminal(error);
        return 1;
    }
    Engine& engine = host.GetEngine();
    engine.platform.onOpenUrl = [](const std::string& url) {
        if (SDL_OpenURL(url.c_str()) != 0) Log::Warning("Cannot open " + url + ": " + SDL_GetError());
    };
    // The desktop's share sheet: the text goes to the clipboard and a toast says so.
    host.Share().deliver = [&engine](const std::string& text) {
        if (SDL_SetClipboardText(text.c_str()) == 0)
            engine.platform.Toast("Copied to the clipboard - paste it to share");
        else
            Log::Warning(std::string("Cannot copy to the clipboard: ") + SDL_GetError());
    };
    Log::Info("QVR seed " + std::to_string(config.session.seed) + ", " + video.RendererName() + " renderer" +
              (video.HasVsync() ? " with vsync" : "") + ", " + std::to_string(width) + "x" +
              std::to_string(height) + " pixels");

    OpenAlAudio audio;  // opened after the first frame is shown (its first Pump)
    SdlInput input(video);
    FrameLoop loop(host, input, video, &audio, options.frames);
    while (g_stopSignal == 0) {
        double frameStart = NowSeconds();
        if (!loop.Step(frameStart)) break;
        WaitForNextFrame(frameStart, engine.platform.TargetFrameRate());
    }
    if (g_stopSignal != 0)
        Log::Info(std::string("Stopped by ") + (g_stopSignal == SIGINT ? "SIGINT" : "SIGTERM"));
    host.Shutdown();  // each failure has had its error line; the game ended as asked all the same
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SDL_SetMainReady();
    CatchStopSignals();
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        std::string error;
        auto options = ParseDesktopOptions(args, error);
        if (!options) {
            SayOnTerminal(error);
            return 2;
        }
        if (options->help) {
            std::fputs(DesktopUsage().c_str(), stdout);
            return 0;
        }
        if (options->version) {
            std::printf("%s\n", DesktopVersion().c_str());
            return 0;
        }
        int code = Run(*options);
        SDL_Quit();
        return code;
    } catch (const std::exception& e) {
        SayOnTerminal(std::string("internal failure: ") + e.what());
        return 1;
    }
}
