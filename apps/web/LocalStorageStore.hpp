// The key-value store in the page's localStorage, one item per key ("qvr:high_score" = "42"). Everything
// is read at start; each write reads the items again and saves only the keys this tab changed, so a second
// tab's values survive and a kept-highest one is never lowered. A browser that blocks storage (private
// mode, cookies off) or has it full costs one log line and keeps the values in memory for the session; an
// item that is not a valid integer reads as absent.
#pragma once

#include <map>
#include <string>

#include "engine/storage/KeyValueStore.hpp"

namespace qvr::web {

class LocalStorageStore : public KeyValueStore {
public:
    static constexpr const char* kPrefix = "qvr:";

    LocalStorageStore();

    bool Available() const { return available_; }
    bool LastWriteFailed() const { return lastWriteFailed_; }

    // The text the page hands over ("key=value" lines, keys without the prefix) -> values. Lines that are
    // not a valid key and a 32-bit integer are skipped and named in `rejected`.
    static std::map<std::string, int32_t> ParseItems(const std::string& text, std::string& rejected);

protected:
    void Persist() override;

private:
    bool available_ = false;
    bool lastWriteFailed_ = false;
};

}  // namespace qvr::web
