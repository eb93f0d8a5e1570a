// The debug log: thread-safe, with sinks (stderr, the trace, test captures).
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Function.hpp"

namespace qvr {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    using Sink = Function<void(LogLevel, std::string_view)>;

    static void Info(std::string_view text) { Write(LogLevel::Info, text); }
    static void Warning(std::string_view text) { Write(LogLevel::Warning, text); }
    static void Error(std::string_view text) { Write(LogLevel::Error, text); }
    static void Write(LogLevel level, std::string_view text);

    // Returns an id for RemoveSink. Sinks are called under the log's lock, one line at a time.
    static int AddSink(Sink sink);
    static void RemoveSink(int id);
    // Echo to stderr (on by default; tests and the headless runner switch it off).
    static void SetEcho(bool echo);
    // Echo only the lines at `lowest` and above (Info, every line, by default): the desktop game keeps
    // its terminal to warnings and errors and its log file takes the rest.
    static void SetEchoLevel(LogLevel lowest);
    static const char* LevelName(LogLevel level);
    // Calls `fn`; an exception it throws goes no further and is the error line "<what> failed: <message>"
    // ("<what> failed with an unknown error" for one that is no std::exception).
    static void Contained(std::string_view what, FunctionRef<void()> fn);
    // `text` made safe for a terminal: control characters (line breaks and escape sequences included,
    // and the C1 controls in UTF-8 or as raw bytes) become visible escapes such as "\n" and "\x1b", so
    // text from a file can neither drive the terminal nor forge a line of its own; bytes that are not
    // UTF-8 (read as Utf8.hpp reads them) show as "\xNN" each. The echo and every front-end's message on
    // stderr go through it.
    static std::string Printable(std::string_view text);
};

}  // namespace qvr
