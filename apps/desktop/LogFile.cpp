/*
 * Writes the debug log to a file that one running copy holds through flock, and starts a new file
 * when the cap would be passed. Open claims a name, moves earlier content aside and only then
 * registers Write as a log sink. Write formats a line, calls BeginNewFile when it would not fit,
 * and hands it to Append. They share fd_, the locked descriptor, and size_, the byte count checked
 * against the cap. An fd_ of -1 means no file, and Write then drops the line.
 */
#include "LogFile.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Terminal.hpp"
#include "engine/storage/DataFile.hpp"
#include "engine/text/NumberText.hpp"

namespace qvr::desktop {
namespace {

std::tm LocalTime(const std::timespec& now) {
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    return local;
}

void AppendTime(std::string& out, const char* format, const std::tm& local) {
    char text[64];
    out.append(text, std::strftime(text, sizeof text, format, &local));
}

// "12:34:56.789 "
void AppendClock(std::string& out) {
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    AppendTime(out, "%H:%M:%S.", LocalTime(now));
    // Three digits with leading zeros: 7,000,000 ns is 7 ms and comes out as 007.
    const long ms = now.tv_nsec / 1000000;
    out += static_cast<char>('0' + ms / 100);
    out += static_cast<char>('0' + ms / 10 % 10);
    out += static_cast<char>('0' + ms % 10);
    out += ' ';
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

LogFile::~LogFile() {
    // The sink goes first, so no log line can reach a closed descriptor.
    if (sink_) Log::RemoveSink(sink_);
    if (fd_ >= 0) ::close(fd_);
}

std::string LogFile::NameFor(int copy) {
    if (copy <= 1) return "qvr.log";
    std::string name = "qvr-";
    AppendInt(name, copy);
    return name + ".log";
}

bool LogFile::Open(const std::string& folder, const std::string& header, std::string& error,
                   size_t capBytes) {
    cap_ = capBytes;
    header_ = header;
    // A claim sets fd_ and ends the loop, a taken name moves on to the next, and a failure stops
    // the search at once.
    for (int copy = 1; copy <= kMaxCopies && fd_ < 0; ++copy) {
        const Claim claim = ClaimName(folder + "/" + NameFor(copy), error);
        if (claim == Claim::Failed) return false;
    }
    if (fd_ < 0) {
        error = "every log name from " + NameFor(1) + " to " + NameFor(kMaxCopies) + " in " + folder +
                " is taken by another running copy";
        return false;
    }
    // What is there is the previous run's: kept beside the new file.
    if (size_ == 0) {
        WriteHeader("");
    } else if (!BeginNewFile(" (the previous run's is ", error)) {
        error = path_ + ": cannot keep the previous log as " + path_ + ".1 (" + error + ")";
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    sink_ = Log::AddSink([this](LogLevel level, std::string_view text) { Write(level, text); });
    return true;
}

LogFile::Claim LogFile::ClaimName(const std::string& path, std::string& error) {
    const DataFile file(path);
    for (int attempt = 0; attempt < 4; ++attempt) {
        const int fd = file.OpenForAppend(error);
        if (fd < 0) {
            error = path + ": " + error;
            return Claim::Failed;
        }
        // Another running copy writes it. (A file system without locks: carry on without, as saves do.)
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            return Claim::Taken;
        }
        // Its copy may have swapped a new file under the name between the open and the lock: try again.
        struct stat opened {
        }, named{};
        // The lock belongs to the opened file, not to the name, so it counts only if both are
        // still the same file. lstat does not follow a symbolic link, so a link under the name
        // never matches.
        if (::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && SameFile(opened, named)) {
            fd_ = fd;
            path_ = path;
            size_ = static_cast<size_t>(opened.st_size);
            return Claim::Claimed;
        }
        ::close(fd);
    }
    error = path + ": it kept changing while it was opened";
    return Claim::Failed;
}

// The new file is made and locked under a name with the process id, then swapped in, and takes
// over fd_ last, so a failure before that leaves the old descriptor in use.
bool LogFile::BeginNewFile(const char* keptIs, std::string& error) {
    std::string fresh = path_ + ".new-";
    AppendInt(fresh, ::getpid());
    const std::string kept = path_ + ".1";
    ::unlink(fresh.c_str());  // left by a copy of this process id that died mid-way
    const int fd = ::open(fresh.c_str(),
                          O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    ::flock(fd, LOCK_EX | LOCK_NB);  // before it has the name: a starting copy never takes it
    auto fail = [&](int err) {
        ::unlink(fresh.c_str());
        ::close(fd);
        error = std::strerror(err);
        return false;
    };
    // The older file goes first: ext4 writes a file renamed over another out at once (auto_da_alloc),
    // which would hold the line up for a millisecond with a full log.
    ::unlink(kept.c_str());
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) == 0) {
        // `fresh` names the old file now.
        if (::rename(fresh.c_str(), kept.c_str()) != 0) {
            // Saved at once, since the call that undoes the swap can change errno.
            const int err = errno;
            ::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE);
            return fail(err);
        }
    } else if (errno == EINVAL || errno == ENOSYS) {
        // No exchange on this file system: the name is missing for a moment between the two renames.
        if (::rename(path_.c_str(), kept.c_str()) != 0) return fail(errno);
        if (::rename(fresh.c_str(), path_.c_str()) != 0) {
            const int err = errno;
            ::rename(kept.c_str(), path_.c_str());
            return fail(err);
        }
    } else {
        return fail(errno);
    }
    ::close(fd_);
    // Closing the old descriptor gave up its lock; the new one was locked before the swap, so the
    // name stays claimed.
    fd_ = fd;
    size_ = 0;
    WriteHeader(std::string(keptIs) + kept + ")");
    return true;
}

void LogFile::WriteHeader(std::string_view note) {
    std::string first = header_;
    std::timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    AppendTime(first, ", begun %Y-%m-%d %H:%M:%S %z", LocalTime(now));
    Append(first.append(note).append("\n"));
}

void LogFile::Write(LogLevel level, std::string_view text) {
    if (fd_ < 0) return;
    line_.clear();
    AppendClock(line_);
    if (level != LogLevel::Info) line_.append(Log::LevelName(level)).append(": ");
    const std::string shown = Log::Printable(text);
    size_t keep = shown.size();
    if (keep > kMaxLineBytes) {
        keep = kMaxLineBytes;
        // A byte of the form 10xxxxxx continues a UTF-8 character, so the cut moves back to where
        // one starts: with 8193 bytes ending in a two-byte character, keep goes from 8192 to 8191
        // and the note says 2 more bytes.
        while (keep > 0 && (static_cast<unsigned char>(shown[keep]) & 0xC0) == 0x80)
            --keep;  // whole characters
    }
    line_.append(shown, 0, keep);
    if (keep < shown.size()) {
        line_ += " [";
        AppendUnsigned(line_, shown.size() - keep);
        line_ += " more bytes]";
    }
    line_ += '\n';
    // With the default cap of 1048576, a file at 1048500 and a line of 100 bytes make 1048600, so
    // a new file begins first. An empty file takes the line whatever its length.
    if (size_ > 0 && size_ + line_.size() > cap_) {
        std::string error;
        if (!BeginNewFile(" (the lines before are in ", error)) {
            SayOnce("cannot begin a new log file after " + path_ + " (" + error +
                    "); the log stops there (--verbose prints it here)");
            ::close(fd_);
            // Later lines return at the top of Write, and IsOpen turns false.
            fd_ = -1;
            return;
        }
    }
    Append(line_);
}

void LogFile::Append(std::string_view line) {
    if (DataFile::WriteAll(fd_, line)) {
        size_ += line.size();
        return;
    }
    SayOnce("cannot write the log file " + path_ + " (" + std::strerror(errno) +
            "): lines are missing from it (--verbose prints the log here)");
    // A failed write may have left part of the line behind, so the size is read back from the
    // file.
    struct stat st {};
    if (::fstat(fd_, &st) == 0) size_ = static_cast<size_t>(st.st_size);
}

// Both kinds of failure share one flag, so the terminal gets a single message. It does not go
// through Log, whose lock is held while the sink runs.
void LogFile::SayOnce(const std::string& what) {
    if (said_) return;
    said_ = true;
    SayOnTerminal(what);
}

}  // namespace qvr::desktop
