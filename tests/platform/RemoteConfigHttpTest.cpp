// Remote settings from a URL, against a server on 127.0.0.1: what each kind of answer gives the game, the
// last good copy that stands in when the network fails, the conditional request that revalidates it, and
// a request that a game which does not wait for it gives up when the next fetch starts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Trace.hpp"
#include "engine/text/Text.hpp"
#include "platform/services/LocalRemoteConfig.hpp"
#include "platform/services/RemoteConfigHttp.hpp"
#include "support/EngineFixture.hpp"
#include "support/LoopbackHttpServer.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Both values differ from the defaults the tests pass (222 and 120), so a read shows whether it
// was served or defaulted.
const char* const kGood = R"({"MaxSpeed": 300, "StartSpeed": 150})";

class RemoteConfigHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qvr_remote_http_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Trace::SetActive(&trace);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs against
        // a server that did not start.
        ASSERT_TRUE(server.Ok());
    }
    void TearDown() override {
        Trace::SetActive(nullptr);
        fs::remove_all(dir_);
    }

    RemoteConfigOptions Options() const {
        RemoteConfigOptions o;
        // Each call names the same file, so a service built later in a test finds the copy an
        // earlier one left there.
        o.cachePath = (dir_ / "remote-config-cache.json").string();
        o.timeout = 300ms;  // the game's is 5 s; a slow server here only has to be slower than this
        return o;
    }
    // One held fetch, released at once: the completion has run when this returns.
    static int FetchNow(LocalRemoteConfig& config) {
        // Atomic because the handler counts on the worker thread.
        std::atomic<int> runs{0};
        int id = config.SubscribeFetchCompleted([&runs] { ++runs; });
        config.HoldFetch(true);
        config.FetchAsync();
        config.ReleaseFetch();
        // The handler refers to the local counter above, so it has to be removed before this
        // function returns. That is enough only because ReleaseFetch waits for the completion, so
        // this helper does not suit a service with waitForNetwork off.
        config.Unsubscribe(id);
        return runs;
    }
    // A good answer from the server, kept as the copy.
    void FetchGoodCopy() {
        server.Reply({200, kGood, {{"ETag", "\"v1\""}, {"Last-Modified", "Tue, 01 Dec 2026 10:00:00 GMT"}}});
        // The service ends with this function. What later tests build on is the file it leaves on
        // disk, with both validators in it.
        LocalRemoteConfig config(server.Url(), Options());
        ASSERT_EQ(FetchNow(config), 1);
        ASSERT_EQ(config.GetInt("MaxSpeed", 222), 300);
        ASSERT_TRUE(fs::exists(Options().cachePath));
        // Lets the caller count log lines from its own fetches only.
        log.Clear();
    }
    std::string LastTraceRecord() const {
        // Stays empty when no fetch was recorded, so a caller's search in it then fails as it
        // should.
        std::string last;
        for (auto& line : trace.Lines())
            if (line.find("\"kind\":\"remote_config\"") != std::string::npos) last = line;
        return last;
    }

    LogCapture log;
    Trace trace;
    LoopbackHttpServer server;
    fs::path dir_;
};

TEST_F(RemoteConfigHttpTest, AGoodAnswerServesItsValuesAndIsKeptWithItsValidators) {
    // Label holds text, which is no whole number, so it is ignored with a warning while MaxSpeed
    // is served.
    server.Reply({200, R"({"MaxSpeed": 300, "Label": "fast"})", {{"ETag", "\"v1\""}}});
    LocalRemoteConfig config(server.Url(), Options());
    EXPECT_EQ(FetchNow(config), 1);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 300);
    EXPECT_EQ(config.GetInt("StartSpeed", 120), 120);
    EXPECT_TRUE(log.Errors().empty());
    auto warnings = log.Texts(LogLevel::Warning);
    ASSERT_EQ(warnings.size(), 1u) << "a URL's keys are checked as a file's are";
    EXPECT_NE(warnings[0].find("\"Label\" in " + server.Url()), std::string::npos) << warnings[0];
    std::string record = LastTraceRecord();
    EXPECT_NE(record.find("\"path\":\"" + server.Url() + "\""), std::string::npos) << record;
    EXPECT_NE(record.find("\"MaxSpeed\":300"), std::string::npos) << record;

    std::string text;
    ASSERT_TRUE(ReadFileText(Options().cachePath, text, 1 << 20));
    auto copy = RemoteConfigCopy::Decode(text);
    // Fatal on failure because the lines below dereference the result.
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->url, server.Url());
    EXPECT_EQ(copy->etag, "\"v1\"");
    // The copy keeps the answer's text as it came, including the ignored Label, and not just the
    // values that were accepted.
    EXPECT_EQ(copy->body, R"({"MaxSpeed": 300, "Label": "fast"})");
}

