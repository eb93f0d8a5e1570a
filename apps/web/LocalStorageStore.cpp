#include "LocalStorageStore.hpp"

#include <emscripten.h>

#include <cstdint>
#include <memory>

#include "engine/core/Log.hpp"
#include "engine/text/NumberText.hpp"

namespace qvr::web {
namespace {

// Every item under the prefix as "key=value\n" lines, in memory the caller frees; null when the page may
// not use localStorage at all (reading window.localStorage itself throws then).
// clang-format off
EM_JS(char*, qvr_storage_read_all, (const char* prefixPtr), {
    var prefix = UTF8ToString(prefixPtr);
    var text = "";
    try {
        var storage = window.localStorage;
        for (var i = 0; i < storage.length; i++) {
            var key = storage.key(i);
            if (key && key.indexOf(prefix) == 0) {
                var value = storage.getItem(key);
                // Only characters a valid line can hold survive; the rest cannot break the line format.
                text += key.substring(prefix.length).replace(/[^A-Za-z0-9_]/g, "?") + "=" +
                        String(value).replace(/[^-+0-9]/g, "?") + "\n";
            }
        }
    } catch (e) {
        return 0;
    }
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    if (out) stringToUTF8(text, out, size);
    return out;
});
// clang-format on

// 0 saved; 1 storage blocked or full (the message goes to `reason`, a 256-byte buffer).
// clang-format off
EM_JS(int, qvr_storage_write, (const char* keyPtr, int value, char* reason), {
    try {
        window.localStorage.setItem(UTF8ToString(keyPtr), String(value));
        return 0;
    } catch (e) {
        stringToUTF8(String(e && e.name ? e.name + ": " + e.message : e), reason, 256);
        return 1;
    }
});
// clang-format on

bool ValidKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

std::map<std::string, int32_t> LocalStorageStore::ParseItems(const std::string& text, std::string& rejected) {
    std::map<std::string, int32_t> values;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        size_t eq = line.find('=');
        std::string key = line.substr(0, eq);
        bool ok = eq != std::string::npos && ValidKey(key);
        long long v = 0;
        if (ok) {
            const std::string num = line.substr(eq + 1);
            const std::string_view seen = UpToNul(num);
            const NumberRead<long long> read = ReadInt(seen);
            v = read.value;
            ok = !num.empty() && read.used == seen.size() && !read.outOfRange && v >= INT32_MIN &&
                 v <= INT32_MAX;
        }
        if (ok) {
            values[key] = static_cast<int32_t>(v);
        } else {
            if (!rejected.empty()) rejected += ", ";
            rejected += key.empty() ? std::string("(no key)") : key;
        }
    }
    return values;
}

LocalStorageStore::LocalStorageStore() {
    std::unique_ptr<char, decltype(&std::free)> text(qvr_storage_read_all(kPrefix), &std::free);
    if (!text) {
        Log::Warning(
            "This page may not use localStorage (private mode or cookies off): the best score lasts "
            "only until the page closes.");
        return;
    }
    available_ = true;
    std::string rejected;
    values_ = ParseItems(text.get(), rejected);
    if (!rejected.empty())
        Log::Warning("localStorage items under \"" + std::string(kPrefix) +
                     "\" that are not whole numbers, read as absent: " + rejected);
}

void LocalStorageStore::Persist() {
    // Another tab of the game may have saved since this one read the items: write only what this tab
    // changed, on top of what is stored now, and never lower a kept-highest value.
    ValueMap stored = values_;
    std::unique_ptr<char, decltype(&std::free)> text(qvr_storage_read_all(kPrefix), &std::free);
    if (text) {
        std::string rejected;
        for (auto& [key, value] : ParseItems(text.get(), rejected)) stored[key] = value;
    }
    ValueMap merged = MergeOnto(std::move(stored));
    bool ok = true;
    char reason[256] = {};
    for (const auto& [key, setAt] : Changed()) {
        std::string item = kPrefix + key;
        if (qvr_storage_write(item.c_str(), merged.at(key), reason) != 0) {
            ok = false;
            break;
        }
    }
    // One line per failing stretch: the values stay in memory and go out with the next write that works.
    if (!ok && !lastWriteFailed_)
        Log::Warning(std::string("Could not save to localStorage (") + reason +
                     "); the values are kept for this session and saved with the next write.");
    lastWriteFailed_ = !ok;
    if (ok) Saved(std::move(merged));
}

}  // namespace qvr::web
