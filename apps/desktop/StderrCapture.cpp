/*
 * Points the stderr descriptor at an in-memory file for the object's lifetime, then sorts what
 * gathered there. The constructor keeps a duplicate of the old descriptor, and the destructor
 * restores it before replaying, so replayed lines do not land in the memory file. A negative
 * saved_ means nothing was redirected, and the destructor then does nothing.
 */
#include "StderrCapture.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "engine/core/Log.hpp"

namespace qvr::desktop {

StderrCapture::StderrCapture(std::string source) : source_(std::move(source)) {
    std::fflush(stderr);
    file_ = ::memfd_create("qvr-stderr", MFD_CLOEXEC);
    if (file_ < 0) return;  // nothing caught: the lines reach the terminal as they would
    saved_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0);
    if (saved_ < 0 || ::dup2(file_, STDERR_FILENO) < 0) {
        if (saved_ >= 0) ::close(saved_);
        saved_ = -1;
        ::close(file_);
        file_ = -1;
    }
}

StderrCapture::~StderrCapture() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    std::string text(kMaxBytes, '\0');
    // Reads from offset 0 explicitly: writing through the duplicated descriptor moved the shared
    // file offset to the end, where a plain read would find nothing.
    const ssize_t n = ::pread(file_, text.data(), text.size(), 0);
    ::close(file_);
    text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty()) continue;
        if (line.starts_with("warning: ") || line.starts_with("error: ")) {
            const std::string shown = std::string(line) + "\n";  // already in the log
            std::fwrite(shown.data(), 1, shown.size(), stderr);
        } else {
            Log::Info(source_ + ": " + std::string(line));
        }
    }
}

}  // namespace qvr::desktop
