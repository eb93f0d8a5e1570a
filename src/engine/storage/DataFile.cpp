#include "engine/storage/DataFile.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "engine/text/NumberText.hpp"

namespace qvr {
namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other save uses: the process, a counter and the clock, so that even a planted guess only
// costs another try (the file is opened with O_EXCL).
std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    const auto ticks =
        static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    std::string name = path + ".tmp-";
    AppendInt(name, ::getpid());
    name += '-';
    AppendUnsigned(name, counter++);
    name += '-';
    AppendHex(name, ticks & 0xffffffffull, 1);
    return name;
}

// Closes `fd` after writes that went `ok`; false, with the errno of the first failure in `err`, when they
// or the close failed.
bool ClosedAfter(int fd, bool ok, int& err) {
    err = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok;
}

// Why a path that exists cannot be appended to, or empty when it can (or does not exist yet).
std::string RefusalOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return {};
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link, which is never written through";
    if (!S_ISREG(st.st_mode)) return "not a regular file";
    return {};
}

}  // namespace

std::string FileRead::Reason() const {
    switch (outcome) {
        case Outcome::Read: return "read";
        case Outcome::Missing: return "no such file";
        case Outcome::TooLarge: return "too large to be ours";
        case Outcome::NotRegular: return "not a regular file";
        case Outcome::Failed: return std::strerror(error);
    }
    return "unknown";
}

FileRead DataFile::Read(std::string& out, size_t maxBytes) const {
    out.clear();
    // Looked at before it is opened: opening a device or a FIFO may block or do something of its own.
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR) return {FileRead::Outcome::Missing};
        return {FileRead::Outcome::Failed, err};
    }
    if (!S_ISREG(st.st_mode)) return {FileRead::Outcome::NotRegular};
    const int fd = ::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        return {err == ENOENT ? FileRead::Outcome::Missing : FileRead::Outcome::Failed, err};
    }
    FileRead result;
    // Again on what was opened, in case the name was swapped in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        result = {FileRead::Outcome::NotRegular};
    } else if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        result = {FileRead::Outcome::TooLarge};
    } else {
        char buf[8192];
        while (true) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                result = {FileRead::Outcome::Failed, errno};
                break;
            }
            if (n == 0) break;
            out.append(buf, static_cast<size_t>(n));
            if (out.size() > maxBytes) {  // it grew while being read
                result = {FileRead::Outcome::TooLarge};
                break;
            }
        }
    }
    ::close(fd);
    if (!result.Ok()) out.clear();
    return result;
}

bool DataFile::Replace(std::string_view text, std::string& error) const {
    struct stat old {};
    const bool hadOld = ::stat(path_.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string tmp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        tmp = TemporaryName(path_);
        // Fresh and exclusive: a link or a file planted under the name is never opened, let alone written.
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            error = std::strerror(errno);
            return false;
        }
    }
    if (fd < 0) {
        error = "every temporary name tried beside it was taken";
        return false;
    }
    int err = 0;
    bool ok = ClosedAfter(
        fd, (!hadOld || ::fchmod(fd, old.st_mode & 0777) == 0) && WriteAll(fd, text) && ::fsync(fd) == 0,
        err);
    if (ok && std::rename(tmp.c_str(), path_.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        error = std::strerror(err);
        return false;
    }
    // The rename itself reaches the disk only with its folder; a folder that cannot be synced (some file
    // systems refuse) still holds the new file.
    const int dir = ::open(FolderOf(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

std::string DataFile::SetAside(std::string& error) const {
    constexpr int kMaxCopies = 10000;
    for (int i = 0; i < kMaxCopies; ++i) {
        std::string bad = i == 0 ? path_ + ".bad" : path_ + ".bad." + std::to_string(i);
        if (::renameat2(AT_FDCWD, path_.c_str(), AT_FDCWD, bad.c_str(), RENAME_NOREPLACE) == 0) return bad;
        if (errno == EEXIST) continue;
        if (errno == EINVAL || errno == ENOSYS) {
            // No such rename on this file system: a hard link never replaces anything either.
            if (::link(path_.c_str(), bad.c_str()) == 0) {
                if (::unlink(path_.c_str()) == 0) return bad;
                error = std::strerror(errno);
                ::unlink(bad.c_str());
                return {};
            }
            if (errno == EEXIST) continue;
        }
        error = std::strerror(errno);
        return {};
    }
    error = "there are already " + std::to_string(kMaxCopies) + " copies set aside beside it";
    return {};
}

void DataFile::RemoveStaleTemporaries() const {
    const std::string folder = FolderOf(path_), name = NameOf(path_);
    const std::string plain = name + ".tmp", prefix = name + ".tmp-";
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const std::string entryName = entry->d_name;
        if (entryName != plain && entryName.rfind(prefix, 0) != 0) continue;
        struct stat st {};
        // A folder under such a name is not one of ours; a link is removed, never followed.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

bool DataFile::WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int DataFile::OpenForAppend(std::string& error) const {
    if (std::string refusal = RefusalOf(path_); !refusal.empty()) {
        error = refusal;
        return -1;
    }
    // O_NOFOLLOW and O_NONBLOCK again, in case the name was swapped since: neither a link nor a FIFO can
    // hold the game up or redirect what it writes.
    const int fd = ::open(
        path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error =
            errno == ELOOP ? "it is a symbolic link, which is never written through" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a regular file";
        return -1;
    }
    return fd;
}

bool DataFile::AppendLine(std::string_view line, std::string& error) const {
    const int fd = OpenForAppend(error);
    if (fd < 0) return false;
    std::string text(line);
    text.push_back('\n');
    int err = 0;
    const bool ok = ClosedAfter(fd, WriteAll(fd, text), err);
    if (!ok) error = std::strerror(err);
    return ok;
}

DataFile::Lock::Lock(const DataFile& file) {
    const std::string folder = FolderOf(file.Path());
    fd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(kWaitMs);
    while (true) {
        if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) break;  // no locks on this file system: carry on without
        if (Clock::now() >= deadline) {
            error_ = "another running copy of the game kept " + folder + " locked";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::close(fd_);
    fd_ = -1;
}

DataFile::Lock::~Lock() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
}

}  // namespace qvr
