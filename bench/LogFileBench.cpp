// The desktop's log file: what one of the game's debug lines costs the thread that logs it (the frame, for
// most of them), the file moved aside at its cap along the way; and the longest single line, which is
// one that begins a new file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "LogFile.hpp"
#include "engine/core/Log.hpp"

namespace qvr {
namespace {

void BM_LogFileLine(benchmark::State& state) {
    Log::SetEcho(false);
    const auto folder =
        std::filesystem::temp_directory_path() / ("qvr-bench-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        desktop::LogFile file;
        std::string error;
        if (!file.Open(folder.string(), "qvr bench", error)) {
            state.SkipWithError(("LogFile::Open failed: " + error).c_str());
            return;
        }
        const std::string text =
            "Circle, collision: Circle, target: 12, isTowardsTarget: True";  // a typical one
        using Clock = std::chrono::steady_clock;
        Clock::duration longest{};
        for (auto _ : state) {
            const auto start = Clock::now();
            Log::Info(text);
            longest = std::max(longest, Clock::now() - start);
        }
        state.counters["longest_us"] = std::chrono::duration<double, std::micro>(longest).count();
        state.counters["file_bytes"] = static_cast<double>(std::filesystem::file_size(file.Path()));
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qvr

BENCHMARK(qvr::BM_LogFileLine)->Unit(benchmark::kMicrosecond);
