// The SDL and OpenAL pieces of the desktop game, and the built qvr binary. Only built with the desktop
// game; everything runs without a display or sound card (SDL's dummy video driver, OpenAL Soft's null
// output).
#ifdef QVR_DESKTOP_SDL

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BotPlayer.hpp"
#include "DesktopOptions.hpp"
#include "FrameLoop.hpp"
#include "GameHost.hpp"
#include "IconArt.hpp"
#include "OpenAlAudio.hpp"
#include "Recording.hpp"
#include "Screenshot.hpp"
#include "SdlInput.hpp"
#include "SdlVideo.hpp"
#include "WindowIcon.hpp"
#include "planets/CircleRotator.hpp"
#include "presentation/CameraController.hpp"
#include "scene/ScreenProbe.hpp"
#include "session/GameManager.hpp"
#include "support/EngineFixture.hpp"
#include "support/LoopbackHttpServer.hpp"

namespace qvr::desktop {
namespace {
namespace fs = std::filesystem;

class DesktopSdl : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("SDL_VIDEODRIVER", "dummy", 1); }
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(video_.Open(error)) << error;
        video_.DrawableSize(width_, height_);
        ASSERT_GT(width_, 0);
        ASSERT_GT(height_, 0);
    }
    static SDL_Event Key(SDL_Keycode sym, Uint16 mod = KMOD_NONE, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat ? 1 : 0;
        return e;
    }
    static SDL_Event MouseDown(Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = SDL_MOUSEBUTTONDOWN;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    static SDL_Event Finger(Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    test::LogCapture log_;
    SdlVideo video_;
    int width_ = 0, height_ = 0;
};

TEST_F(DesktopSdl, TheWindowIsPortraitAndShowsTheGame) {
    EXPECT_NEAR(static_cast<float>(width_) / static_cast<float>(height_), 9.0f / 16.0f, 0.01f);
    EXPECT_STREQ(SDL_GetWindowTitle(video_.Window()), "QVR");
    EXPECT_NE(SDL_GetWindowFlags(video_.Window()) & SDL_WINDOW_RESIZABLE, 0u);

    // The real game through the loop until the scene's uncovering is over, then what the renderer holds.
    GameHost host(HostConfig{});
    std::string error;
    ASSERT_TRUE(host.Init(error)) << error;
    SdlInput input(video_);
    FrameLoop loop(host, input, video_, nullptr, 40);
    for (double t = 0; loop.Step(t);) t += 1.0 / 60;
    ASSERT_EQ(loop.Frames(), 40);
    ASSERT_GT(loop.List().Vertices().size(), 0u);

    std::vector<Uint32> pixels(static_cast<size_t>(width_) * static_cast<size_t>(height_));
    ASSERT_EQ(
        SDL_RenderReadPixels(video_.Renderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width_ * 4),
        0)
        << SDL_GetError();
    std::set<Uint32> colours(pixels.begin(), pixels.end());
    // A gradient sky, planets and a rocket: far more than the clear colour and a shape or two.
    EXPECT_GT(colours.size(), 50u);
    EXPECT_TRUE(log_.Texts(LogLevel::Warning).empty());
    EXPECT_TRUE(log_.Errors().empty());
}

// Docks and switchers show the game's icon: the window wears the one drawn with the game's art when it was
// built, and its X11 class and Wayland app id name the desktop entry, which names the same class.
TEST_F(DesktopSdl, TheWindowWearsTheGamesIconAndTheDesktopEntrysClass) {
    const WindowIconImage icon = WindowIcon();
    ASSERT_GE(icon.size, 64);
    const icons::RgbaImage art = icons::DrawIcon(icon.size, icons::IconShape::Rounded);
    ASSERT_EQ(art.width, icon.size);
    EXPECT_TRUE(std::equal(art.rgba.begin(), art.rgba.end(), icon.rgba)) << "the art changed since the build";

    EXPECT_STREQ(SDL_getenv("SDL_VIDEO_X11_WMCLASS"), SdlVideo::kAppId);
    EXPECT_STREQ(SDL_getenv("SDL_VIDEO_WAYLAND_WMCLASS"), SdlVideo::kAppId);
    const fs::path entry =
        fs::path(QVR_SOURCE_DIR) / "apps/desktop/share" / (std::string(SdlVideo::kAppId) + ".desktop");
    std::ifstream in(entry);
    ASSERT_TRUE(in) << entry;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\nStartupWMClass=" + std::string(SdlVideo::kAppId) + "\n"), std::string::npos)
        << text;
}

// A window made larger mid-game bakes art at its new size, so the atlas's texture grows and is made again:
// what the window shows is still the draw list, as a screenshot renders it from scratch.
TEST_F(DesktopSdl, AWindowGrownMidGameStillShowsItsDrawList) {
    GameHost host(HostConfig{});
    std::string error;
    ASSERT_TRUE(host.Init(error)) << error;
    SdlInput input(video_);
    FrameLoop loop(host, input, video_, nullptr, 60);
    double t = 0;
    for (int i = 0; i < 20; ++i, t += 1.0 / 60) ASSERT_TRUE(loop.Step(t));
    const int rowsBefore = loop.List().Atlas().TextureRows();

    SDL_SetWindowSize(video_.Window(), width_ * 3, height_ * 3);
    while (loop.Step(t)) t += 1.0 / 60;
    int width = 0, height = 0;
    video_.DrawableSize(width, height);
    ASSERT_GT(width, width_) << "the dummy driver did not resize the window";
    ASSERT_GT(loop.List().Atlas().TextureRows(), rowsBefore) << "the larger art needs more rows";

    std::vector<uint8_t> shown(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    ASSERT_EQ(
        SDL_RenderReadPixels(video_.Renderer(), nullptr, SDL_PIXELFORMAT_RGBA32, shown.data(), width * 4), 0)
        << SDL_GetError();
    for (size_t i = 3; i < shown.size(); i += 4) shown[i] = 255;
    std::vector<uint8_t> expected;
    ASSERT_TRUE(sim::RenderDrawList(loop.List(), width, height, expected, error)) << error;
    ASSERT_EQ(shown.size(), expected.size());
    // The window's pixel format blends a level apart from the screenshot's at each translucent layer (the
    // world shows through the home panel's sky: up to three levels); art sampled from the wrong rows or a
    // stale texture is far off.
    int worst = 0;
    for (size_t i = 0; i < shown.size(); ++i) worst = std::max(worst, std::abs(shown[i] - expected[i]));
    EXPECT_LE(worst, 3);
    EXPECT_TRUE(log_.Texts(LogLevel::Warning).empty());
}

// The window resized mid-run between the shapes of 1080x1920, 720x1920 and 1920x1080 (at half those sizes:
// SDL's software renderer draws every frame), while the bot plays through the window's own events: once
// the change has settled, and at every shot after it, every planet of the batch and every part of the HUD
// are wholly on the window, and apart.
TEST_F(DesktopSdl, AResizedWindowKeepsTheBatchAndTheHudOnScreenAndApart) {
    GameHost host(HostConfig{});
    std::string error;
    ASSERT_TRUE(host.Init(error)) << error;
    SdlInput input(video_);
    FrameLoop loop(host, input, video_, nullptr);
    BotPlayer bot = BotPlayer::WithSkill(3, 1.0f);
    Engine& engine = host.GetEngine();
    double t = 0;
    int checks = 0;
    auto check = [&](const std::string& when) {
        SCOPED_TRACE(when);
        int width = 0, height = 0;
        video_.DrawableSize(width, height);
        const ScreenBox window{0, 0, static_cast<float>(width), static_cast<float>(height)};
        const std::vector<ScreenPart> parts = ProbeScreen(engine, engine.view);
        std::vector<const ScreenPart*> hud;
        for (const ScreenPart& p : parts)
            if (p.ahead < 0) hud.push_back(&p);
        ASSERT_GE(hud.size(), 3u) << "the pause button, the score and the best score";
        for (size_t i = 0; i < hud.size(); ++i) {
            EXPECT_TRUE(window.Holds(hud[i]->box)) << hud[i]->what << " leaves the window";
            for (size_t j = i + 1; j < hud.size(); ++j)
                EXPECT_FALSE(hud[i]->box.Overlaps(hud[j]->box)) << hud[i]->what << " meets " << hud[j]->what;
        }
        for (const ScreenPart& p : parts) {
            if (p.ahead < 0) continue;
            const std::string planet = p.what + " of the planet " + std::to_string(p.ahead) + " ahead";
            EXPECT_TRUE(window.Holds(p.box)) << planet << " leaves the window";
            // The active planet sits below the band by the framing's own margin.
            if (p.ahead == 0) continue;
            for (const ScreenPart* part : hud)
                EXPECT_FALSE(p.box.Overlaps(part->box)) << planet << " meets the " << part->what;
        }
        ++checks;
    };
    // How far the planets ahead reach from the active planet's centre, sideways (world units).
    auto reachAhead = [] {
        const auto& planets = CircleRotator::AllLiveCircleRotators;
        const int32_t a = GameManager::Instance()->getCurrentActiveCircleRotatorIndex();
        float widest = 0;
        for (int32_t k = a + 1; k <= a + 3 && static_cast<size_t>(k) < planets.size(); ++k)
            widest = std::max(widest, std::abs(planets[static_cast<size_t>(k)]->Object().Position().x -
                                               planets[static_cast<size_t>(a)]->Object().Position().x));
        return widest;
    };
    // Frames until the bot is about to take its `shots`-th shot (each shot checked on the frame before it)
    // with the planets ahead reaching `wide` to a side: it stops there, the rocket still waiting. Space goes
    // in as the keyboard's.
    auto play = [&](int shots, const std::string& when, float wide = 0) {
        for (int frame = 0, shot = 0; frame < 60 * 60; ++frame, t += 1.0 / 60) {
            const InputFrame wanted = bot.Decide(engine);
            auto gm = GameManager::Instance();
            if (wanted.space && gm && !gm->IsMenuOpen()) {
                check(when + ", shot " + std::to_string(++shot));
                if (shot >= shots && reachAhead() >= wide) return;
            }
            if (wanted.space || wanted.clickWidget) {
                SDL_Event space = Key(SDLK_SPACE);
                SDL_PushEvent(&space);
            }
            ASSERT_TRUE(loop.Step(t));
        }
        FAIL() << when << ": the bot did not get that far";
    };
    auto resize = [&](int width, int height, bool checked = true) {
        SDL_SetWindowSize(video_.Window(), width, height);
        int w = 0, h = 0;
        for (int i = 0; i < 60; ++i, t += 1.0 / 60) {  // a shot in flight lands, the re-lay's glides
            ASSERT_TRUE(loop.Step(t));
            video_.DrawableSize(w, h);
        }
        ASSERT_EQ(w, width) << "the dummy driver did not resize the window";
        ASSERT_EQ(h, height);
        if (checked) check("just after " + std::to_string(width) + "x" + std::to_string(height));
    };
    resize(540, 960, false);
    // From the home panel into a run, on to a batch that reaches past the narrower window's sides (half of
    // 36 x 360 / 960, less a planet's glow).
    play(3, "540x960", 4.5f);
    resize(360, 960);
    play(3, "360x960");
    resize(960, 540);
    play(3, "960x540");
    EXPECT_GE(checks, 11);
    EXPECT_GE(host.Stats().Landings(), 6) << "the bot played on through the resizes";
}

// A mouse over the window hovers (buttons show it); a finger, or the mouse leaving the window, does not.
TEST_F(DesktopSdl, OnlyAMouseOverTheWindowHovers) {
    SdlInput input(video_);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 10;
    motion.motion.y = 20;
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    WindowEvents events;
    const std::pair<SDL_Event, bool> steps[] = {{motion, true},
                                                {Finger(SDL_FINGERMOTION, 0.5f, 0.5f), false},
                                                {MouseDown(SDL_BUTTON_LEFT, 3, 4), true},
                                                {leave, false}};
    for (const auto& [event, hovers] : steps) {
        input.Handle(event, events);
        EXPECT_EQ(events.pointerHovers, hovers) << event.type;
    }
}

TEST_F(DesktopSdl, EventsBecomeTheFramesInput) {
    SdlInput input(video_);
    struct Case {
        const char* what;
        SDL_Event event;
        bool pressed, space, escape, close;
        bool moves;
        Vec2 pixels;  // where the pointer ends up, when it moves
    };
    float w = static_cast<float>(width_), h = static_cast<float>(height_);
    const Case cases[] = {
        {"left button", MouseDown(SDL_BUTTON_LEFT, 100, 200), true, false, false, false, true, {100, 200}},
        {"right button", MouseDown(SDL_BUTTON_RIGHT, 100, 200), false, false, false, false, false, {}},
        // SDL's mouse copy of a touch: the finger event is the one that counts.
        {"touch as mouse",
         MouseDown(SDL_BUTTON_LEFT, 5, 5, SDL_TOUCH_MOUSEID),
         false,
         false,
         false,
         false,
         false,
         {}},
        {"finger down",
         Finger(SDL_FINGERDOWN, 0.5f, 0.25f),
         true,
         false,
         false,
         false,
         true,
         {w * 0.5f, h * 0.25f}},
        {"finger motion", Finger(SDL_FINGERMOTION, 1, 1), false, false, false, false, true, {w, h}},
        {"space", Key(SDLK_SPACE), false, true, false, false, false, {}},
        {"held space", Key(SDLK_SPACE, KMOD_NONE, true), false, false, false, false, false, {}},
        {"escape", Key(SDLK_ESCAPE), false, false, true, false, false, {}},
        {"other key", Key(SDLK_a), false, false, false, false, false, {}},
        {"quit", SDL_Event{SDL_QUIT}, false, false, false, true, false, {}},
    };
    for (const auto& c : cases) {
        WindowEvents events;
        input.Handle(c.event, events);
        EXPECT_EQ(events.pointerPressed, c.pressed) << c.what;
        EXPECT_EQ(events.space, c.space) << c.what;
        EXPECT_EQ(events.escape, c.escape) << c.what;
        EXPECT_EQ(events.closeRequested, c.close) << c.what;
        EXPECT_EQ(events.pointerSeen, c.moves) << c.what;
        if (c.moves) {
            EXPECT_NEAR(events.pointerPixels.x, c.pixels.x, 0.5f) << c.what;
            EXPECT_NEAR(events.pointerPixels.y, c.pixels.y, 0.5f) << c.what;
        }
    }

    // Poll drains SDL's queue into one frame's events.
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    SDL_Event space = Key(SDLK_SPACE), click = MouseDown(SDL_BUTTON_LEFT, 10, 20);
    SDL_PushEvent(&space);
    SDL_PushEvent(&click);
    WindowEvents events;
    input.Poll(events);
    EXPECT_TRUE(events.space);
    EXPECT_TRUE(events.pointerPressed);
    WindowEvents after;
    input.Poll(after);
    EXPECT_FALSE(after.space || after.pointerPressed);
}

TEST_F(DesktopSdl, F11AndAltEnterToggleFullScreenAndAreNotGameKeys) {
    SdlInput input(video_);
    for (SDL_Event e : {Key(SDLK_F11), Key(SDLK_RETURN, KMOD_LALT)}) {
        bool before = video_.IsFullscreen();
        WindowEvents events;
        input.Handle(e, events);
        SDL_PumpEvents();
        EXPECT_NE(video_.IsFullscreen(), before);
        EXPECT_FALSE(events.space || events.escape || events.pointerPressed);
    }
    // Plain Enter is nothing.
    bool before = video_.IsFullscreen();
    WindowEvents events;
    input.Handle(Key(SDLK_RETURN), events);
    EXPECT_EQ(video_.IsFullscreen(), before);
}

// OpenAL Soft's null output plays in real time into nothing: the queue logic runs as with a sound card.
TEST(DesktopOpenAl, KeepsTheQueueFullFromTheMixer) {
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    test::LogCapture log;
    OpenAlAudio audio;
    ASSERT_TRUE(audio.Open()) << "OpenAL Soft's null output should always open";
    AudioMixer mixer;
    AudioClip clip;
    clip.sampleRate = OpenAlAudio::kSampleRate;
    clip.samples.assign(OpenAlAudio::kSampleRate, 0.5f);  // one second
    AudioVoice voice;
    voice.clip = &clip;
    voice.Play();
    ASSERT_TRUE(mixer.Register(&voice));

    audio.Pump(mixer);
    EXPECT_EQ(audio.QueuedBuffers(), OpenAlAudio::kBufferCount);
    EXPECT_EQ(audio.FramesMixed(), OpenAlAudio::kBufferCount * OpenAlAudio::kBufferFrames);
    EXPECT_NEAR(voice.position, static_cast<double>(audio.FramesMixed()), 1.0) << "the mixer was pulled";
    EXPECT_GT(mixer.PeakOfLastMix(), 0.4f);

    // A frame later nothing or little has played: the queue is not overfilled.
    audio.Pump(mixer);
    EXPECT_LE(audio.FramesMixed(), (OpenAlAudio::kBufferCount + 2) * OpenAlAudio::kBufferFrames);

    // After a stall longer than the queue, it is refilled and plays on.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    int64_t before = audio.FramesMixed();
    audio.Pump(mixer);
    EXPECT_GE(audio.FramesMixed() - before, OpenAlAudio::kBufferCount * OpenAlAudio::kBufferFrames);
    EXPECT_EQ(audio.QueuedBuffers(), OpenAlAudio::kBufferCount);
    EXPECT_TRUE(log.Lines().empty());
}

// --- The binary.

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

class DesktopCli : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qvr-desktop-cli-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }
    static std::string Read(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    }
    // The shell command that runs qvr headless in the test's folder, with its data folder there too, and
    // its output in out<tag>.txt and err<tag>.txt. `runner` goes before the game (setpriv ...).
    std::string Command(const std::string& args, const std::string& env = "", const std::string& tag = "",
                        const std::string& runner = "") const {
        return "cd '" + dir_.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
               dir_.string() + "/data' " + env + " exec " + runner + " '" QVR_DESKTOP_PATH "' " + args +
               " >out" + tag + ".txt 2>err" + tag + ".txt";
    }
    CliRun Start(const std::string& args, const std::string& env = "", const std::string& tag = "",
                 const std::string& runner = "") {
        int status = std::system(Command(args, env, tag, runner).c_str());
        CliRun r;
        r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.out = Read(dir_ / ("out" + tag + ".txt"));
        r.err = Read(dir_ / ("err" + tag + ".txt"));
        return r;
    }
    // Starts it in the background; Wait gives its exit code, or -1 when it had not ended after `seconds`
    // (it is killed then).
    pid_t Spawn(const std::string& args, const std::string& tag = "") {
        const std::string cmd = Command(args, "", tag);
        const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        return pid;
    }
    static int Wait(pid_t pid, int seconds) {
        int status = 0;
        for (int i = 0; i < seconds * 100; ++i) {
            if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            ::usleep(10000);
        }
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    // Whether `file` came to hold `text` within `seconds`.
    static bool Shows(const fs::path& file, const std::string& text, int seconds) {
        for (int i = 0; i < seconds * 100; ++i) {
            if (Read(file).find(text) != std::string::npos) return true;
            ::usleep(10000);
        }
        return false;
    }
    fs::path Data() const { return dir_ / "data" / "qvr"; }
    static std::vector<std::string> Lines(const std::string& text) {
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // What the terminal shows first: the version, the data folder and the log file.
    std::string StartLine(const std::string& log, bool verbose = false) const {
        return DesktopVersion() + ", data in " + Data().string() + ", log in " + (Data() / log).string() +
               (verbose ? "" : " (--verbose prints it here too)");
    }
    fs::path dir_;
};

TEST_F(DesktopCli, BadOptionsExit2WithTheReason) {
    struct Case {
        const char* args;
        const char* reason;
    };
    for (const Case& c : {Case{"--frames", "--frames needs a value"}, Case{"--frames -1", "--frames takes"},
                          Case{"--window 3", "unknown option '--window'"},
                          Case{"--platform pc", "--platform takes android, ios or other"}}) {
        CliRun r = Start(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.args << ": " << r.err;
        EXPECT_FALSE(fs::exists(dir_ / "data")) << "nothing starts on a bad command line";
    }
}

TEST_F(DesktopCli, HelpListsTheOptions) {
    CliRun r = Start("--help");
    EXPECT_EQ(r.exitCode, 0);
    for (const char* option : {"--frames", "--seed", "--record", "--platform", "--debug-build", "--flavor",
                               "--test-ads", "--verbose", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
}

TEST_F(DesktopCli, RecordsTheSessionItRuns) {
    CliRun r = Start("--frames 30 --seed 1234 --platform other --record run.rec");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    std::string error;
    auto rec = Recording::Load((dir_ / "run.rec").string(), error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->settings.seed, 1234u);
    EXPECT_EQ(rec->settings.platform, RuntimePlatform::Other);
    EXPECT_EQ(rec->frames.size(), 30u);
    // Real frame times from the clock: none negative, and the first is the nominal one.
    for (const auto& f : rec->frames) EXPECT_GE(f.dt, 0.0f);
    EXPECT_NEAR(rec->frames[0].dt, 1.0f / 60, 1e-6f);
    EXPECT_TRUE(fs::is_directory(dir_ / "data" / "qvr")) << "the data folder is made on start";
}

TEST_F(DesktopCli, RunsSilentWithoutASoundDevice) {
    CliRun r = Start("--frames 10", "ALSOFT_DRIVERS=nosuchdriver");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("No audio device"), std::string::npos) << "the log file's business: " << r.err;
    const std::string log = Read(Data() / "qvr.log");
    size_t at = log.find("No audio device: running silent");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("No audio device", at + 1), std::string::npos) << "said once";
}

// The game asks the URL its data folder names and keeps the answer, but never waits for it: a server that
// does not answer costs no frame and no error line, and its request is dropped when the game quits.
TEST_F(DesktopCli, TakesRemoteSettingsFromAUrlWithoutWaitingForThem) {
    test::LoopbackHttpServer server;
    ASSERT_TRUE(server.Ok());
    fs::create_directories(dir_ / "data" / "qvr");
    std::ofstream(dir_ / "data" / "qvr" / "remote-config-url") << server.Url() << "\n";
    server.Reply({200, R"({"MaxSpeed": 300})", {{"ETag", "\"1\""}}});
    CliRun r = Start("--frames 120");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Remote config"), std::string::npos) << r.err;
    std::string copy = Read(dir_ / "data" / "qvr" / "remote-config-cache.json");
    EXPECT_NE(copy.find(server.Url()), std::string::npos) << copy;
    EXPECT_NE(copy.find("MaxSpeed"), std::string::npos) << copy;

    server.Reply({200, R"({"MaxSpeed": 310})", {}, std::chrono::seconds(60)});
    r = Start("--frames 30 --remote-config " + server.Url("/slow.json"));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err.find("Remote config"), std::string::npos) << "no time-out: the game quit first\n"
                                                              << r.err;
    for (int i = 0; i < 500 && server.HangUps() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(server.HangUps(), 1) << "the request still waiting at the end is dropped";
}

// FIFOs in place of the data files neither hang the start nor the SIGTERM or SIGINT that ends the game,
// which ends as a close does: saving what it has and closing the recording.
TEST_F(DesktopCli, FifosInTheDataFolderNeitherHangTheStartNorTheSignalThatEndsIt) {
    const fs::path data = dir_ / "data" / "qvr";
    fs::create_directories(data);
    const std::vector<std::string> files{"store.txt", "leaderboard.txt", "analytics-first.jsonl",
                                         "analytics-second.jsonl"};
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        for (const auto& name : files) {
            fs::remove(data / name);
            ASSERT_EQ(::mkfifo((data / name).c_str(), 0600), 0) << name;
        }
        fs::remove(dir_ / "run.rec");
        pid_t pid = Spawn("--seed 5 --record run.rec");
        ASSERT_GT(pid, 0);
        // Frames are being recorded: the start is over and the game loop runs.
        const bool running = Shows(dir_ / "run.rec", "\nframe ", 20);
        EXPECT_TRUE(running) << "the start hung: " << Read(dir_ / "err.txt");
        ::kill(pid, signal);
        EXPECT_EQ(Wait(pid, 20), 0) << "the signal did not end the game cleanly: " << Read(dir_ / "err.txt");

        const std::string err = Read(dir_ / "err.txt");
        for (const auto& name : files) {
            EXPECT_TRUE(fs::is_fifo(data / name)) << name << " is left as it was";
            EXPECT_NE(err.find((data / name).string()), std::string::npos) << name << " is named: " << err;
        }
        EXPECT_NE(
            err.find("Cannot read the store file " + (data / "store.txt").string() + " (not a regular file)"),
            std::string::npos)
            << err;
        const std::string log = Read(data / "qvr.log");
        EXPECT_NE(log.find(signal == SIGTERM ? "Stopped by SIGTERM" : "Stopped by SIGINT"), std::string::npos)
            << log;
        // The recording was closed as on a normal exit: it has its closing line and replays.
        std::string error;
        EXPECT_TRUE(Recording::Load((dir_ / "run.rec").string(), error)) << error;
    }
}

// Text from the data folder's files reaches the terminal escaped.
TEST_F(DesktopCli, TextFromTheRemoteSettingsReachesTheTerminalEscaped) {
    const fs::path data = dir_ / "data" / "qvr";
    fs::create_directories(data);
    std::ofstream(data / "remote-config.json")
        << R"({"\u001b[2J\u001b]0;owned\u0007\nerror: forged": "x", "StartSpeed": 130})";
    pid_t pid = Spawn("--frames 30");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid, 30), 0) << Read(dir_ / "err.txt");
    const std::string err = Read(dir_ / "err.txt");
    EXPECT_NE(err.find("\\x1b[2J\\x1b]0;owned\\x07\\nerror: forged"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(err.find('\x07'), std::string::npos);
    EXPECT_EQ(err.find("\nerror: forged"), std::string::npos) << "no forged line";
}

// The terminal shows the start line and nothing else of a quiet run; the log file holds every line,
// the sound libraries' complaints about a device that is not there among them. --verbose prints it all.
TEST_F(DesktopCli, TheTerminalGetsTheStartLineAndTheLogFileTheRest) {
    // ALSA with a device that does not exist: the noise a machine without a sound card makes.
    std::ofstream(dir_ / "alsoft.conf") << "[alsa]\ndevice = qvr-no-such-device\n";
    const std::string env = "ALSOFT_DRIVERS=alsa ALSOFT_CONF='" + (dir_ / "alsoft.conf").string() + "'";
    for (bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "quiet");
        CliRun r = Start(std::string("--frames 600 --seed 42") + (verbose ? " --verbose" : ""), env);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(r.out, "");
        const auto shown = Lines(r.err);
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(shown[0], StartLine("qvr.log", verbose));

        const std::string log = Read(Data() / "qvr.log");
        const auto lines = Lines(log);
        ASSERT_GE(lines.size(), 4u) << log;
        EXPECT_EQ(lines[0].rfind(DesktopVersion() + ", process ", 0), 0u) << lines[0];
        EXPECT_NE(lines[1].find(StartLine("qvr.log", verbose)), std::string::npos) << lines[1];
        for (const char* line :
             {"QVR seed 42, software renderer", "No audio device: running silent", "Sound library: ALSA lib",
              "Sound library: AL lib: (EE) ALCplaybackAlsa_open: Could not open "
              "playback device 'qvr-no-such-device'"})
            EXPECT_NE(log.find(line), std::string::npos) << line << " in\n" << log;
        if (!verbose) {
            EXPECT_LE(shown.size(), 3u) << r.err;
            EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
            EXPECT_EQ(r.err.find("QVR seed"), std::string::npos) << r.err;
        } else {
            // Every line of the log.
            EXPECT_GT(shown.size(), 5u);
            EXPECT_NE(r.err.find("\nQVR seed 42, software renderer"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("\nSound library: ALSA lib "), std::string::npos) << r.err;
        }
    }
}

// Each start keeps the run before it as qvr.log.1; the one before that is gone.
TEST_F(DesktopCli, APreviousRunsLogIsKeptBesideTheNewOne) {
    for (int seed : {11, 22, 33}) ASSERT_EQ(Start("--frames 10 --seed " + std::to_string(seed)).exitCode, 0);
    const std::string log = Read(Data() / "qvr.log"), previous = Read(Data() / "qvr.log.1");
    EXPECT_NE(log.find("QVR seed 33,"), std::string::npos) << log;
    EXPECT_NE(previous.find("QVR seed 22,"), std::string::npos) << previous;
    EXPECT_EQ((log + previous).find("QVR seed 11,"), std::string::npos);
    EXPECT_FALSE(fs::exists(Data() / "qvr.log.2"));
}

// A log file that cannot be had is said once, in the start line, and the game plays its frames.
TEST_F(DesktopCli, ALogFileThatCannotBeOpenedIsSaidOnceAndTheGamePlaysOn) {
    struct Case {
        const char* what;
        void (*plant)(const fs::path& data);
        const char* reason;
        bool readOnly;
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& d) { fs::create_directories(d / "qvr.log"); }, "not a regular file",
         false},
        {"a FIFO", [](const fs::path& d) { ASSERT_EQ(::mkfifo((d / "qvr.log").c_str(), 0600), 0); },
         "not a regular file", false},
        {"a read-only folder", [](const fs::path& d) { fs::permissions(d, fs::perms(0555)); },
         "Permission denied", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir_ / "data");
        fs::create_directories(Data());
        c.plant(Data());
        // Root writes anywhere: the read-only folder is tried as nobody, who may not write it either.
        std::string runner;
        if (c.readOnly && ::geteuid() == 0) {
            if (std::system("command -v setpriv >/dev/null") != 0) {
                ADD_FAILURE() << "setpriv (util-linux) is needed to try a read-only folder as root";
                continue;
            }
            runner = "setpriv --reuid=65534 --regid=65534 --clear-groups";
            fs::permissions(dir_, fs::perms(0777));
        }
        CliRun r = Start("--frames 60", "", "", runner);
        fs::permissions(Data(), fs::perms(0755));
        EXPECT_EQ(r.exitCode, 0) << r.err;
        const auto shown = Lines(r.err);
        ASSERT_FALSE(shown.empty());
        const std::string expected = DesktopVersion() + ", data in " + Data().string() +
                                     ", no log file: " + (Data() / "qvr.log").string() + ": " + c.reason +
                                     " (--verbose prints the log here)";
        EXPECT_EQ(shown[0], expected);
        EXPECT_EQ(r.err.find("qvr.log", r.err.find('\n')), std::string::npos) << "said once: " << r.err;
        if (!c.readOnly) {
            EXPECT_EQ(shown.size(), 1u) << r.err;
            EXPECT_EQ(fs::status(Data() / "qvr.log").type(),
                      c.plant == cases[0].plant ? fs::file_type::directory : fs::file_type::fifo)
                << "left as it was";
        }
        EXPECT_FALSE(fs::exists(Data() / "qvr.log.1"));
    }
}

// A second copy started beside a running one writes qvr-2.log: the first one's file is neither moved nor
// written into, and the next start after both keeps the first one's as the previous log.
TEST_F(DesktopCli, TwoRunningCopiesEachKeepTheirOwnLog) {
    pid_t first = Spawn("--seed 5", "-first");
    ASSERT_GT(first, 0);
    ASSERT_TRUE(Shows(Data() / "qvr.log", "QVR seed 5,", 20)) << Read(dir_ / "err-first.txt");
    CliRun second = Start("--frames 30 --seed 6");
    EXPECT_EQ(second.exitCode, 0) << second.err;
    EXPECT_EQ(Lines(second.err).at(0), StartLine("qvr-2.log"));
    ::kill(first, SIGTERM);
    EXPECT_EQ(Wait(first, 20), 0) << Read(dir_ / "err-first.txt");
    EXPECT_EQ(Lines(Read(dir_ / "err-first.txt")).at(0), StartLine("qvr.log"));

    const std::string firstLog = Read(Data() / "qvr.log"), secondLog = Read(Data() / "qvr-2.log");
    EXPECT_NE(firstLog.find("QVR seed 5,"), std::string::npos) << firstLog;
    EXPECT_NE(firstLog.find("Stopped by SIGTERM"), std::string::npos) << "kept to its end: " << firstLog;
    EXPECT_EQ(firstLog.find("seed 6"), std::string::npos) << firstLog;
    EXPECT_NE(secondLog.find("QVR seed 6,"), std::string::npos) << secondLog;
    EXPECT_EQ(secondLog.find("seed 5"), std::string::npos) << secondLog;
    EXPECT_FALSE(fs::exists(Data() / "qvr.log.1"));

    CliRun third = Start("--frames 10 --seed 7");
    EXPECT_EQ(Lines(third.err).at(0), StartLine("qvr.log"));
    EXPECT_EQ(Read(Data() / "qvr.log.1"), firstLog);
}

}  // namespace
}  // namespace qvr::desktop

#endif  // QVR_DESKTOP_SDL
