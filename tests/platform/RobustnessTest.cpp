// Engine-layer readers and the store against bad input found by fuzzing and by fault injection.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/storage/FileKeyValueStore.hpp"
#include "platform/services/LocalRemoteConfig.hpp"
#include "platform/services/RemoteConfigText.hpp"
#include "support/DiskFull.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

class TempDir {
public:
    TempDir() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qvr-robust-" + std::string(info->name()) + "-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }
    std::string Write(const std::string& name, const std::string& text) const {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }

private:
    fs::path dir_;
};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// A number beyond a double's range made the JSON reader throw an out-of-range error, not a parse error;
// it escaped the fetch on its worker thread and ended the process. The first input is the one the fuzzer
// found.
const char* const kNumberOverflows[] = {
    R"({"a": 1.0, "b": 2.5, "c":214746e3820, "AdChan48, "i": 4293 4293})",
    R"({"MaxSpeed": 1e400})",
    R"({"MaxSpeed": -1e400, "StartSpeed": 100})",
    R"([1e999])",
};

TEST(RobustRemoteConfig, NumbersBeyondADoubleAreABadFileNotACrash) {
    for (const char* text : kNumberOverflows) {
        SCOPED_TRACE(text);
        RemoteConfigSettings s;
        ASSERT_NO_THROW(s = ParseRemoteConfig(text));
        EXPECT_NE(s.error.find("is not valid JSON"), std::string::npos) << s.error;
        EXPECT_NE(s.error.find("overflow"), std::string::npos) << s.error;
        EXPECT_EQ(s.error.find("[json.exception"), std::string::npos) << "the library's tag is dropped";
        EXPECT_TRUE(s.values.empty());
        EXPECT_TRUE(s.ignored.empty());
    }
}

TEST(RobustRemoteConfig, AFetchOfSuchAFileCompletesWithDefaultsAndOneError) {
    TempDir dir;
    LogCapture log;
    const std::string path = dir.Write("remote.json", kNumberOverflows[2]);
    LocalRemoteConfig config(path);
    int completions = 0;
    config.SubscribeFetchCompleted([&] { ++completions; });
    config.HoldFetch(true);
    config.FetchAsync();
    config.ReleaseFetch();  // waits for the completion on the worker
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(config.GetInt("StartSpeed", -1), -1) << "nothing of a bad file is served";
    EXPECT_EQ(log.CountErrors({path, "not valid JSON", "overflow"}), 1)
        << ::testing::PrintToString(log.Errors());
    EXPECT_EQ(log.Errors().size(), 1u);
}

// A value kept in memory because its write failed goes out when the store closes, if the disk allows
// by then; otherwise the old file is still left alone.
TEST(RobustStore, AFailedWriteIsTriedAgainWhenTheStoreCloses) {
    for (bool mended : {true, false}) {
        SCOPED_TRACE(mended ? "the fault is gone at close" : "the fault stays");
        TempDir dir;
        LogCapture log;
        const std::string path = dir.Path("store.txt");
        FileKeyValueStore(path).SetInt("high_score", 10);
        const std::string before = ReadFile(path);
        {
            auto full = std::make_unique<DiskFull>();  // outlives the store unless mended
            FileKeyValueStore store(path);
            store.SetInt("high_score", 25);
            store.Flush();
            ASSERT_TRUE(store.LastWriteFailed());
            EXPECT_EQ(ReadFile(path), before);
            if (mended) full.reset();
        }
        EXPECT_EQ(FileKeyValueStore(path).GetInt("high_score"), mended ? 25 : 10);
        if (!mended) {
            EXPECT_EQ(ReadFile(path), before);
        }
        EXPECT_EQ(log.Errors().size(), 1u)
            << "the retry adds no line: " << ::testing::PrintToString(log.Errors());
    }
}

}  // namespace
}  // namespace qvr::test
