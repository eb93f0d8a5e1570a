// The real game, played by the bot as qvr-sim plays it (no trace): one steady-state frame (logic and
// physics), the same frame with the draw list, a landing frame, a scene reset, whole headless runs, and the
// heap allocations of steady-state frames.
//
// An idle frame is one of a run waiting on its planet: landings made, then no press for long enough that
// every landing's effect, banner and camera move is over; the planet turns with its rocket, nothing else.
//
// A steady-state frame is one between shots: the bot presses nothing, no menu is open, the frame neither
// lands a rocket nor reloads the scene, and neither it nor the frame before creates or destroys anything
// (the frame after a creation runs the new components' start steps). Frames of other kinds are played
// untimed to reach the next frame of the kind a benchmark measures, so these benchmarks use manual timing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "GameHost.hpp"
#include "PosixFiles.hpp"
#include "SimRunner.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/DrawList.hpp"
#include "planets/CircleRotator.hpp"
#include "scene/Bot.hpp"
#include "scene/Templates.hpp"
#include "session/GameManager.hpp"
#include "support/AllocationCount.hpp"

namespace qvr {
namespace {

using Clock = std::chrono::steady_clock;
constexpr float kDt = 1.0f / 60.0f;
constexpr int kCanvasW = 1080, kCanvasH = 1920;

double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// The frame of an idle run, apart so bench/idle_instructions.sh can have callgrind count it alone.
[[gnu::noinline]] void PlayIdleFrame(GameHost& host, const InputFrame& input) { host.Frame(kDt, input); }

size_t PlanetsAlive(const Scene& scene) {
    size_t n = 0;
    for (const auto& o : scene.Objects())
        if (!o->IsDestroyed() && o->Name() == "PlanetHolder") ++n;
    return n;
}

// What one frame turned out to be.
struct FrameInfo {
    bool quiet = false;  // steady state: see the header comment
    bool landed = false;
    bool reloaded = false;
    bool newBest = false;  // a landing that stored a new best score
    double seconds = 0;
    double drawSeconds = 0;  // the draw list's part of `seconds`
    long long allocations = 0;
};

// GameHost and bot wired as SimRunner wires them, with the frame's kind worked out around it.
class BotGame {
public:
    // `storePath`: a file store there, as the desktop game keeps one (default: in memory).
    explicit BotGame(uint64_t seed, bool draw = false, std::string storePath = {})
        : bot_(seed ^ 0xB07B07ull, 1.0f), draw_(draw) {
        Log::SetEcho(false);  // as qvr-sim runs: the game's log lines would swamp the results
        HostConfig config;
        config.session.seed = seed;
        config.runtime = PosixRuntime();
        if (!storePath.empty()) {
            config.files = &PosixFiles();
            config.storePath = std::move(storePath);
        }
        host_ = std::make_unique<GameHost>(config);
        std::string error;
        ok_ = host_->Init(error);
        if (!ok_) error_ = "GameHost::Init failed: " + error;
    }

    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }
    Engine& GetEngine() { return host_->GetEngine(); }

    // Plays until the run is under way (menus closed, `landings` rockets landed), so that buffers, pools
    // and caches have reached their size. False if the bot never gets there.
    bool WarmUp(int landings) {
        int landed = 0;
        for (int i = 0; i < 100000 && landed < landings; ++i)
            if (Step().landed) ++landed;
        // A few more so the landing's effects have settled.
        for (int i = 0; i < 120; ++i) Step();
        if (landed < landings) {
            error_ = "the bot did not land " + std::to_string(landings) + " rockets";
            return false;
        }
        return true;
    }

