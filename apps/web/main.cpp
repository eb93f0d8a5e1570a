// qvr in the browser: the shared host and frame loop on the page's animation frames, with WebGL, html5
// input, WebAudio sound, localStorage, the page's share sheet and remote settings by fetch. The page
// (index.html) passes "?seed=N", "?bot=1" and the settings URL on as arguments and reads the test hook at the
// end of this file through window.qvr.
//
// Sections: setup; the frame; the test hook.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BotPlayer.hpp"
#include "FrameLoop.hpp"
#include "GameHost.hpp"
#include "LocalStorageStore.hpp"
#include "StoredAnalytics.hpp"
#include "TouchFeedback.hpp"
#include "WebAudio.hpp"
#include "WebGlRenderer.hpp"
#include "WebInput.hpp"
#include "WebRemoteConfig.hpp"
#include "WebShare.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/core/Trace.hpp"
#include "engine/scene/Component.hpp"
#include "engine/scene/SceneObject.hpp"
#include "engine/text/NumberText.hpp"
#include "engine/ui/UI.hpp"

namespace qvr::web {
namespace {

// ---- Setup ------------------------------------------------------------------------------------------

constexpr const char* kCanvas = "#canvas";

// 2 error, 1 warning, else information.
// clang-format off
EM_JS(void, qvr_console, (int level, const char* text, int length), {
    var line = UTF8ToString(text, length);
    if (level == 2) {
        console.error(line);
    } else if (level == 1) {
        console.warn(line);
    } else {
        console.log(line);
    }
});
// clang-format on

int ConsoleLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return 2;
        case LogLevel::Warning: return 1;
        case LogLevel::Info: return 0;
    }
    return 0;
}

// Puts a message over the canvas (index.html's #message); the state becomes the body's class.
// clang-format off
EM_JS(void, qvr_page_state, (const char* state, const char* message), {
    var el = document.getElementById("message");
    if (el) el.textContent = UTF8ToString(message);
    document.body.classList.remove("running");
    document.body.classList.add(UTF8ToString(state));
});
// clang-format on

// clang-format off
EM_JS(void, qvr_mark_first_frame, (), {
    if (!Module.firstFrameMs) Module.firstFrameMs = performance.now();
});
// The first frame drawn without the scene's cover: the page, which shows the home screen's look until
// then, hands over to the canvas.
EM_JS(void, qvr_mark_shown, (), {
    if (!Module.shownMs) Module.shownMs = performance.now();
    document.body.classList.add("game-shown");
});
// clang-format on

struct WebApp {
    WebGlRenderer video;
    WebInput input{video};
    WebAudio audio;
    std::unique_ptr<GameHost> host;
    std::unique_ptr<StoredAnalytics> analytics;  // the second back-end, also kept for the page's export
    std::unique_ptr<FrameLoop> loop;
    TouchFeedback touch;
    std::optional<BotPlayer> bot;  // only with "?bot=1"
    // The test hook's one-shot aim: Space goes in on the first frame the built-in player's shot lines up.
    std::optional<BotPlayer> aim;
    bool spaceWhenAimed = false;
    std::string traceTail;  // the last answer of qvr_trace_tail, alive until the next call
    bool shown = false;     // a frame without the scene's cover has been drawn
};

WebApp* g_app = nullptr;  // never freed: the page's main loop outlives main()

struct WebOptions {
    uint64_t seed = 0;
    bool seeded = false;
    bool bot = false;
    std::string remoteConfig;  // the settings URL ("?remote-config=URL", else the page's own)
    bool effects = true;       // "?no-effects" switches the effects off, as --no-effects does
    // "?safe-area=T,R,B,L": insets in CSS pixels in place of the page's own (a notch to test with).
    std::optional<Insets> safeArea;
};

