// Where the desktop game keeps its files, and what happens when that folder cannot be made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "DataFolder.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::desktop {
namespace {
namespace fs = std::filesystem;

// These tests cover how two environment values become the game's data folder and how that folder
// reaches the host's settings. Locate only works out a path, Prepare also creates the folder or
// comes back with an empty path, and Apply copies the result into a HostConfig. The fixture gives
// each test an empty temporary directory to stand in for the real one. The last test drives a
// GameHost through two sessions to show that stored values survive in that folder.
class DesktopDataFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name and the process id go into the directory name, so tests running side by
        // side in separate processes do not delete each other's files.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ =
            fs::temp_directory_path() / ("qvr-datafolder-" + std::to_string(::getpid()) + "-" + info->name());
        // Process ids are reused, so a directory left by a killed run could otherwise supply files
        // this test did not make.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

TEST_F(DesktopDataFolder, LocateFollowsXdgThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data", "/home/u", "/data/qvr"},
        {"/data/", "/home/u", "/data/qvr"},
        {nullptr, "/home/u", "/home/u/.local/share/qvr"},
        {"", "/home/u", "/home/u/.local/share/qvr"},
        {"relative/dir", "/home/u", "/home/u/.local/share/qvr"},  // XDG: relative values are ignored
        {"/data", nullptr, "/data/qvr"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    // Both sides are compared as normalized paths, so a doubled separator, as in /data//qvr, would
    // still equal /data/qvr.
    for (const auto& c : cases) {
        // The label tells a null pointer, shown as (unset), from an empty string, which prints as
        // nothing.
        EXPECT_EQ(fs::path(DataFolder::Locate(c.xdg, c.home)).lexically_normal(), fs::path(c.expected))
            << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
    }
}

TEST_F(DesktopDataFolder, PrepareCreatesTheFolderAndItsParents) {
    test::LogCapture log;
    fs::path xdg = dir_ / "deep" / "share";
    // The home given here does not exist, so the folder can only come from the XDG value.
    DataFolder folder = DataFolder::Prepare(xdg.c_str(), "/nonexistent-home");
    EXPECT_EQ(fs::path(folder.path), xdg / "qvr");
    EXPECT_TRUE(fs::is_directory(xdg / "qvr"));
    EXPECT_TRUE(log.Lines().empty());
    // A second start finds it there.
    EXPECT_EQ(DataFolder::Prepare(xdg.c_str(), nullptr).path, folder.path);
}

TEST_F(DesktopDataFolder, AnUnusableFolderFallsBackToMemoryWithOneLine) {
    // A file where the folder should be.
    fs::path xdg = dir_ / "share";
    fs::create_directories(xdg);
    // The temporary stream closes at the end of this statement, so the blocking file is on disk
    // before Prepare runs.
    std::ofstream(xdg / "qvr") << "not a folder";
    // Named strings keep the text alive, since the table below holds only a pointer from c_str().
    const std::string xdgText = xdg.string(), blocked = (xdg / "qvr").string();
    struct Case {
        const char* xdg;
        const char* home;
        std::string mentions;
    };
    const Case cases[] = {
        {xdgText.c_str(), nullptr, blocked},
        {nullptr, nullptr, "HOME"},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case makes the count of one line belong to that case alone.
        test::LogCapture log;
        DataFolder folder = DataFolder::Prepare(c.xdg, c.home);
        EXPECT_TRUE(folder.path.empty());
        auto lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].level, LogLevel::Error);
        EXPECT_NE(lines[0].text.find(c.mentions), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find("memory"), std::string::npos) << lines[0].text;

        HostConfig config;
        // With an empty path, Apply must leave both settings empty; joining it with store.txt
        // would name a file in the working directory.
        folder.Apply(config);
        EXPECT_TRUE(config.storePath.empty());
        EXPECT_TRUE(config.dataDir.empty());
    }
}

TEST_F(DesktopDataFolder, ApplyPointsTheHostIntoTheFolder) {
    // Building the struct directly skips Prepare, so the folder has to be made by hand on the next
    // line.
    DataFolder folder{(dir_ / "qvr").string()};
    fs::create_directories(folder.path);
    HostConfig config;
    folder.Apply(config);
    EXPECT_EQ(fs::path(config.storePath), dir_ / "qvr" / "store.txt");
    EXPECT_EQ(fs::path(config.dataDir), dir_ / "qvr");
    EXPECT_TRUE(config.remoteConfigPath.empty()) << "no remote-config.json, so the defaults apply";

    std::ofstream(dir_ / "qvr" / "remote-config.json") << "{}";
    // The same config is filled a second time: Apply looks for the file when it is called, not
    // when the folder was prepared.
    folder.Apply(config);
    EXPECT_EQ(fs::path(config.remoteConfigPath), dir_ / "qvr" / "remote-config.json");
}

TEST_F(DesktopDataFolder, ARemoteConfigUrlLineTakesOverTheFile) {
    DataFolder folder{(dir_ / "qvr").string()};
    fs::create_directories(folder.path);
    std::ofstream(dir_ / "qvr" / "remote-config.json") << "{}";
    struct Case {
        const char* text;
        std::string source;  // what the host is pointed at
        bool warns;
    };
    const std::string file = (dir_ / "qvr" / "remote-config.json").string();
    // The second row shows a blank first line skipped and the spaces and carriage return trimmed.
    // A line with no scheme, a file: URL and an empty file each fall back to the JSON file with
    // one warning.
    const Case cases[] = {
        {"https://config.example/rc.json\n", "https://config.example/rc.json", false},
        {"\n  http://127.0.0.1:8080/rc.json \r\n# later lines are not read\n",
         "http://127.0.0.1:8080/rc.json", false},
        {"config.example/rc.json\n", file, true},
        {"file:///etc/passwd\n", file, true},
        {"", file, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(dir_ / "qvr" / "remote-config-url", std::ios::trunc) << c.text;
        test::LogCapture log;
        // A new config for each row keeps an earlier row's source from satisfying this one.
        HostConfig config;
        folder.Apply(config);
        EXPECT_EQ(config.remoteConfigPath, c.source);
        auto warnings = log.Texts(LogLevel::Warning);
        EXPECT_EQ(warnings.size(), c.warns ? 1u : 0u);
        if (c.warns) {
            EXPECT_NE(warnings[0].find("remote-config-url"), std::string::npos) << warnings[0];
        }
    }
}

TEST_F(DesktopDataFolder, TheGameKeepsItsStoreThere) {
    // The host writes the mute switch through the store file the folder names, and a new session reads it.
    test::LogCapture log;
    DataFolder folder = DataFolder::Prepare(dir_.c_str(), nullptr);
    // Config and host are rebuilt in each pass, so the 1 set in session 0 can reach session 1 only
    // through the store file.
    for (int session = 0; session < 2; ++session) {
        HostConfig config;
        folder.Apply(config);
        GameHost host(config);
        std::string error;
        ASSERT_TRUE(host.Init(error)) << error;
        host.Frame(1.0f / 60, {});
        if (session == 0) {
            EXPECT_EQ(host.GetEngine().Store().GetInt("is_muted", 0), 0);
            host.GetEngine().Store().SetInt("is_muted", 1);
        } else {
            EXPECT_EQ(host.GetEngine().Store().GetInt("is_muted", 0), 1);
        }
    }
    EXPECT_TRUE(fs::is_regular_file(dir_ / "qvr" / "store.txt"));
    EXPECT_TRUE(log.Texts(LogLevel::Error).empty());
}

}  // namespace
}  // namespace qvr::desktop
