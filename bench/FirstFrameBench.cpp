// The desktop's and the browser's first frame: a fresh draw list built for the home screen, which bakes
// every piece of art the screen shows into its atlas. At the size the desktop window opens at under SDL's
// dummy video driver, and at a phone's full size.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "GameHost.hpp"
#include "engine/core/Log.hpp"
#include "engine/render/DrawList.hpp"

namespace qvr {
namespace {

void BM_FirstFrameDrawList(benchmark::State& state) {
    Log::SetEcho(false);
    HostConfig config;
    config.session.seed = 1;
    GameHost host(config);
    std::string error;
    if (!host.Init(error)) {
        state.SkipWithError(("GameHost::Init failed: " + error).c_str());
        return;
    }
    host.Frame(1.0f / 60, InputFrame{});
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    // Each list is kept to the end: freeing one would have the allocator hand its atlas to the next
    // already used, where a new process gets fresh pages.
    std::vector<std::unique_ptr<DrawList>> lists;
    Engine& engine = host.GetEngine();
    lists.reserve(static_cast<std::size_t>(state.max_iterations));
    for (auto _ : state) {
        lists.push_back(std::make_unique<DrawList>());
        lists.back()->Build(engine.graphics, engine.scene, width, height);
        benchmark::DoNotOptimize(lists.back()->Vertices().data());
    }
    state.counters["atlas_rows"] = lists.empty() ? 0 : lists.back()->Atlas().TextureRows();
}
// A fixed count keeps the lists held to a few tens of megabytes.
BENCHMARK(BM_FirstFrameDrawList)
    ->Args({388, 691})
    ->Args({1080, 1920})
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr
