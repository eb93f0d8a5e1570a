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

protected:
    virtual void Persist() {}
    // What a save writes over `stored` (the values another copy may have written since this one read
    // them): only the keys this copy set, a kept-highest key never lowered.
    ValueMap MergeOnto(ValueMap stored) const;
    // After a save of `merged`: this copy sees what is stored, and nothing of its own is pending.
    void Saved(ValueMap merged);
    bool Pending() const { return !changed_.empty(); }
    const std::set<std::string>& Changed() const { return changed_; }

    ValueMap values_;

private:
    std::set<std::string> changed_;
    std::set<std::string> highest_;
};

// For tests and the headless runner's default: nothing leaves memory.
class MemoryKeyValueStore : public KeyValueStore {};

}  // namespace qvr
