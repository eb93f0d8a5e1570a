#include "platform/KeyValueStore.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/Log.hpp"
#include "platform/Text.hpp"
#include "platform/Trace.hpp"

namespace qvr {

int32_t KeyValueStore::GetInt(const std::string& key, int32_t defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void KeyValueStore::SetInt(const std::string& key, int32_t value) {
    values_[key] = value;
    if (auto* trace = Trace::Active()) trace->Record("store_write", JsonObject().Str("key", key).Int("value", value));
    Persist();
}

namespace {
constexpr const char* kHeader = "QVR-STORE 1";
constexpr size_t kMaxFileBytes = 1 << 20;  // a store holds a handful of keys; anything larger is not ours

uint32_t Fnv1a(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}
}  // namespace

std::string FileKeyValueStore::Serialize(const std::map<std::string, int32_t>& values) {
    std::string body;
    for (auto& [k, v] : values) body += k + "=" + std::to_string(v) + "\n";
    return std::string(kHeader) + "\n" + body + "end " + std::to_string(values.size()) + " " +
           std::to_string(Fnv1a(body)) + "\n";
}

bool FileKeyValueStore::Parse(const std::string& text, std::map<std::string, int32_t>& out, std::string& reason) {
    LineReader in(text);
    std::string line;
    if (!in.Next(line) || line != kHeader) {
        reason = "missing header";
        return false;
    }
    std::map<std::string, int32_t> values;
    std::string body;
    while (in.Next(line)) {
        if (line.rfind("end ", 0) == 0) {
            unsigned long count = 0, sum = 0;
            char extra = 0;
            if (std::sscanf(line.c_str(), "end %lu %lu%c", &count, &sum, &extra) != 2) {
                reason = "bad footer";
                return false;
            }
            if (count != values.size() || sum != Fnv1a(body)) {
                reason = "checksum mismatch";
                return false;
            }
            if (in.Next(line) && !line.empty()) {
                reason = "data after footer";
                return false;
            }
            out = std::move(values);
            return true;
        }
        auto eq = line.find('=');
        if (eq == std::string::npos) {
            reason = "bad line";
            return false;
        }
        std::string key = line.substr(0, eq), num = line.substr(eq + 1);
        errno = 0;
        char* end = nullptr;
        long long v = std::strtoll(num.c_str(), &end, 10);
        if (!ValidKey(key) || num.empty() || *end != '\0' || errno != 0 || v < INT32_MIN || v > INT32_MAX) {
            reason = "bad entry";
            return false;
        }
        values[key] = static_cast<int32_t>(v);
        body += line + "\n";
    }
    reason = "truncated (no footer)";
    return false;
}

FileKeyValueStore::FileKeyValueStore(std::string path) : path_(std::move(path)) { Load(); }

FileKeyValueStore::~FileKeyValueStore() {
    if (lastWriteFailed_) Persist();
}

void FileKeyValueStore::Load() {
    if (!FileExists(path_)) return;  // first start: nothing stored yet
    std::string text;
    bool read = ReadFileText(path_, text, kMaxFileBytes);
    std::string reason = read ? "file too large" : "cannot be read";
    if (read && text.size() <= kMaxFileBytes && Parse(text, values_, reason)) return;
    values_.clear();
    setAsideBeforeWrite_ = true;
    Log::Error("Store file " + path_ + " is unreadable (" + reason +
               "); using defaults. It will be kept as " + path_ + ".bad before the next save.");
}

void FileKeyValueStore::Persist() {
    if (setAsideBeforeWrite_) {
        // Never over an earlier bad copy: "<path>.bad", then "<path>.bad.1", ...
        std::string bad = path_ + ".bad";
        for (int i = 1; i < 100 && FileExists(bad); ++i) bad = path_ + ".bad." + std::to_string(i);
        if (std::rename(path_.c_str(), bad.c_str()) == 0 || errno == ENOENT) setAsideBeforeWrite_ = false;
    }
    std::string tmp = path_ + ".tmp";
    std::string text = Serialize(values_);
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
    if (f) ok = (std::fclose(f) == 0) && ok;
    ok = ok && !setAsideBeforeWrite_ && std::rename(tmp.c_str(), path_.c_str()) == 0;
    if (!ok) {
        std::remove(tmp.c_str());
        // The values stay in memory and go out with the next successful write.
        if (!lastWriteFailed_)
            Log::Error("Could not save the store to " + path_ + " (" + std::strerror(errno) +
                       "); values are kept in memory and saved with the next write.");
    }
    lastWriteFailed_ = !ok;
}

}  // namespace qvr