// Each failure, first with no copy (the defaults and one error line), then with a good copy kept from an
// earlier answer (its values and one warning, no error).
TEST_F(RemoteConfigHttpTest, EveryFailureFallsBackToTheCopyElseTheDefaultsWithOneLine) {
    struct Case {
        const char* name;
        HttpReply reply;
        const char* says;
        bool stopServer = false;
    };
    // Valid JSON that exceeds the limit by 17 bytes, so only its size can be the reason for
    // refusing it.
    const std::string huge = "{\"MaxSpeed\": 300" + std::string(LocalRemoteConfig::kMaxFileBytes, ' ') + "}";
    // The slow reply takes 2 s against the 300 ms limit from Options(). The last row alone sets
    // stopServer; the others keep its default of false.
    const std::vector<Case> cases{
        {"slow, over the time limit", {200, kGood, {}, 2s}, "timed out"},
        {"404", {404, "no such file", {}}, "answered HTTP 404"},
        {"garbage", {200, "<html>not settings</html>", {}}, "not valid JSON"},
        {"a JSON array", {200, "[300]", {}}, "not an object"},
        {"huge", {200, huge, {}}, "larger than 1 MiB"},
        {"dropped mid-body", {200, kGood, {}, 0ms, 10}, "cannot fetch"},
        {"nobody listening", {200, kGood, {}}, "cannot fetch", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackHttpServer own;  // a fresh server per case, so that one may be stopped
        ASSERT_TRUE(own.Ok());
        for (bool haveCopy : {false, true}) {
            SCOPED_TRACE(haveCopy ? "with a copy" : "without a copy");
            // Each pass starts without a copy, so nothing kept by an earlier case can stand in for
            // this one.
            fs::remove(Options().cachePath);
            if (haveCopy) {
                // The copy of this case's URL, as a good answer left it.
                std::ofstream(Options().cachePath)
                    << RemoteConfigCopy{own.Url(), kGood, "\"v1\"", ""}.Encode();
            }
            own.Reply(c.reply);
            // Runs in both passes of its case, so Stop() is called twice on one server, and Url()
            // is still read after it.
            if (c.stopServer) own.Stop();
            log.Clear();
            // Built after the copy is in place, so it makes no difference whether the service
            // reads it at construction or at the fetch.
            LocalRemoteConfig config(own.Url(), Options());
            EXPECT_EQ(FetchNow(config), 1) << "the completion fires whatever the answer";
            const bool copyServes = haveCopy;
            EXPECT_EQ(config.GetInt("MaxSpeed", 222), copyServes ? 300 : 222);
            EXPECT_EQ(config.GetInt("StartSpeed", 120), copyServes ? 150 : 120);
            auto errors = log.Errors();
            auto warnings = log.Texts(LogLevel::Warning);
            // The same text checks serve both passes: with a copy the line is a warning, without
            // one it is an error.
            auto& said = copyServes ? warnings : errors;
            EXPECT_EQ(errors.size(), copyServes ? 0u : 1u);
            EXPECT_EQ(warnings.size(), copyServes ? 1u : 0u);
            // Fatal on failure because the checks below index the first line.
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find(c.says), std::string::npos) << said[0];
            EXPECT_NE(said[0].find(own.Url()), std::string::npos) << said[0];
            EXPECT_NE(said[0].find(copyServes ? "last good copy is used" : "defaults are used"),
                      std::string::npos)
                << said[0];
            if (copyServes) {
                std::string text;
                ASSERT_TRUE(ReadFileText(Options().cachePath, text, 1 << 20));
                EXPECT_EQ(RemoteConfigCopy::Decode(text)->body, kGood) << "a failure never replaces the copy";
                // The trace marks values that came from the copy, so they can be told apart from a
                // fresh answer.
                EXPECT_NE(LastTraceRecord().find("\"cached\":true"), std::string::npos) << LastTraceRecord();
            }
        }
    }
}

TEST_F(RemoteConfigHttpTest, TheNextRequestIsConditionalAndA304ServesTheCopy) {
    FetchGoodCopy();
    // The reply has no body, so 300 and 150 below can come only from the copy.
    server.Reply({304, "", {}});
    // A new service on the same cache path: it has fetched nothing itself, so the validators it
    // sends must come from the file.
    LocalRemoteConfig config(server.Url(), Options());
    EXPECT_EQ(FetchNow(config), 1);
    auto requests = server.Requests();
    // The first request is the one FetchGoodCopy made, the second is this test's own.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].find("If-None-Match"), std::string::npos) << "nothing to revalidate the first time";
    // The tag goes back with its quotes, exactly as the server sent it.
    EXPECT_NE(requests[1].find("If-None-Match: \"v1\""), std::string::npos) << requests[1];
    EXPECT_NE(requests[1].find("If-Modified-Since: Tue, 01 Dec 2026 10:00:00 GMT"), std::string::npos);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 300);
    EXPECT_EQ(config.GetInt("StartSpeed", 120), 150);
    EXPECT_TRUE(log.Lines().empty()) << "not modified is the normal case, not a failure";
    EXPECT_NE(LastTraceRecord().find("\"cached\":true"), std::string::npos);

    // A changed answer replaces the copy.
    server.Reply({200, R"({"MaxSpeed": 260})", {{"ETag", "\"v2\""}}});
    // The same service fetches again, so this also covers a change from cached values to fresh
    // ones.
    EXPECT_EQ(FetchNow(config), 1);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 260);
    // The new answer lacks StartSpeed, so the old copy's 150 must not shine through.
    EXPECT_EQ(config.GetInt("StartSpeed", 120), 120);
    std::string text;
    ASSERT_TRUE(ReadFileText(Options().cachePath, text, 1 << 20));
    EXPECT_EQ(RemoteConfigCopy::Decode(text)->etag, "\"v2\"");

    // A server that says "not modified" to a request that had nothing to revalidate is broken.
    fs::remove(Options().cachePath);
    // The service has served values before, but with the copy's file gone it may neither reuse
    // them nor send a validator.
    server.Reply({304, "", {}});
    log.Clear();
    EXPECT_EQ(FetchNow(config), 1);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222);
    EXPECT_EQ(log.CountErrors({"answered HTTP 304", "no copy is cached", "defaults are used"}), 1);
}

