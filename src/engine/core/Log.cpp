/*
 * Log lines pass through Write, which holds one mutex while it echoes to stderr and calls the
 * sinks. The echo is escaped by Printable, while sinks get the text as it came. The mutex is not
 * recursive, so a sink must not log, or add or remove sinks.
 */
#include "engine/core/Log.hpp"

#include <cstdio>
#include <exception>
#include <mutex>
#include <vector>

#include "engine/text/NumberText.hpp"
#include "engine/text/Utf8.hpp"

namespace qvr {
namespace {
struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, Log::Sink>> sinks;
    int nextId = 1;
    bool echo = true;
    LogLevel echoFrom = LogLevel::Info;
};
// Built on first use, so code that runs during static initialisation can log too.
LogState& State() {
    static LogState state;
    return state;
}
}  // namespace

void Log::Write(LogLevel level, std::string_view text) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // The switch and the threshold hold back the echo alone; sinks get lines of every level.
    if (s.echo && level >= s.echoFrom) {
        std::string line = level == LogLevel::Error     ? "error: "
                           : level == LogLevel::Warning ? "warning: "
                                                        : "";
        line += Printable(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
    for (auto& [id, sink] : s.sinks) sink(level, text);
}

int Log::AddSink(Sink sink) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    // Ids only count up, so a stale one can't remove a later sink.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void Log::RemoveSink(int id) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](auto& p) { return p.first == id; });
}

void Log::SetEcho(bool echo) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

void Log::SetEchoLevel(LogLevel lowest) {
    auto& s = State();
    std::lock_guard lock(s.mutex);
    s.echoFrom = lowest;
}

std::string Log::Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char ch = DecodeUtf8(text, i);
        const char32_t cp = ch.codePoint;
        // The C0 controls, DEL and the C1 controls (U+0080..U+009F) would drive the terminal.
        const bool control = cp < 0x20 || (cp >= 0x7F && cp < 0xA0);
        if (ch.wellFormed && !control) {
            out.append(text.substr(i, ch.length));
        } else if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (ch.wellFormed && cp >= 0x80) {
            out += "\\u";
            AppendHex(out, cp, 4);
        } else {
            for (size_t k = 0; k < ch.length; ++k) {  // a C0 control, DEL, or each byte of an ill-formed part
                out += "\\x";
                // The cast keeps a byte such as 0xFF from turning negative, and so into a huge
                // number, where char is signed.
                AppendHex(out, static_cast<unsigned char>(text[i + k]), 2);
            }
        }
        i += ch.length;
    }
    return out;
}

// The log's lock is not held while fn runs, so fn may log lines of its own.
void Log::Contained(std::string_view what, FunctionRef<void()> fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Error(std::string(what) + " failed: " + e.what());
    } catch (...) {
        Error(std::string(what) + " failed with an unknown error");
    }
}

const char* Log::LevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "info";
}

}  // namespace qvr