// From the page's arguments (index.html turns "?seed=N&bot=1" into "--seed N --bot").
WebOptions ParseArguments(int argc, char** argv) {
    WebOptions o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--bot") == 0) {
            o.bot = true;
        } else if (std::strcmp(argv[i], "--remote-config") == 0 && i + 1 < argc) {
            o.remoteConfig = argv[++i];
        } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
            const char* text = argv[++i];
            const std::string_view seen(text);
            const NumberRead<unsigned long long> read = ReadUnsigned(seen);
            if (read.used != 0 && read.used == seen.size()) {
                o.seed = read.value;
                o.seeded = true;
            } else {
                Log::Warning(std::string("Ignoring seed \"") + text + "\": not a whole number");
            }
        }
    }
    // Read from the page's address here, so the page's argument list stays as it is.
    o.effects = EM_ASM_INT({ return new URLSearchParams(location.search).has("no-effects") ? 0 : 1; }) != 0;
    float sides[4] = {};
    // clang-format off
    const int given = EM_ASM_INT({
        var v = new URLSearchParams(location.search).get("safe-area");
        if (!v) return 0;
        var parts = v.split(",").map(Number);
        if (parts.length != 4 || parts.some(function(n) { return !(n >= 0 && n < 10000); })) return -1;
        for (var i = 0; i < 4; ++i) HEAPF32[($0 >> 2) + i] = parts[i];
        return 1;
    }, sides);
    // clang-format on
    if (given > 0) o.safeArea = Insets{sides[0], sides[1], sides[2], sides[3]};
    if (given < 0) Log::Warning("Ignoring safe-area: it takes four CSS pixel counts, top,right,bottom,left");
    // Math.random underneath: a new game every load.
    if (!o.seeded) o.seed = static_cast<uint64_t>(emscripten_random() * 1e9);
    return o;
}

bool Start(WebApp& app, const WebOptions& options, std::string& error) {
    if (options.safeArea) app.video.OverrideSafeArea(*options.safeArea);
    if (!app.video.Open(kCanvas)) {
        error =
            "This browser cannot show WebGL, which the game draws with. Turn on hardware acceleration "
            "or try another browser.";
        return false;
    }
    int width = 0, height = 0;
    app.video.DrawableSize(width, height);

    HostConfig config;
    config.session.seed = options.seed;
    // A browser tab is no phone: Escape pauses a run and goes back from a panel, it never closes the game,
    // and store links open the store's web page.
    config.session.platform = RuntimePlatform::Other;
    config.session.effects = options.effects;
    // The test hook reads it; it grows only with outside calls and log lines, not per frame.
    config.keepTrace = true;
    if (width > 0 && height > 0) config.view = ViewShape{width, height, app.video.SafeInsets()};
    // The runtime stays the least one: the page has no threads (DeferredThreads.cpp runs one where it is
    // joined) and emmalloc writes every calloc.
    config.runtime = {};
    // The best score and the mute switch live in the page's localStorage.
    config.makeStore = [] { return std::make_unique<LocalStorageStore>(); };
    if (!options.remoteConfig.empty())
        config.makeRemoteConfig = [url = options.remoteConfig] {
            return std::make_unique<WebRemoteConfig>(url);
        };
    app.host = std::make_unique<GameHost>(config);
    if (!app.host->Init(error)) return false;

    Engine& engine = app.host->GetEngine();
    // Before the scene's first frame, which sends the first event.
    app.analytics = std::make_unique<StoredAnalytics>(engine.services.analytics2);
    engine.services.analytics2 = app.analytics.get();

    app.host->Share().deliver = [](const std::string& text) { WebShare::Share(text); };
    engine.platform.onOpenUrl = [](const std::string& url) { WebShare::OpenInNewTab(url); };
    app.input.onHidden = [&engine] { engine.platform.NotifyFocusLost(); };
    app.input.onGesture = [&app] { app.audio.OnGesture(); };
    app.input.Attach(kCanvas);

    app.loop = std::make_unique<FrameLoop>(*app.host, app.input, app.video, &app.audio);
    // The headless runner's player, for demos and tests: it presses Space when its shot lines up.
    if (options.bot) app.bot = BotPlayer::WithSkill(options.seed ^ 0xB07B07ull, 1.0f);
    Log::Info("QVR seed " + std::to_string(options.seed) + (options.bot ? ", bot playing" : "") + ", " +
              std::to_string(width) + "x" + std::to_string(height) + " pixels, sound on the first press");
    return true;
}

[[gnu::noinline]] void ThrowIfPositive(int code) {
    if (code > 0) throw std::runtime_error("contained");
}

// A per-frame step that fails once, for the test hook: the scene must log it and play on.
class FailingStep final : public Component {
public:
    void OnFrame() override {
        if (failed_) {
            SleepFrames();
            return;
        }
        failed_ = true;
        throw std::runtime_error("this step fails on purpose");
    }

private:
    bool failed_ = false;
};

// ---- The frame --------------------------------------------------------------------------------------

