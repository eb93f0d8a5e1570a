// The store file reader: any bytes parse or are refused with a reason, and whatever parses writes back
// to a text that parses to the same values.
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "FuzzCheck.hpp"
#include "engine/storage/FileKeyValueStore.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using qvr::FileKeyValueStore;
    std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, int32_t> values{{"untouched", 7}};
    std::string reason;
    if (!FileKeyValueStore::Parse(text, values, reason)) {
        QVR_FUZZ_CHECK(!reason.empty());
        QVR_FUZZ_CHECK(values.size() == 1 && values.at("untouched") == 7);  // a refusal changes nothing
        return 0;
    }
    std::string again = FileKeyValueStore::Serialize(values);
    std::map<std::string, int32_t> back;
    QVR_FUZZ_CHECK(FileKeyValueStore::Parse(again, back, reason));
    QVR_FUZZ_CHECK(back == values);
    return 0;
}
