// A long headless session: the bot plays a million frames with ads filled and watched, through hundreds of
// scene reloads. Whatever one session leaves behind shows up here as growth from reset to reset.
// CTest label "soak"; well under a minute in a release build.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "SimRunner.hpp"
#include "engine/Engine.hpp"
#include "engine/core/Log.hpp"
#include "engine/storage/FileKeyValueStore.hpp"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// ASan holds freed memory in quarantine and TSan's shadow state grows as it runs: RSS says nothing there.
#define QVR_SOAK_SANITIZED 1
#endif

namespace qvr::sim {
namespace {

namespace fs = std::filesystem;

int64_t ResidentKiB() {
    std::ifstream statm("/proc/self/statm");
    int64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<int64_t>(::sysconf(_SC_PAGESIZE)) / 1024;
}

struct ResetSample {
    int64_t frame;
    size_t objects, components, tasks;
    int64_t rssKiB;
};

TEST(Soak, AMillionBotFramesWithAdsStayFlatAcrossResets) {
    fs::path dir = fs::temp_directory_path() / ("qvr-soak-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);

    SimOptions options;
    options.frames = 1'000'000;
    options.bot = true;
    options.botSkill = 0.6f;
    options.session.adFill = AdFill::Always;
    options.session.adWatch = AdWatch::Full;
    options.storePath = (dir / "store.txt").string();
    std::vector<std::string> errors;
    int sink = Log::AddSink([&](LogLevel level, std::string_view text) {
        if (level == LogLevel::Error && errors.size() < 5) errors.emplace_back(text);
    });

    std::vector<ResetSample> resets;
    int32_t storedHigh = 0;
    {
        SimRunner runner(options, Script{});
        std::string error;
        ASSERT_TRUE(runner.Init(error)) << error;
        Engine& engine = runner.GetEngine();
        int loads = engine.scene.LoadCount();
        while (!runner.Done()) {
            runner.Step();
            int32_t high = engine.Store().GetInt("high_score", 0);
            ASSERT_GE(high, storedHigh)
                << "the stored high score went down at frame " << engine.time.FrameCount();
            storedHigh = high;
            if (engine.scene.LoadCount() == loads) continue;
            loads = engine.scene.LoadCount();
            resets.push_back({engine.time.FrameCount(), engine.scene.ObjectCount(),
                              engine.scene.ComponentCount(), engine.scene.Tasks().Count(), ResidentKiB()});
        }
        SimResult result = runner.Result();
        EXPECT_EQ(result.frames, options.frames);
        EXPECT_EQ(result.errorLines, 0);
        EXPECT_EQ(result.highScore, storedHigh);
        EXPECT_EQ(result.resets, static_cast<int64_t>(resets.size()));
        RecordProperty("resets", static_cast<int>(resets.size()));
        RecordProperty("highScore", result.highScore);
    }
    Log::RemoveSink(sink);
    for (auto& e : errors) ADD_FAILURE() << "error line: " << e;

    // The bot loses often enough for a few hundred sessions; fewer would make the checks below weak.
    ASSERT_GE(resets.size(), 100u);
    const ResetSample& first = resets.front();
    for (const ResetSample& r : resets) {
        SCOPED_TRACE("reset at frame " + std::to_string(r.frame));
        EXPECT_EQ(r.objects, first.objects);
        EXPECT_EQ(r.components, first.components);
        EXPECT_EQ(r.tasks, first.tasks);
    }
#ifndef QVR_SOAK_SANITIZED
    // The first sessions warm the allocator and the buffers up; after that a leak of even 2 KiB a session
    // would add more than this over the remaining resets.
    const ResetSample& warm = resets[10];
    const ResetSample& last = resets.back();
    EXPECT_LE(last.rssKiB - warm.rssKiB, 512) << "RSS " << warm.rssKiB << " KiB at frame " << warm.frame
                                              << ", " << last.rssKiB << " KiB at frame " << last.frame;
    RecordProperty("rssKiB", static_cast<int>(last.rssKiB));
#endif

    // The high score survives in the file, read back as the next start would.
    FileKeyValueStore reread(options.storePath);
    EXPECT_EQ(reread.GetInt("high_score", -1), storedHigh);
    EXPECT_GT(storedHigh, 0);
    fs::remove_all(dir);
}

}  // namespace
}  // namespace qvr::sim
