// qvr-sim with its remote settings at a URL on 127.0.0.1: a raised cap lets the bot's run climb past the
// default, the copy kept in the data folder still does with the server gone, and with neither the
// defaults hold and one error line says why.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "support/LoopbackHttpServer.hpp"

namespace qvr::test {
namespace {
namespace fs = std::filesystem;

class SimRemoteConfigUrl : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qvr-sim-rc-url-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        ASSERT_TRUE(server_.Ok());
    }
    void TearDown() override { fs::remove_all(dir_); }

    // 6000 frames of the bot: about 40 landings, past the 35 that a step of 3 needs to pass 222.
    nlohmann::json Run() {
        std::string command = "XDG_DATA_HOME='" + dir_.string() +
                              "' '" QVR_SIM_PATH "' --bot --frames 6000 " + "--remote-config " +
                              server_.Url() + " --trace '" + (dir_ / "t.jsonl").string() + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        EXPECT_NE(pipe, nullptr);
        std::string out;
        std::array<char, 4096> buf{};
        while (pipe && std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
        EXPECT_EQ(pipe ? pclose(pipe) : -1, 0) << command;
        return nlohmann::json::parse(out.empty() ? std::string("{}") : out);
    }

    fs::path dir_;
    LoopbackHttpServer server_;
};

TEST_F(SimRemoteConfigUrl, TheServedCapThenTheKeptCopyThenTheDefaults) {
    server_.Reply({200, R"({"MaxSpeed": 300})", {{"ETag", "\"1\""}}});
    auto served = Run();
    EXPECT_GT(served["speed"].get<int>(), 222);
    EXPECT_EQ(served["errors"], 0);
    EXPECT_TRUE(fs::is_regular_file(dir_ / "qvr" / "remote-config-cache.json"));

    server_.Stop();
    auto kept = Run();
    EXPECT_EQ(kept["speed"], served["speed"]) << "the kept copy gives the same run";
    EXPECT_EQ(kept["errors"], 0) << "a warning says the copy stands in";

    fs::remove(dir_ / "qvr" / "remote-config-cache.json");
    auto none = Run();
    EXPECT_EQ(none["speed"], 222) << "the default cap holds";
    EXPECT_EQ(none["errors"], 1) << "one line says why";
}

// A remote StartSpeed used to never apply: the game takes it before any fetch can complete. Now the copy
// kept from the last fetch is what the game holds from start-up, as remote settings services activate the
// values fetched last time: a first game plays its first run at the built-in speed (and says so), its later
// runs and every later game's first run at the remote one, with the server there or not.
TEST_F(SimRemoteConfigUrl, TheKeptCopysStartSpeedStartsTheNextGame) {
    server_.Reply({200, R"({"StartSpeed": 150})", {{"ETag", "\"1\""}}});
    auto first = Run();
    ASSERT_GE(first["runs"].size(), 1u);
    EXPECT_EQ(first["runs"][0]["speeds"][0], 120) << "no copy yet";
    for (size_t i = 1; i < first["runs"].size(); ++i) EXPECT_EQ(first["runs"][i]["speeds"][0], 150) << i;
    EXPECT_EQ(first["settings"]["StartSpeed"], first["runs"].back()["speeds"][0])
        << "what the run played with";

    auto again = Run();
    EXPECT_EQ(again["runs"][0]["speeds"][0], 150);
    EXPECT_EQ(again["settings"]["StartSpeed"], 150);

    server_.Stop();
    auto offline = Run();
    EXPECT_EQ(offline["runs"][0]["speeds"][0], 150) << "the kept copy, with the server gone";
    EXPECT_EQ(offline["settings"]["StartSpeed"], 150);
    EXPECT_EQ(offline["errors"], 0);
}

}  // namespace
}  // namespace qvr::test
