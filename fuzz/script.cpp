// qvr-sim's script reader: any text is a script or an error naming a line; a script's events give input.
#include "Script.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qvr::sim::Script;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto script = Script::Parse(text, error);
    if (!script) {
        QVR_FUZZ_CHECK(error.rfind("script line ", 0) == 0);
        return 0;
    }
    for (const auto& e : script->Events()) {
        QVR_FUZZ_CHECK(e.frame >= 1);
        qvr::InputFrame in = script->InputFor(e.frame);
        if (in.clickWidget) QVR_FUZZ_CHECK(!in.clickWidget->empty());
    }
    return 0;
}
