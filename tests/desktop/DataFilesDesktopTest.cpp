// The built desktop game against a hostile data folder and the signals that end it: FIFOs in place of its
// files neither hang the start nor the SIGTERM or SIGINT that ends it cleanly, and text from its files
// reaches the terminal escaped. Headless: SDL's dummy video driver, no sound device needed.
#ifdef QVR_DESKTOP_SDL

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Recording.hpp"

namespace qvr::desktop {
namespace {
namespace fs = std::filesystem;

class DesktopDataFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() /
               ("qvr-desktop-files-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir_);
        data_ = dir_ / "data" / "qvr";
        fs::create_directories(data_);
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
    // Starts qvr in the background in the test's folder, its data folder there, its stderr in err.txt.
    pid_t Start(const std::string& args) {
        const std::string cmd =
            "cd '" + dir_.string() + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy XDG_DATA_HOME='" +
            dir_.string() + "/data' exec '" QVR_DESKTOP_PATH "' " + args + " >out.txt 2>err.txt";
        const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
        pid_t pid = -1;
        EXPECT_EQ(::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ), 0);
        return pid;
    }
    // The exit code, or -1 when it had not ended after `seconds` (it is then killed).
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
    fs::path dir_, data_;
};

TEST_F(DesktopDataFiles, FifosInTheDataFolderNeitherHangTheStartNorTheSignalThatEndsIt) {
    const std::vector<std::string> files{"store.txt", "leaderboard.txt", "analytics-first.jsonl",
                                         "analytics-second.jsonl"};
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        for (const auto& name : files) {
            fs::remove(data_ / name);
            ASSERT_EQ(::mkfifo((data_ / name).c_str(), 0600), 0) << name;
        }
        fs::remove(dir_ / "run.rec");
        pid_t pid = Start("--seed 5 --record run.rec");
        ASSERT_GT(pid, 0);
        // Frames are being recorded: the start is over and the game loop runs.
        const bool running = Shows(dir_ / "run.rec", "\nframe ", 20);
        EXPECT_TRUE(running) << "the start hung: " << Read(dir_ / "err.txt");
        ::kill(pid, signal);
        EXPECT_EQ(Wait(pid, 20), 0) << "the signal did not end the game cleanly: " << Read(dir_ / "err.txt");

        const std::string err = Read(dir_ / "err.txt");
        for (const auto& name : files) {
            EXPECT_TRUE(fs::is_fifo(data_ / name)) << name << " is left as it was";
            EXPECT_NE(err.find((data_ / name).string()), std::string::npos) << name << " is named: " << err;
        }
        EXPECT_NE(err.find("Cannot read the store file " + (data_ / "store.txt").string() +
                           " (not a regular file)"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find(signal == SIGTERM ? "Stopped by SIGTERM" : "Stopped by SIGINT"), std::string::npos)
            << err;
        // The recording was closed as on a normal exit: it has its closing line and replays.
        std::string error;
        EXPECT_TRUE(Recording::Load((dir_ / "run.rec").string(), error)) << error;
    }
}

TEST_F(DesktopDataFiles, TextFromTheRemoteSettingsReachesTheTerminalEscaped) {
    std::ofstream(data_ / "remote-config.json")
        << R"({"\u001b[2J\u001b]0;owned\u0007\nerror: forged": "x", "StartSpeed": 130})";
    pid_t pid = Start("--frames 30");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(Wait(pid, 30), 0) << Read(dir_ / "err.txt");
    const std::string err = Read(dir_ / "err.txt");
    EXPECT_NE(err.find("\\x1b[2J\\x1b]0;owned\\x07\\nerror: forged"), std::string::npos) << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos);
    EXPECT_EQ(err.find('\x07'), std::string::npos);
    EXPECT_EQ(err.find("\nerror: forged"), std::string::npos) << "no forged line";
}

}  // namespace
}  // namespace qvr::desktop

#endif  // QVR_DESKTOP_SDL
