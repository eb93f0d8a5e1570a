// Faults that the tests put in the way of the game's own file writes, each a real one that binds root too.
#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

namespace qvr::test {

// While alive, every write of this process to a file fails as on a full disk (EFBIG: the file size limit
// is 0). Pipes and terminals are not files, so the test's own output still flows.
class DiskFull {
public:
    DiskFull() {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);  // the write then fails instead of ending the process
        rlimit none = saved_;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    }
    ~DiskFull() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    DiskFull(const DiskFull&) = delete;
    DiskFull& operator=(const DiskFull&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// While alive, this process can open no more files (EMFILE): the limit is the lowest free descriptor.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &saved_);
        const int lowest = ::dup(0);
        if (lowest >= 0) ::close(lowest);
        rlimit tight = saved_;
        tight.rlim_cur = lowest >= 0 ? static_cast<rlim_t>(lowest) : 0;
        setrlimit(RLIMIT_NOFILE, &tight);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &saved_); }
    NoFreeDescriptor(const NoFreeDescriptor&) = delete;
    NoFreeDescriptor& operator=(const NoFreeDescriptor&) = delete;

private:
    rlimit saved_{};
};

}  // namespace qvr::test
