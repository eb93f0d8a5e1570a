// The desktop game's debug log, kept in its data folder so that the terminal shows only what needs the
// player: every line of the log, with the time of day, in "qvr.log".
//
// A start begins the file afresh and keeps the previous run's as "qvr.log.1"; a file that reaches the cap
// is moved there in turn, so the log never holds more than twice the cap. Each running copy writes a file
// of its own, holding an exclusive lock on it: a second copy started beside the first takes "qvr-2.log"
// (and its ".1"), so lines of two copies never mix and no copy moves another's file aside. The name always
// names a locked file while its copy runs: a new file is swapped into place before the old one is moved.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/core/Log.hpp"

namespace qvr::desktop {

class LogFile {
public:
    // Some 35 minutes of the game's debug lines at its busiest (a bot playing writes about 300 KB in ten),
    // and as much again in the previous file: enough for the run a bug report is about, small enough to
    // attach to one.
    static constexpr size_t kCapBytes = size_t{1} << 20;
    // Running copies that each get a file ("qvr.log", "qvr-2.log", ...); a further one runs without.
    static constexpr int kMaxCopies = 8;
    // A longer line is cut: one line never takes the cap.
    static constexpr size_t kMaxLineBytes = 8192;

    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Takes the first log name in `folder` that no other running copy writes, moves its previous content
    // aside and adds itself as a sink of the log. Each file it begins opens with `header` and the date.
    // False with the file and the cause in `error` (a folder or a FIFO under the name, a folder that cannot
    // be written): the game then runs without a log file.
    bool Open(const std::string& folder, const std::string& header, std::string& error,
              size_t capBytes = kCapBytes);
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // "qvr.log" for the first copy, "qvr-2.log" for the second, ...
    static std::string NameFor(int copy);

private:
    enum class Claim { Claimed, Taken, Failed };
    Claim ClaimName(const std::string& path, std::string& error);
    // Swaps a fresh file under the name and moves the current one to "<name>.1", which the new file's
    // header names after `keptIs`. False with `error`; the current file then stays as it was.
    bool BeginNewFile(const char* keptIs, std::string& error);
    void WriteHeader(std::string_view note);            // `header_`, the date and time, `note`
    void Write(LogLevel level, std::string_view text);  // the sink, under the log's lock
    void Append(std::string_view line);
    void SayOnce(const std::string& what);

    int fd_ = -1;
    int sink_ = 0;
    size_t cap_ = kCapBytes;
    size_t size_ = 0;  // bytes in the current file
    std::string path_, header_;
    std::string line_;  // kept between lines, so a line needs no new buffer
    bool said_ = false;
};

}  // namespace qvr::desktop
