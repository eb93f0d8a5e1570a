// qvr-sim: runs the game headless and prints a one-line JSON summary.
// Exit codes: 0 finished run, 2 bad arguments (a file named in them that cannot be read or opened
// included), 1 an output that could not be written (a full disk) or an internal failure.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "SimRunner.hpp"
#include "engine/core/Log.hpp"

namespace {
int Refuse(const std::string& error, int code) {
    std::fprintf(stderr, "qvr-sim: %s\n", qvr::Log::Printable(error).c_str());
    return code;
}
}  // namespace

int main(int argc, char** argv) {
    using namespace qvr::sim;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        std::string error;
        auto options = ParseSimOptions(args, error);
        if (!options) return Refuse(error, 2);
        if (options->help) {
            std::fputs(SimUsage().c_str(), stdout);
            return 0;
        }
        Script script;
        if (!options->scriptPath.empty()) {
            auto loaded = Script::Load(options->scriptPath, error);
            if (!loaded) return Refuse(error, 2);
            script = std::move(*loaded);
        }
        SimRunner runner(*options, std::move(script));
        if (!runner.Init(error)) return Refuse(error, 2);
        runner.Run();
        bool written = false;
        const SimResult result = runner.Finish(written);
        const bool printed =
            std::printf("%s\n", SimRunner::SummaryJson(result).c_str()) > 0 && std::fflush(stdout) == 0;
        if (!printed) return Refuse("cannot write the summary to the standard output", 1);
        return written ? 0 : 1;
    } catch (const std::exception& e) {
        return Refuse(std::string("internal failure: ") + e.what(), 1);
    }
}