TEST_F(RemoteConfigHttpTest, ACopyOfAnotherUrlOrAGarbledCopyIsNeverUsed) {
    // Each text would give MaxSpeed 300 or a conditional request if one check were left out: the
    // URL comparison, the JSON parse, the copy's own format, and the check of the body inside an
    // otherwise valid copy.
    const std::vector<std::pair<const char*, std::string>> copies{
        {"another URL", RemoteConfigCopy{"http://127.0.0.1:1/other.json", kGood, "\"v1\"", ""}.Encode()},
        {"garbled", "{\"format\": \"qvr-remote-config-copy 1\", \"url\": "},
        {"a plain settings file", kGood},
        {"a copy whose body is no settings object",
         RemoteConfigCopy{server.Url(), "[1]", "\"v1\"", ""}.Encode()},
    };
    // With a 404 for every case, a served 300 could have come only from the copy.
    server.Reply({404, "", {}});
    for (auto& [name, text] : copies) {
        SCOPED_TRACE(name);
        std::ofstream(Options().cachePath, std::ios::trunc) << text;
        log.Clear();
        LocalRemoteConfig config(server.Url(), Options());
        FetchNow(config);
        EXPECT_EQ(config.GetInt("MaxSpeed", 222), 222);
        // An error and not a warning, since no copy stands in and the defaults are used.
        EXPECT_EQ(log.Errors().size(), 1u);
        // The server is shared by all cases, so only its latest request belongs to this one. The
        // last copy has the right URL and a tag, so its body must be judged before the request is
        // sent.
        EXPECT_EQ(server.Requests().back().find("If-None-Match"), std::string::npos)
            << "no copy of this URL, so nothing to revalidate";
    }
}

TEST_F(RemoteConfigHttpTest, WithoutWaitingTheReleaseReturnsAndANewFetchCancelsTheRunningRequest) {
    RemoteConfigOptions options = Options();
    options.waitForNetwork = false;
    // Both the time limit and the reply's delay are 60 s, far beyond the 10 s waits below, so
    // neither can end the first request while the test looks.
    options.timeout = 60s;  // only the cancel can end the first request in time
    server.Reply({200, kGood, {}, 60s});
    LocalRemoteConfig config(server.Url(), options);
    std::atomic<int> runs{0};
    config.SubscribeFetchCompleted([&runs] { ++runs; });
    config.HoldFetch(true);
    config.FetchAsync();
    config.ReleaseFetch();  // returns with the request still waiting for its answer
    auto deadline = std::chrono::steady_clock::now() + 10s;
    // Waits until the server holds the first request. If the next fetch started sooner, it could
    // cancel a request that never arrived, and no hang-up would be counted.
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    ASSERT_EQ(server.Requests().size(), 1u);
    // The release has returned but nothing has completed, which is what not waiting for the
    // network means.
    EXPECT_EQ(runs, 0);

    server.Reply({200, R"({"MaxSpeed": 280})", {}});
    config.FetchAsync();  // the first request is given up: it completes nothing
    // The hold set at the start still applies, so the second fetch needs its own release.
    config.ReleaseFetch();
    deadline = std::chrono::steady_clock::now() + 10s;
    // The second answer and the server's notice of the hang-up can come in either order, so the
    // loop waits for both.
    while ((runs == 0 || server.HangUps() == 0) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server.HangUps(), 1) << "the first request was cut, not waited out";
    // The single run belongs to the second fetch, as the 280 below confirms.
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(config.GetInt("MaxSpeed", 222), 280);
    EXPECT_TRUE(log.Errors().empty()) << "a cancelled request is not a failure";
}

TEST(RemoteConfigUrl, OnlyHttpAndHttpsAreUrls) {
    // The upper-case form is included because the scheme is matched without regard to case.
    for (const char* url : {"http://x/rc.json", "https://x/rc.json", "HTTPS://X/RC.JSON"})
        EXPECT_TRUE(IsRemoteConfigUrl(url)) << url;
    // Near misses: the scheme inside a path and not at its start, other schemes, and http with a
    // single slash.
    for (const char* path : {"rc.json", "/tmp/http://x", "file:///rc.json", "ftp://x/rc.json", "http:/x", ""})
        EXPECT_FALSE(IsRemoteConfigUrl(path)) << path;
}

}  // namespace
}  // namespace qvr::test
