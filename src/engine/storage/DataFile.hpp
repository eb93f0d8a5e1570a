// One file the game keeps between runs (the store, the leaderboard, event files), read and written so that
// nothing stored is lost and nothing hangs: only regular files are read, without blocking on a FIFO or a
// device; a replacement goes through a fresh exclusive temporary file beside it (never through a planted
// link), keeps the old file's mode and is flushed to the disk before and after the rename; two running
// copies take turns through an advisory lock of the folder. POSIX only: the browser keeps no files.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qvr {

// How a read went. Only `Missing` means "nothing stored yet"; every other failure leaves the file alone.
struct FileRead {
    enum class Outcome { Read, Missing, TooLarge, NotRegular, Failed };
    Outcome outcome = Outcome::Read;
    int error = 0;  // errno, for Failed

    bool Ok() const { return outcome == Outcome::Read; }
    // What went wrong, for a log line: "Permission denied", "not a regular file", ...
    std::string Reason() const;
};

class DataFile {
public:
    explicit DataFile(std::string path) : path_(std::move(path)) {}
    const std::string& Path() const { return path_; }

    // The whole file into `out`, refused as TooLarge beyond `maxBytes`.
    FileRead Read(std::string& out, size_t maxBytes) const;
    // Replaces the content whole and atomically. False with the cause in `error`; the old file is then
    // as it was and no temporary is left behind.
    bool Replace(std::string_view text, std::string& error) const;
    // Moves the file aside as "<path>.bad", else "<path>.bad.1", ..., never over an earlier copy. The
    // new name, or empty with the cause in `error`.
    std::string SetAside(std::string& error) const;
    // Removes the temporaries that an interrupted save left beside the file. Only under a Lock: a copy
    // that is saving holds it, so every temporary found then is stale.
    void RemoveStaleTemporaries() const;
    // Adds one line at the end (a newline is appended), creating the file when missing; refuses links and
    // anything but a regular file. False with the cause in `error`.
    bool AppendLine(std::string_view line, std::string& error) const;
    // The file opened for appending as AppendLine opens it, for a writer that keeps it open (the desktop's
    // log): a descriptor, or -1 with the cause in `error`.
    int OpenForAppend(std::string& error) const;
    // Writes all of `text` through short writes and signals; false with errno set.
    static bool WriteAll(int fd, std::string_view text);

    // Holds the advisory lock of the file's folder while alive, waiting at most `kWaitMs` for another
    // copy to let go of it, so that a read, merge and write is never interleaved with another copy's.
    // A save holds it for a few milliseconds, a slow disk's fsync for longer; one held past the wait is a
    // copy that hangs, and the save fails (its values are kept for the next one) rather than hang too.
    class Lock {
    public:
        static constexpr int kWaitMs = 1000;
        explicit Lock(const DataFile& file);
        ~Lock();
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;
        // True when another copy kept the folder locked for too long; `Error` says so. A folder that cannot
        // be opened is not busy: the write that follows reports the real cause.
        bool Busy() const { return !error_.empty(); }
        const std::string& Error() const { return error_; }

    private:
        int fd_ = -1;
        std::string error_;
    };

private:
    std::string path_;
};

}  // namespace qvr
