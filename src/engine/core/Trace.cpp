/*
 * Formats trace records as single JSON lines and either streams them to a file or keeps them in
 * memory. Record builds its line before taking the mutex, which guards the file, the stored lines
 * and the error code. Close ends recording for good.
 */
#include "engine/core/Trace.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/Log.hpp"
#include "engine/text/Text.hpp"

namespace qvr {

void JsonObject::KeyPart(std::string_view key) {
    // body_ starts as "{", so a size above 1 means an earlier field needs a comma after it.
    if (body_.size() > 1) body_.push_back(',');
    AppendJsonString(body_, key);
    body_.push_back(':');
}
JsonObject& JsonObject::Str(std::string_view key, std::string_view value) {
    KeyPart(key);
    AppendJsonString(body_, value);
    return *this;
}
JsonObject& JsonObject::Int(std::string_view key, int64_t value) {
    KeyPart(key);
    body_ += std::to_string(value);
    return *this;
}
JsonObject& JsonObject::Num(std::string_view key, double value) {
    KeyPart(key);
    // JSON has no NaN or infinity, so those become null.
    body_ += std::isfinite(value) ? FormatDouble(value) : "null";
    return *this;
}
JsonObject& JsonObject::Bool(std::string_view key, bool value) {
    KeyPart(key);
    body_ += value ? "true" : "false";
    return *this;
}
JsonObject& JsonObject::Raw(std::string_view key, std::string_view json) {
    KeyPart(key);
    body_ += json;
    return *this;
}

namespace {
std::atomic<Trace*> g_active{nullptr};
}

Trace::Trace(const std::string& path) {
    if (!path.empty()) {
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) Failed(errno);
    }
}
Trace::~Trace() {
    if (Active() == this) SetActive(nullptr);
    Close();
}

void Trace::Failed(int error) {
    // The first error is kept; later ones don't overwrite it.
    if (!failed_) error_ = error;
    failed_ = true;
}

std::string Trace::Error() const {
    std::lock_guard lock(mutex_);
    return error_ ? std::strerror(error_) : std::string();
}

void Trace::Record(std::string_view kind, const JsonObject& fields) {
    std::string line = "{\"frame\":" + std::to_string(Frame()) + ",\"kind\":";
    AppendJsonString(line, kind);
    std::string rest = fields.Close();
    // Without fields, rest is "{}". Otherwise copying from index 1 skips the opening brace and
    // brings the closing one: {"a":1} appends "a":1}.
    if (rest.size() > 2) {
        line.push_back(',');
        line.append(rest, 1, std::string::npos);
    } else {
        line.push_back('}');
    }
    std::lock_guard lock(mutex_);
    if (closed_) return;
    if (file_) {
        line.push_back('\n');
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size()) Failed(errno);
    } else if (!failed_) {
        lines_.push_back(std::move(line));
    }
}

std::vector<std::string> Trace::Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
}

bool Trace::Flush() {
    std::lock_guard lock(mutex_);
    if (file_ && std::fflush(file_) != 0) Failed(errno);
    return !failed_;
}

bool Trace::Close() {
    std::lock_guard lock(mutex_);
    if (file_ && std::fclose(file_) != 0) Failed(errno);
    // fclose ends the stream even when it fails, so the pointer is dropped either way and a second
    // Close skips it.
    file_ = nullptr;
    closed_ = true;
    return !failed_;
}

Trace* Trace::Active() { return g_active.load(); }
void Trace::SetActive(Trace* trace) { g_active.store(trace); }

}  // namespace qvr
