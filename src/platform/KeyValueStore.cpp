/*
 * Keeps values in memory along with the keys set since the last save, so a save can merge just
 * those over what is stored.
 */
#include "platform/KeyValueStore.hpp"

#include <algorithm>

#include "platform/Trace.hpp"

namespace qvr {

int32_t KeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::SetInt(const std::string& key, int32_t value) {
    values_[key] = value;
    // Marked before Persist, since MergeOnto writes only marked keys.
    changed_.insert(key);
    if (auto* trace = Trace::Active())
        trace->Record("store_write", JsonObject().Str("key", key).Int("value", value));
    Persist();
}

KeyValueStore::ValueMap KeyValueStore::MergeOnto(ValueMap stored) const {
    for (const std::string& key : changed_) {
        const int32_t mine = values_.at(key);
        // For a kept-highest key, 120 stored against our 90 stays 120; for any other key 90
        // replaces it.
        auto it = stored.find(key);
        if (it != stored.end() && highest_.count(key))
            it->second = std::max(it->second, mine);
        else
            stored[key] = mine;
    }
    return stored;
}

void KeyValueStore::Saved(ValueMap merged) {
    values_ = std::move(merged);
    changed_.clear();
}

}  // namespace qvr
