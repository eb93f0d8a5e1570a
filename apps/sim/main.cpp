// qvr-sim: runs the game headless and prints a one-line JSON summary.
// Exit codes: 0 finished run, 2 bad arguments, 1 internal failure.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "SimRunner.hpp"

int main(int argc, char** argv) {
    using namespace qvr::sim;
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        std::string error;
        auto options = ParseSimOptions(args, error);
        if (!options) {
            std::fprintf(stderr, "qvr-sim: %s\n", error.c_str());
            return 2;
        }
        if (options->help) {
            std::fputs(SimUsage().c_str(), stdout);
            return 0;
        }
        Script script;
        if (!options->scriptPath.empty()) {
            auto loaded = Script::Load(options->scriptPath, error);
            if (!loaded) {
                std::fprintf(stderr, "qvr-sim: %s\n", error.c_str());
                return 2;
            }
            script = std::move(*loaded);
        }
        SimRunner runner(*options, std::move(script));
        if (!runner.Init(error)) {
            std::fprintf(stderr, "qvr-sim: %s\n", error.c_str());
            return 1;
        }
        SimResult result = runner.Run();
        std::printf("%s\n", SimRunner::SummaryJson(result).c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qvr-sim: internal failure: %s\n", e.what());
        return 1;
    }
}
