// The echo to the terminal from a lowest level on (the desktop's quiet terminal), while the sinks still
// take every line.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/Log.hpp"
#include "support/EngineFixture.hpp"

namespace qvr::test {
namespace {

TEST(LogEcho, EchoesFromItsLowestLevelOnAndTheSinksTakeEveryLine) {
    struct Case {
        LogLevel lowest;
        const char* shown;
    };
    const Case cases[] = {
        {LogLevel::Info, "info line\nwarning: warning line\nerror: error line\n"},
        {LogLevel::Warning, "warning: warning line\nerror: error line\n"},
        {LogLevel::Error, "error: error line\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Log::LevelName(c.lowest));
        LogCapture sink;  // switches the echo off while it lives
        Log::SetEcho(true);
        Log::SetEchoLevel(c.lowest);
        ::testing::internal::CaptureStderr();
        Log::Info("info line");
        Log::Warning("warning line");
        Log::Error("error line");
        const std::string out = ::testing::internal::GetCapturedStderr();
        Log::SetEchoLevel(LogLevel::Info);
        Log::SetEcho(false);
        EXPECT_EQ(out, c.shown);
        EXPECT_EQ(sink.Texts(LogLevel::Info).size(), 1u);
        EXPECT_EQ(sink.Texts(LogLevel::Warning).size(), 1u);
        EXPECT_EQ(sink.Errors().size(), 1u);
    }
}

}  // namespace
}  // namespace qvr::test
