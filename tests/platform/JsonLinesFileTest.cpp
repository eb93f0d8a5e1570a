// The analytics and crash-report files: lines are appended to a regular file only, never through a link
// and never blocking on a FIFO, with one error line for a run of failures.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/services/JsonLinesFile.hpp"
#include "support/EngineFixture.hpp"
#include "support/TempFolder.hpp"

namespace qvr::test {
namespace {

namespace fs = std::filesystem;

TEST(JsonLinesFile, AppendsOnlyToARegularFileOfItsOwn) {
    struct Case {
        const char* name;
        std::function<void(const fs::path& file, const fs::path& victim)> plant;
        const char* cause;
    };
    const std::vector<Case> cases{
        {"a FIFO nobody reads",
         [](const fs::path& f, const fs::path&) { ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0); },
         "not a regular file"},
        {"a link to another file", [](const fs::path& f, const fs::path& v) { fs::create_symlink(v, f); },
         "symbolic link"},
        {"a dangling link",
         [](const fs::path& f, const fs::path& v) { fs::create_symlink(v.string() + ".new", f); },
         "symbolic link"},
        {"a directory", [](const fs::path& f, const fs::path&) { fs::create_directory(f); },
         "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder("qvr-jsonl");
        const fs::path dir = folder.Dir();
        const fs::path file = dir / "analytics-first.jsonl", victim = dir / "victim";
        std::ofstream(victim) << "kept\n";
        c.plant(file, victim);
        LogCapture log;
        {
            JsonLinesFile events(file.string());
            events.Append(R"({"kind":"event"})");  // returns at once, even for a FIFO
            events.Append(R"({"kind":"event"})");
            EXPECT_EQ(log.Errors().size(), 1u) << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(log.CountErrors({file.c_str(), c.cause}), 1) << ::testing::PrintToString(log.Errors());
            EXPECT_EQ(ReadFile(victim), "kept\n");
            EXPECT_FALSE(fs::exists(victim.string() + ".new")) << "nothing created through the link";

            fs::remove(file);  // mended: the next line goes to a new file of its own
            events.Append(R"({"kind":"after"})");
            EXPECT_EQ(ReadFile(file), "{\"kind\":\"after\"}\n");
            events.Append(R"({"kind":"later"})");
            EXPECT_EQ(ReadFile(file), "{\"kind\":\"after\"}\n{\"kind\":\"later\"}\n");
            EXPECT_EQ(log.Errors().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace qvr::test