    // One frame with the bot's input; times (and counts the allocations of) the game's frame, plus the
    // draw list when drawing.
    // `press`: the bot plays; otherwise nothing is pressed (an idle frame).
    FrameInfo Step(bool press = true) {
        Engine& e = host_->GetEngine();
        InputFrame input = press ? bot_.Decide(e) : InputFrame{};
        auto gm = GameManager::Instance();
        bool quietBefore = !input.space && !input.clickWidget && !input.pointerDown && !input.escape && gm &&
                           !gm->IsMenuOpen() && !gm->IsLoosed();
        int32_t scoreBefore = gm ? gm->getScore() : 0;
        const void* session = gm.Get();
        int loads = e.scene.LoadCount();
        const size_t objects = e.scene.ObjectCount(), components = e.scene.ComponentCount();
        const int32_t bestBefore = e.Store().GetInt("high_score");

        FrameInfo info;
        long long allocsBefore = AllocationCount();
        auto start = Clock::now();
        if (countIdle_)
            PlayIdleFrame(*host_, input);
        else
            host_->Frame(kDt, input);
        auto drawStart = Clock::now();
        if (draw_) list_.Build(e.graphics, e.scene, kCanvasW, kCanvasH);
        auto end = Clock::now();
        info.drawSeconds = Seconds(drawStart, end);
        info.allocations = AllocationCount() - allocsBefore;
        info.seconds = Seconds(start, end);
        benchmark::DoNotOptimize(list_.Vertices().data());

        gm = GameManager::Instance();
        info.reloaded = e.scene.LoadCount() != loads;
        info.landed = !info.reloaded && gm && gm.Get() == session && gm->getScore() > scoreBefore;
        info.newBest = info.landed && e.Store().GetInt("high_score") != bestBefore;
        bool created = e.scene.ObjectCount() != objects || e.scene.ComponentCount() != components;
        info.quiet = quietBefore && !info.reloaded && !info.landed && !created && !createdBefore_ && gm &&
                     !gm->IsMenuOpen() && !gm->IsLoosed();
        createdBefore_ = created || info.reloaded;
        return info;
    }

    // Starts the game's own reset (transition, then a scene reload straight into play).
    bool StartReset() {
        auto gm = GameManager::Instance();
        if (!gm) return false;
        gm->StartTask(gm->ResetGame(false));
        return true;
    }

    // Real planets, built by the game's own template, until `count` are alive. They stand in a column far
    // to the side of the playfield, off screen and out of every path and cast, and stay out of the run's
    // registry, so the run plays as before with them alive (they step, collide and draw as any planet).
    void AddPlanetsOffScreen(size_t count) {
        Scene& scene = host_->GetEngine().scene;
        std::vector<CircleRotator*> added;
        for (size_t k = PlanetsAlive(scene); k < count; ++k) {
            SceneObject& holder =
                scene.Instantiate(BuildPlanet, Vec3{-400.0f - 8.0f * float(k % 10), 8.0f * float(k / 10), 0});
            if (auto* planet = holder.GetComponentInChildren<CircleRotator>()) {
                std::erase(CircleRotator::AllLiveCircleRotators, planet);
                added.push_back(planet);
            }
        }
        if (added.empty()) return;
        Step(false);  // their start steps, which look at the planets of the run just before them
        for (auto* planet : added) {
            planet->UpdateIndexNumber(1 << 20);  // ahead of every planet of the run: no trigger armed
            for (auto* trigger :
                 {&planet->circleCollider1, &planet->circleCollider2, &planet->circleCollider3})
                if (*trigger) (*trigger)->SetEnabled(false);
        }
    }

    // From now on the frames go through PlayIdleFrame (the ones bench/idle_instructions.sh counts).
    void CountIdleFrames() { countIdle_ = true; }

