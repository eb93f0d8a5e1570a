/*
 * Reads a file line by line through one growing buffer, in which the bytes from at_ to end_ are
 * read but not yet handed out. Open must succeed before Next, which searches those bytes for a
 * newline and calls Fill for more when there is none. End of file and errors are both remembered,
 * and error_ tells them apart.
 */
#include "LineFile.hpp"

#include <cerrno>
#include <cstring>

namespace qvr {

LineFile::~LineFile() {
    if (file_) std::fclose(file_);
}

bool LineFile::Open(const std::string& what, const std::string& path, std::string& error) {
    what_ = what;
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        error = "cannot read the " + what + " " + path + " (" + std::strerror(errno) + ")";
        return false;
    }
    buffer_.resize(size_t{64} * 1024);
    // A directory opens like a file and fails on the first read: say so now, not as an empty file.
    if (!Fill() && !error_.empty()) {
        error = error_;
        return false;
    }
    return true;
}

bool LineFile::Fill() {
    if (eof_ || !error_.empty()) return false;
    if (at_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + at_, end_ - at_);
        end_ -= at_;
        at_ = 0;
    }
    // Reached after the move to the front, so the buffer doubles only when a single unfinished
    // line fills it, as from 64 to 128 KiB.
    if (end_ == buffer_.size()) buffer_.resize(buffer_.size() * 2);
    const size_t n = std::fread(buffer_.data() + end_, 1, buffer_.size() - end_, file_);
    end_ += n;
    if (n == 0) {
        if (std::ferror(file_)) {
            error_ = "cannot read the " + what_ + " " + path_ + " (" + std::strerror(errno) + ")";
            return false;
        }
        eof_ = true;
        return false;
    }
    return true;
}

bool LineFile::Next(std::string& line) {
    if (!file_) return false;
    size_t scanned = at_;
    while (true) {
        const void* nl = std::memchr(buffer_.data() + scanned, '\n', end_ - scanned);
        if (nl) {
            const size_t stop = static_cast<size_t>(static_cast<const char*>(nl) - buffer_.data());
            line.assign(buffer_.data() + at_, stop - at_);
            at_ = stop + 1;
            ++lines_;
            return true;
        }
        scanned = end_;
        if (end_ - at_ > kMaxLine) {
            error_ = what_ + " line " + std::to_string(lines_ + 1) + " of " + path_ + " is longer than " +
                     std::to_string(kMaxLine) + " characters";
            return false;
        }
        const size_t kept = at_;
        if (!Fill()) {
            // Nothing left over means the file ended right after a newline: "a\n" gives one line,
            // "a\nb" gives two.
            if (!error_.empty() || at_ == end_) return false;
            line.assign(buffer_.data() + at_, end_ - at_);  // a last line without '\n'
            at_ = end_;
            ++lines_;
            return true;
        }
        // If at_ was 100 and scanned 300, at_ is now 0 and the search resumes at 200, without
        // rescanning old bytes.
        scanned -= kept - at_;  // Fill moved the unread bytes to the front
    }
}

}  // namespace qvr
