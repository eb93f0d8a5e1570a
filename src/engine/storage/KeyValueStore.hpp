// The persistent key-value store: 32-bit integers by key, with a default when a key is absent.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qvr {

class KeyValueStore {
public:
    using ValueMap = std::map<std::string, int32_t>;

    virtual ~KeyValueStore() = default;
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Records the write in the trace and persists it (back-ends decide how and when).
    void SetInt(const std::string& key, int32_t value);
    const ValueMap& Values() const { return values_; }
    // A best score: when this copy's value meets what another running copy stored, the larger one stays.
    void KeepHighest(std::string key) { highest_.insert(std::move(key)); }

    // A key set since the last save: at which SetInt call, and the highest value it was given meanwhile
    // (a save that is replaced before it is written must not lose a best).
    struct Change {
        uint64_t at = 0;
        int32_t peak = 0;
    };
    using ChangedKeys = std::map<std::string, Change>;

    // What this copy has to save, taken at one moment, so a save can be written away from the main thread.
    struct Changes {
        ValueMap values;                // all of this copy's values
        ChangedKeys changed;            // the keys it set
        std::set<std::string> highest;  // its kept-highest keys
        uint64_t setCount = 0;          // SetInt calls so far

        // What a save writes over `stored` (the values another copy may have written since this one read
        // them): only the keys this copy set, a kept-highest key never lowered.
        ValueMap MergeOnto(ValueMap stored) const;
    };

protected:
    virtual void Persist() {}
    Changes Snapshot() const { return {values_, changed_, highest_, setCount_}; }
    ValueMap MergeOnto(ValueMap stored) const;
    // After a save of `merged`, made from the changes up to SetInt call `upTo`: this copy sees what is
    // stored, and only what it set since stays pending.
    void Saved(ValueMap merged, uint64_t upTo);
    void Saved(ValueMap merged) { Saved(std::move(merged), setCount_); }
    bool Pending() const { return !changed_.empty(); }
    const ChangedKeys& Changed() const { return changed_; }

    ValueMap values_;

private:
    ChangedKeys changed_;
    std::set<std::string> highest_;
    uint64_t setCount_ = 0;
};

// For tests and the headless runner's default: nothing leaves memory.
class MemoryKeyValueStore : public KeyValueStore {};

}  // namespace qvr