    const DrawList& List() const { return list_; }

private:
    std::unique_ptr<GameHost> host_;
    Bot bot_;
    bool draw_;
    DrawList list_;
    bool ok_ = false;
    bool countIdle_ = false;
    bool createdBefore_ = true;  // whether the last frame created or destroyed anything
    std::string error_;
};

bool Prepare(benchmark::State& state, BotGame& game, int landings = 5) {
    if (!game.Ok()) {
        state.SkipWithError(game.Error().c_str());
        return false;
    }
    if (!AllocationCountingWorks()) {
        state.SkipWithError("The counting operator new is not in effect");
        return false;
    }
    if (!game.WarmUp(landings)) {
        state.SkipWithError(game.Error().c_str());
        return false;
    }
    return true;
}

// Plays frames until one of the wanted kind, whose time it reports.
template <class Wanted>
bool PlayUntil(BotGame& game, Wanted wanted, FrameInfo& out, int limit = 100000) {
    for (int i = 0; i < limit; ++i) {
        FrameInfo f = game.Step();
        if (wanted(f)) {
            out = f;
            return true;
        }
    }
    return false;
}

// What a steady-frame benchmark times: the game's frame, the frame and its draw list, or the draw list
// alone, each list built after the frame before it (planets turn, the rocket flies), as a front-end's is.
// `planets`: as many alive (0: as many as the run keeps), the extra ones off screen.
enum class Timed { Frame, FrameAndDrawList, DrawList };

void SteadyFrame(benchmark::State& state, Timed timed, size_t planets = 0) {
    const bool draw = timed != Timed::Frame;
    BotGame game(1, draw);
    if (!Prepare(state, game)) return;
    game.AddPlanetsOffScreen(planets);
    long long frames = 0, allocations = 0, kept = 0;
    double slowest = 0;
    for (auto _ : state) {
        FrameInfo f;
        if (!PlayUntil(
                game, [](const FrameInfo& i) { return i.quiet; }, f)) {
            state.SkipWithError("no steady-state frame came");
            return;
        }
        const double seconds = timed == Timed::DrawList ? f.drawSeconds : f.seconds;
        state.SetIterationTime(seconds);
        slowest = std::max(slowest, seconds);
        ++frames;
        allocations += f.allocations;
        kept += static_cast<long long>(game.List().KeptItems());
    }
    const double n = frames ? double(frames) : 1.0;
    state.counters["allocs_per_frame"] = double(allocations) / n;
    state.counters["slowest_us"] = slowest * 1e6;  // a frame that bakes much art, or clears the atlas
    state.counters["planets_alive"] = double(PlanetsAlive(game.GetEngine().scene));
    if (!draw) return;
    state.counters["vertices"] = double(game.List().Vertices().size());
    state.counters["kept_items"] = double(kept) / n;
}

// Arg(N): N planets alive (0: as many as the run keeps), the extra ones off screen.
void BM_GameSteadyFrame(benchmark::State& state) {
    SteadyFrame(state, Timed::Frame, static_cast<size_t>(state.range(0)));
}
BENCHMARK(BM_GameSteadyFrame)->Arg(0)->Arg(98)->UseManualTime()->Unit(benchmark::kMicrosecond);

// An idle frame (see the header comment) with Arg(0) planets alive (0: as many as the run keeps), the
// extra ones off screen. A fixed count of frames, so bench/idle_instructions.sh can divide by it.
constexpr int kIdleFrames = 600;
void BM_GameIdleFrame(benchmark::State& state) {
    BotGame game(1);
    if (!Prepare(state, game)) return;
    game.AddPlanetsOffScreen(static_cast<size_t>(state.range(0)));
    // Long enough for the last landing's effects and the planets' creation steps to be over.
    for (int i = 0; i < 600; ++i) game.Step(false);
    long long allocations = 0, noisy = 0;
    game.CountIdleFrames();
    for (auto _ : state) {
        FrameInfo f = game.Step(false);
        if (!f.quiet) ++noisy;
        state.SetIterationTime(f.seconds);
        allocations += f.allocations;
    }
    const double n = double(state.iterations());
    state.counters["allocs_per_frame"] = n > 0 ? double(allocations) / n : 0.0;
    state.counters["planets_alive"] = double(PlanetsAlive(game.GetEngine().scene));
    // Frames that created or destroyed something, or had a menu open: an idle run has none.
    state.counters["not_idle_frames"] = double(noisy);
    state.counters["frame_steps"] = double(game.GetEngine().scene.FrameStepCount());
}
BENCHMARK(BM_GameIdleFrame)
    ->Arg(0)
    ->Arg(50)
    ->Arg(98)
    ->Iterations(kIdleFrames)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void BM_GameSteadyFrameWithDrawList(benchmark::State& state) { SteadyFrame(state, Timed::FrameAndDrawList); }
BENCHMARK(BM_GameSteadyFrameWithDrawList)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The draw list alone on steady frames in play, after 5 landings.
void BM_GameDrawListPlaying(benchmark::State& state) { SteadyFrame(state, Timed::DrawList); }
BENCHMARK(BM_GameDrawListPlaying)->UseManualTime()->Unit(benchmark::kMicrosecond);

// DrawList::Build alone at 1080 x 1920 on a steady-state frame of the game (the same frame each time),
// after Arg(0) landings: planets alive, vertices, draw calls (one per batch, and one per atlas upload the
// build asks for), items kept from the last build and allocations, each per build. `Afresh` draws every
// item anew, as the list did before it kept them.
void GameDrawList(benchmark::State& state, bool keepItems) {
    BotGame game(1, true);
    if (!Prepare(state, game, static_cast<int>(state.range(0)))) return;
    FrameInfo f;
    if (!PlayUntil(
            game, [](const FrameInfo& i) { return i.quiet; }, f)) {
        state.SkipWithError("no steady-state frame came");
        return;
    }
    DrawList list;
    list.keepItems = keepItems;
    Engine& engine = game.GetEngine();
    list.Build(engine.graphics, engine.scene, kCanvasW, kCanvasH);
    long long before = AllocationCount(), builds = 0, drawCalls = 0, kept = 0;
    uint64_t atlasVersion = list.Atlas().Version();
    for (auto _ : state) {
        list.Build(engine.graphics, engine.scene, kCanvasW, kCanvasH);
        benchmark::DoNotOptimize(list.Vertices().data());
        drawCalls += list.Batches() + (list.Atlas().Version() != atlasVersion);
        atlasVersion = list.Atlas().Version();
        kept += static_cast<long long>(list.KeptItems());
        ++builds;
    }
    const double n = builds ? double(builds) : 1.0;
    state.counters["allocs_per_build"] = double(AllocationCount() - before) / n;
    state.counters["draw_calls"] = double(drawCalls) / n;
    state.counters["kept_items"] = double(kept) / n;
    state.counters["vertices"] = double(list.Vertices().size());
    state.counters["planets_alive"] = double(CircleRotator::AllLiveCircleRotators.size());
}

void BM_GameDrawList(benchmark::State& state) { GameDrawList(state, true); }
BENCHMARK(BM_GameDrawList)->Arg(5)->Arg(96)->Unit(benchmark::kMicrosecond);
void BM_GameDrawListAfresh(benchmark::State& state) { GameDrawList(state, false); }
BENCHMARK(BM_GameDrawListAfresh)->Arg(5)->Arg(96)->Unit(benchmark::kMicrosecond);

// The frame in which a rocket lands: score, new planets, the camera's next target.
void BM_GameLandingFrame(benchmark::State& state) {
    BotGame game(1);
    if (!Prepare(state, game)) return;
    for (auto _ : state) {
        FrameInfo f;
        if (!PlayUntil(
                game, [](const FrameInfo& i) { return i.landed; }, f)) {
            state.SkipWithError("no rocket landed");
            return;
        }
        state.SetIterationTime(f.seconds);
    }
}
// Each landing takes a couple of seconds of game time to reach, so a fixed count keeps the run short.
BENCHMARK(BM_GameLandingFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(300);

// A landing that sets a new best against a real file store in a fresh folder: the frame that saves it.
void BM_GameLandingNewBestFileStore(benchmark::State& state) {
    const char* tmp = std::getenv("TMPDIR");  // where the disk is real, when /tmp is in memory
    std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/qvr-bench-store-XXXXXX";
    if (!::mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        BotGame game(1, false, folder + "/store.txt");
        if (Prepare(state, game)) {
            for (auto _ : state) {
                FrameInfo f;
                if (!PlayUntil(
                        game, [](const FrameInfo& i) { return i.newBest; }, f)) {
                    state.SkipWithError("no landing set a new best");
                    break;
                }
                state.SetIterationTime(f.seconds);
            }
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}
BENCHMARK(BM_GameLandingNewBestFileStore)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(100);

// A reset: the frame that reloads the scene (destroying the old one and building and creating the new
// one) plus the next frame, which runs the new scene's start steps.
void BM_GameReset(benchmark::State& state) {
    BotGame game(1);
    if (!Prepare(state, game, 1)) return;
    for (auto _ : state) {
        if (!game.StartReset()) {
            state.SkipWithError("no game manager to reset");
            return;
        }
        FrameInfo reload;
        if (!PlayUntil(
                game, [](const FrameInfo& i) { return i.reloaded; }, reload, 10000)) {
            state.SkipWithError("the reset never reloaded the scene");
            return;
        }
        FrameInfo first = game.Step();
        state.SetIterationTime(reload.seconds + first.seconds);
        // Let the new scene settle before the next reset.
        for (int i = 0; i < 30; ++i) game.Step();
    }
}
BENCHMARK(BM_GameReset)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// `qvr-sim --bot --frames N` in process: a fresh runner and its scene load (untimed, reported as init_ms),
// then N frames with the bot, timed as qvr-sim times its wallSeconds. frames_per_s is frames per wall
// second of the run.
void BM_SimBotRun(benchmark::State& state) {
    const auto frames = static_cast<int64_t>(state.range(0));
    double initSeconds = 0;
    int64_t total = 0;
    for (auto _ : state) {
        sim::SimOptions options;
        options.bot = true;
        options.frames = frames;
        sim::SimRunner runner(options, sim::Script{});
        std::string error;
        auto initStart = Clock::now();
        if (!runner.Init(error)) {
            state.SkipWithError(("SimRunner::Init failed: " + error).c_str());
            return;
        }
        initSeconds += Seconds(initStart, Clock::now());
        sim::SimResult r = runner.Run();
        state.SetIterationTime(r.wallSeconds);
        total += r.frames;
        benchmark::DoNotOptimize(r.score);
    }
    double iterations = double(state.iterations());
    state.counters["frames_per_s"] = benchmark::Counter(double(total), benchmark::Counter::kIsRate);
    state.counters["init_ms"] = iterations > 0 ? 1000 * initSeconds / iterations : 0.0;
}
BENCHMARK(BM_SimBotRun)->Arg(6000)->UseManualTime()->Unit(benchmark::kMillisecond);

// Heap allocations over many frames of a run: per steady-state frame (the goal is zero), how many
// steady-state frames allocated at all, and the most one of them allocated. The time is the whole span.
void BM_SteadyStateAllocations(benchmark::State& state) {
    BotGame game(1);
    if (!Prepare(state, game)) return;
    long long steady = 0, allocating = 0, allocations = 0, most = 0;
    for (auto _ : state) {
        for (int i = 0; i < 6000; ++i) {
            FrameInfo f = game.Step();
            if (!f.quiet) continue;
            ++steady;
            allocations += f.allocations;
            if (f.allocations > 0) ++allocating;
            most = std::max(most, f.allocations);
        }
    }
    state.counters["steady_frames"] = double(steady);
    state.counters["allocs_per_frame"] = steady ? double(allocations) / double(steady) : 0.0;
    state.counters["allocating_frames"] = double(allocating);
    state.counters["max_allocs_in_frame"] = double(most);
}
BENCHMARK(BM_SteadyStateAllocations)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr
