/*
 * Writes messages to stderr while echo is on and to every registered sink, all under one mutex.
 */
#include "platform/Log.hpp"

#include <cstdio>
#include <mutex>
#include <vector>

namespace qvr {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool echo = true;
};
LogState& State() {
    // Built on first use, so logging from another file's static initialiser works.
    static LogState state;
    return state;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    if (s.echo) {
        // The view need not end in a null, so its length is passed.
        std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : level == LogLevel::Warning ? "warning: " : "",
                     static_cast<int>(text.size()), text.data());
    }
    // The mutex is held here and is not recursive, so a sink must not log, add or remove sinks.
    for (auto& [id, sink] : s.sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids are not reused, so a stale one removes nothing.
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetEcho(bool echo) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "info";
}

}  // namespace qvr
