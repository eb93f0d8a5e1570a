// The replay reader: any text is a recording or an error naming a line; a recording's frames have
// finite, non-negative times and give input.
#include "Recording.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qvr::Recording;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    auto rec = Recording::Parse(text, error);
    if (!rec) {
        QVR_FUZZ_CHECK(error.rfind("recording line ", 0) == 0);
        return 0;
    }
    for (size_t i = 0; i < rec->frames.size(); ++i) {
        const auto& f = rec->frames[i];
        QVR_FUZZ_CHECK(std::isfinite(f.dt) && f.dt >= 0);
        qvr::InputFrame in = rec->Input(i);
        QVR_FUZZ_CHECK(in.pointerDown == f.pointerDown);
        if (in.pointerDown) QVR_FUZZ_CHECK(std::isfinite(in.pointer.x) && std::isfinite(in.pointer.y));
    }
    QVR_FUZZ_CHECK(!rec->Input(rec->frames.size()).pointerDown);  // past the end: no input
    return 0;
}
