// The remote settings reader: any text gives values, ignored keys or an error, never an exception.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.hpp"
#include "platform/services/RemoteConfigText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > qvr::kMaxRemoteConfigBytes) return 0;  // refused before parsing
    std::string text(reinterpret_cast<const char*>(data), size);
    qvr::RemoteConfigSettings s;
    try {
        s = qvr::ParseRemoteConfig(text);
    } catch (...) {
        QVR_FUZZ_CHECK(!"Parse threw");
    }
    if (!s.error.empty()) QVR_FUZZ_CHECK(s.values.empty() && s.ignored.empty());
    for (auto& [key, why] : s.ignored) {
        QVR_FUZZ_CHECK(!why.empty());
        QVR_FUZZ_CHECK(s.values.count(key) == 0);
    }
    return 0;
}
