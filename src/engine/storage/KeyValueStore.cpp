/*
 * Keeps this copy's values in memory and remembers which keys were set since the last save. SetInt
 * numbers each write before it calls Persist; MergeOnto lays the changed keys over the stored
 * values. Saved then adopts that result and forgets the changes it covers.
 */
#include "engine/storage/KeyValueStore.hpp"

#include <algorithm>

#include "engine/core/Trace.hpp"

namespace qvr {

int32_t KeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::SetInt(const std::string& key, int32_t value) {
    values_[key] = value;
    auto [it, fresh] = changed_.try_emplace(key, Change{0, value});
    it->second.at = ++setCount_;
    // Set to 9 and then 4 between saves, a key holds 4 but peaks at 9, and MergeOnto uses the peak
    // for a kept-highest key.
    it->second.peak = fresh ? value : std::max(it->second.peak, value);
    if (auto* trace = Trace::Active())
        trace->Record("store_write", JsonObject().Str("key", key).Int("value", value));
    Persist();
}

KeyValueStore::ValueMap KeyValueStore::Changes::MergeOnto(ValueMap stored) const {
    for (const auto& [key, change] : changed) {
        const bool keepHighest = highest.count(key) != 0;
        const int32_t mine = keepHighest ? change.peak : values.at(key);
        auto it = stored.find(key);
        if (it != stored.end() && keepHighest)
            it->second = std::max(it->second, mine);
        else
            stored[key] = mine;
    }
    return stored;
}

KeyValueStore::ValueMap KeyValueStore::MergeOnto(ValueMap stored) const {
    return Changes{values_, changed_, highest_, setCount_}.MergeOnto(std::move(stored));
}

void KeyValueStore::Saved(ValueMap merged, uint64_t upTo) {
    for (auto it = changed_.begin(); it != changed_.end();) {
        // SetInt may have run since the snapshot, so a later number keeps its key pending.
        if (it->second.at > upTo) {
            merged[it->first] = values_.at(it->first);  // set after the save was taken: still this copy's
            ++it;
        } else {
            it = changed_.erase(it);
        }
    }
    values_ = std::move(merged);
}

}  // namespace qvr
