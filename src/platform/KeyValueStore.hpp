// The persistent key-value store: 32-bit integers by key, with a default when a key is absent.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace qvr {

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    int32_t GetInt(const std::string& key, int32_t defaultValue = 0) const;
    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    // Records the write in the trace and persists it (back-ends decide how and when).
    void SetInt(const std::string& key, int32_t value);
    const std::map<std::string, int32_t>& Values() const { return values_; }

protected:
    virtual void Persist() {}
    std::map<std::string, int32_t> values_;
};

// For tests and the headless runner's default: nothing leaves memory.
class MemoryKeyValueStore : public KeyValueStore {};

// A file of "key=value" lines framed by a header and a checksummed footer, written atomically
// (temporary file, then rename). A missing file is an empty store; an unreadable one reads as
// defaults with one log line and is set aside as "<path>.bad" before anything overwrites it.
class FileKeyValueStore : public KeyValueStore {
public:
    explicit FileKeyValueStore(std::string path);
    // A write that failed is tried once more, so values kept in memory are not lost at exit.
    ~FileKeyValueStore() override;
    const std::string& Path() const { return path_; }
    bool LastWriteFailed() const { return lastWriteFailed_; }

    // The file's text for a set of values, and the parse back (false when the text is not a valid store).
    static std::string Serialize(const std::map<std::string, int32_t>& values);
    static bool Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& reason);

protected:
    void Persist() override;

private:
    void Load();
    std::string path_;
    bool setAsideBeforeWrite_ = false;
    bool lastWriteFailed_ = false;
};

}  // namespace qvr
