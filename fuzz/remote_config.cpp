// The remote settings reader and the reader of a URL's kept copy: any text gives values, ignored keys or an
// error (or no copy), never an exception, and the same settings as the former reader (nlohmann_json); a
// copy read back is settings and survives being written again.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "../tests/support/ReferenceRemoteConfig.hpp"
#include "FuzzCheck.hpp"
#include "platform/services/RemoteConfigHttp.hpp"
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
    const qvr::RemoteConfigSettings want = qvr::test::ReferenceRemoteConfig(text);
    QVR_FUZZ_CHECK(s.values == want.values && s.ignored == want.ignored);
    QVR_FUZZ_CHECK(want.error == "invalid" ? s.error.rfind("is not valid JSON (", 0) == 0
                                           : s.error == want.error);
    for (auto& [key, why] : s.ignored) {
        QVR_FUZZ_CHECK(!why.empty());
        QVR_FUZZ_CHECK(s.values.count(key) == 0);
    }
    std::optional<qvr::RemoteConfigCopy> copy;
    try {
        copy = qvr::RemoteConfigCopy::Decode(text);
    } catch (...) {
        QVR_FUZZ_CHECK(!"Decode threw");
    }
    if (copy) {
        QVR_FUZZ_CHECK(qvr::ParseRemoteConfig(copy->body).error.empty());
        auto again = qvr::RemoteConfigCopy::Decode(copy->Encode());
        QVR_FUZZ_CHECK(again && again->body == copy->body && again->url == copy->url &&
                       again->etag == copy->etag);
    }
    return 0;
}
