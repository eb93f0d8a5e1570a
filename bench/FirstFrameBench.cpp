// The desktop's and the browser's first frame: a fresh draw list built for the home screen, which bakes
// every piece of art the screen shows into its atlas. At the size the desktop window opens at under SDL's
// dummy video driver, and at a phone's full size.
#include <benchmark/benchmark.h>

#include <string>

#include "GameHost.hpp"
#include "platform/DrawList.hpp"
#include "platform/Log.hpp"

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
    int atlasRows = 0;
    for (auto _ : state) {
        DrawList list;
        list.Build(host.GetEngine(), width, height);
        benchmark::DoNotOptimize(list.Vertices().data());
        atlasRows = list.Atlas().TextureRows();
    }
    state.counters["atlas_rows"] = atlasRows;
}
BENCHMARK(BM_FirstFrameDrawList)->Args({388, 691})->Args({1080, 1920})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qvr
