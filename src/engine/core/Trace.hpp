// The run's trace: one JSON object per line, recording every outside call and every log line.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace qvr {

// Builds one JSON object field by field, in the order written.
class JsonObject {
public:
    JsonObject& Str(std::string_view key, std::string_view value);
    JsonObject& Int(std::string_view key, int64_t value);
    JsonObject& Num(std::string_view key, double value);
    JsonObject& Bool(std::string_view key, bool value);
    JsonObject& Raw(std::string_view key, std::string_view json);  // an already-formatted JSON value
    std::string Close() const { return body_ + "}"; }
    bool Empty() const { return body_.size() <= 1; }

private:
    void KeyPart(std::string_view key);
    std::string body_ = "{";
};

class Trace {
public:
    // With a path, lines stream to that file; without one they are kept in memory. Thread-safe.
    explicit Trace(const std::string& path = {});
    ~Trace();

    void SetFrame(int64_t frame) { frame_.store(frame, std::memory_order_relaxed); }
    int64_t Frame() const { return frame_.load(std::memory_order_relaxed); }

    // Records {"frame":F,"kind":K, ...fields}. `fields` is a JsonObject whose fields are appended.
    void Record(std::string_view kind, const JsonObject& fields = {});
    std::vector<std::string> Lines() const;  // in-memory traces only
    // False once a line could not be written to the file (a full disk); `Error` then says why.
    bool Ok() const { return !failed_.load(std::memory_order_relaxed); }
    std::string Error() const;
    bool Flush();
    // Writes out what is buffered and closes the file; what is recorded afterwards is dropped. False when
    // any line, or the close, failed.
    bool Close();

    // The trace that services and the log write to, if the front-end installed one.
    static Trace* Active();
    static void SetActive(Trace* trace);

private:
    void Failed(int error);  // under the lock

    std::FILE* file_ = nullptr;
    bool closed_ = false;
    std::atomic<bool> failed_{false};
    int error_ = 0;
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::atomic<int64_t> frame_{0};
};

}  // namespace qvr
