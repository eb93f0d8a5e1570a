// Long scripts and recordings are read a line at a time into a few bytes per event or frame, so the memory
// they take follows what was read, not the file: about as much as the file, never many times it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "Recording.hpp"
#include "Script.hpp"

namespace qvr::sim {
namespace {

namespace fs = std::filesystem;

// The process's resident memory and its peak since the last reset, in bytes (Linux).
long long StatusBytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0) return std::stoll(line.substr(std::string(field).size())) * 1024;
    return -1;
}
// Peak memory from here on: the peak is reset to what the process holds now.
struct PeakMemory {
    PeakMemory() {
        std::ofstream("/proc/self/clear_refs") << "5";
        base = StatusBytes("VmRSS:");
    }
    long long Growth() const { return StatusBytes("VmHWM:") - base; }
    long long base;
};

class LongInput : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "sanitizers keep freed memory and shadow what is used, so memory is measured in the "
                        "release build";
#endif
        path_ = (fs::temp_directory_path() / ("qvr-long-" + std::to_string(::getpid()))).string();
    }
    void TearDown() override { std::remove(path_.c_str()); }
    // Writes `count` copies of `line` (and the lines around them) to the file; returns its size.
    long long Write(const std::string& head, const std::string& line, int count, const std::string& tail) {
        std::ofstream f(path_, std::ios::binary);
        f << head;
        for (int i = 0; i < count; ++i) f << line;
        f << tail;
        f.close();
        return static_cast<long long>(fs::file_size(path_));
    }
    std::string path_;
};

TEST_F(LongInput, AScriptOfTwoMillionLinesTakesAFewTimesItsSize) {
    constexpr int kLines = 2000000;
    const long long size = Write("", "7 space\n", kLines, "9 click tapToPlayBtn\n");
    PeakMemory peak;
    std::string error;
    auto script = Script::Load(path_, error);
    ASSERT_TRUE(script) << error;
    EXPECT_TRUE(script->InputFor(7).space);
    ASSERT_NE(script->InputFor(9).clickWidget, nullptr);
    EXPECT_LT(peak.Growth(), 4 * size) << "a " << size << "-byte script";
}

TEST_F(LongInput, ARecordingOfAMillionFramesTakesAboutItsSize) {
    constexpr int kFrames = 1000000;
    const long long size =
        Write("QVR-REC 1\nseed 3\n", "frame 0.0166666675\n", kFrames,
              "frame 0.0166666675 click tapToPlayBtn\nend " + std::to_string(kFrames + 1) + "\n");
    PeakMemory peak;
    std::string error;
    auto rec = Recording::Load(path_, error);
    ASSERT_TRUE(rec) << error;
    EXPECT_EQ(rec->frames.size(), static_cast<size_t>(kFrames + 1));
    ASSERT_NE(rec->Input(kFrames).clickWidget, nullptr);
    EXPECT_EQ(*rec->Input(kFrames).clickWidget, "tapToPlayBtn");
    EXPECT_LT(peak.Growth(), 2 * size) << "a " << size << "-byte recording";
}

}  // namespace
}  // namespace qvr::sim