void Frame() {
    WebApp& app = *g_app;
    app.video.SyncCanvasSize();
    if (app.bot) {
        // Its shot, and its press on a panel's main button, both go in as Space (a panel takes Space as a
        // press on its main button).
        InputFrame wanted = app.bot->Decide(app.host->GetEngine());
        if (wanted.space || wanted.clickWidget) app.input.PressSpace();
    }
    if (app.spaceWhenAimed) {
        if (!app.aim) app.aim = BotPlayer::WithSkill(0xA1Dull, 1.0f);
        if (app.aim->Decide(app.host->GetEngine()).space) {
            app.input.PressSpace();
            app.spaceWhenAimed = false;
        }
    }
    bool goOn = app.loop->Step(emscripten_get_now() / 1000.0);
    app.touch.AfterFrame(*app.host);
    if (app.loop->Frames() == 1) qvr_mark_first_frame();
    if (!app.shown && !app.host->Readout().covered) {
        app.shown = true;
        qvr_mark_shown();
    }
    if (!goOn) {
        // The game quit (the back key on a phone build): the page says so and offers a new game.
        emscripten_cancel_main_loop();
        qvr_page_state("closed", "QVR has closed. Tap to play again.");
    }
}

}  // namespace
}  // namespace qvr::web

int main(int argc, char** argv) {
    using namespace qvr;
    using namespace qvr::web;
    // Log lines go to the browser's console at their level, not all to stderr.
    Log::SetEcho(false);
    Log::AddSink([](LogLevel level, std::string_view text) {
        qvr_console(ConsoleLevel(level), text.data(), static_cast<int>(text.size()));
    });
    std::string error;
    try {
        g_app = new WebApp();
        if (!Start(*g_app, ParseArguments(argc, argv), error)) {
            qvr_page_state("failed", error.c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        error = std::string("The game could not start: ") + e.what();
        Log::Error(error);
        qvr_page_state("failed", error.c_str());
        return 1;
    }
    // The browser's animation frames pace the loop (and stop while the page is hidden).
    emscripten_set_main_loop(&Frame, 0, 1);
    return 0;
}

// ---- The test hook ----------------------------------------------------------------------------------
// Read by index.html's window.qvr; every answer is about the running game.
extern "C" {

EMSCRIPTEN_KEEPALIVE int qvr_score() {
    if (!qvr::web::g_app || !qvr::web::g_app->host) return -1;
    const qvr::SessionReadout now = qvr::web::g_app->host->Readout();
    return now.live ? now.score : -1;
}

EMSCRIPTEN_KEEPALIVE int qvr_high_score() {
    if (!qvr::web::g_app || !qvr::web::g_app->host) return -1;
    const qvr::SessionReadout now = qvr::web::g_app->host->Readout();
    return now.live ? now.highScore : -1;
}

EMSCRIPTEN_KEEPALIVE double qvr_frames() {
    return qvr::web::g_app && qvr::web::g_app->loop ? static_cast<double>(qvr::web::g_app->loop->Frames())
                                                    : 0;
}

EMSCRIPTEN_KEEPALIVE double qvr_landings() {
    auto* app = qvr::web::g_app;
    return app && app->host ? static_cast<double>(app->host->Stats().Landings()) : 0;
}

EMSCRIPTEN_KEEPALIVE void qvr_space_when_aimed() {
    if (qvr::web::g_app) qvr::web::g_app->spaceWhenAimed = true;
}

EMSCRIPTEN_KEEPALIVE double qvr_losses() {
    auto* app = qvr::web::g_app;
    return app && app->host ? static_cast<double>(app->host->Stats().Losses()) : 0;
}

EMSCRIPTEN_KEEPALIVE int qvr_error_lines() {
    return qvr::web::g_app && qvr::web::g_app->host ? qvr::web::g_app->host->ErrorLines() : 0;
}

EMSCRIPTEN_KEEPALIVE int qvr_trace_count() {
    auto* t = qvr::web::g_app && qvr::web::g_app->host ? qvr::web::g_app->host->GetTrace() : nullptr;
    return t ? static_cast<int>(t->Lines().size()) : 0;
}

// The last `count` trace lines (JSON objects), one per line.
EMSCRIPTEN_KEEPALIVE const char* qvr_trace_tail(int count) {
    auto* app = qvr::web::g_app;
    auto* t = app && app->host ? app->host->GetTrace() : nullptr;
    if (!t) return "";
    auto lines = t->Lines();
    size_t first = count > 0 && static_cast<size_t>(count) < lines.size()
                       ? lines.size() - static_cast<size_t>(count)
                       : 0;
    app->traceTail.clear();
    for (size_t i = first; i < lines.size(); ++i) app->traceTail += lines[i] + "\n";
    return app->traceTail.c_str();
}

// The sound as JSON: {"open", "running" (the browser lets it play), "queued" (buffers waiting), "fed" (frames
// handed to the browser so far), "rate", "peak" (the loudest sample of the last mix, 0..1)}.
EMSCRIPTEN_KEEPALIVE const char* qvr_audio_state() {
    static std::string answer;
    auto* app = qvr::web::g_app;
    if (!app || !app->host) return "";
    answer = qvr::JsonObject()
                 .Bool("open", app->audio.IsOpen())
                 .Bool("running", qvr::web::WebAudio::Running())
                 .Int("queued", app->audio.QueuedBuffers())
                 .Int("fed", app->audio.FramesQueued())
                 .Int("rate", app->audio.SampleRate())
                 .Num("peak", app->host->GetEngine().audio.PeakOfLastMix())
                 .Close();
    return answer.c_str();
}

// 1 when a C++ exception thrown here is caught here: the engine's containment of failing steps depends on
// the build's exception mode, and a build without it aborts at the first error instead. Code 2 misuses a
// lock, whose library error must come through ThreadErrors.cpp's thrower.
EMSCRIPTEN_KEEPALIVE int qvr_exceptions_work(int code) {
    const std::string_view expected = code == 2 ? "unique_lock::unlock: not locked: error " : "contained";
    try {
        if (code == 2) {
            std::unique_lock<std::mutex> unlocked;
            unlocked.unlock();
        }
        qvr::web::ThrowIfPositive(code);
    } catch (const std::runtime_error& e) {
        return std::string_view(e.what()).starts_with(expected) ? 1 : 0;
    }
    return 0;
}

// Adds an object named "failing step" whose per-frame step throws once.
EMSCRIPTEN_KEEPALIVE void qvr_add_failing_step() {
    auto* app = qvr::web::g_app;
    if (!app || !app->host) return;
    app->host->GetEngine().scene.CreateObject("failing step").AddComponent<qvr::web::FailingStep>();
}

// A visible UI widget's rectangle by object name, as JSON in canvas units ({"x","y","w","h"}: centre and
// size, where the window shows it); "" when no visible widget has that name. Lets a test tap a button
// wherever the layout puts it.
EMSCRIPTEN_KEEPALIVE const char* qvr_widget(const char* name) {
    static std::string answer;
    answer.clear();
    auto* app = qvr::web::g_app;
    if (!app || !app->host || !name) return "";
    const qvr::UISystem& ui = app->host->GetEngine().ui;
    for (const qvr::UIWidget* w : ui.Widgets()) {
        if (!w->Visible() || w->Object().Name() != name) continue;
        const qvr::Vec2 at = w->PlacedCenter(ui.Canvas());
        answer =
            qvr::JsonObject().Num("x", at.x).Num("y", at.y).Num("w", w->size.x).Num("h", w->size.y).Close();
        break;
    }
    return answer.c_str();
}

// The window and what it shows, as JSON: {"width", "height" (canvas pixels), "parts": [{"what", "ahead",
// "x0", "y0", "x1", "y1"}]}: the HUD's parts (ahead -1) and each planet's drawings (ahead 0 to 3), in the
// canvas's pixels.
EMSCRIPTEN_KEEPALIVE const char* qvr_screen() {
    static std::string answer;
    auto* app = qvr::web::g_app;
    if (!app || !app->host) return "";
    std::string parts = "[";
    for (const qvr::ScreenPartReadout& p : app->host->Screen()) {
        if (parts.size() > 1) parts += ",";
        parts += qvr::JsonObject()
                     .Str("what", p.what)
                     .Int("ahead", p.ahead)
                     .Num("x0", p.x0)
                     .Num("y0", p.y0)
                     .Num("x1", p.x1)
                     .Num("y1", p.y1)
                     .Close();
    }
    parts += "]";
    const qvr::ViewShape& view = app->host->GetEngine().view;
    answer =
        qvr::JsonObject().Int("width", view.width).Int("height", view.height).Raw("parts", parts).Close();
    return answer.c_str();
}

}  // extern "C"
