// What libraries print straight to stderr, caught into the log while an object of this class is alive.
// Opening the sound device on a machine without one, ALSA and OpenAL Soft print a dozen lines that say
// no more than the game's own "No audio device" line; around that call they become info lines of the log
// (the file, and the terminal with --verbose). Only for a short call on the main thread: the game's own
// warnings and errors that another thread echoes meanwhile go on to the terminal as they were (with
// --verbose, such a thread's info line would come out once more, named as the library's).
#pragma once

#include <cstddef>
#include <string>

namespace qvr::desktop {

class StderrCapture {
public:
    static constexpr size_t kMaxBytes = size_t{64} << 10;  // read back at most this much

    // `source` names the caught lines in the log: "SOURCE: LINE".
    explicit StderrCapture(std::string source);
    ~StderrCapture();
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

private:
    std::string source_;
    int saved_ = -1;  // the real stderr while it is caught
    int file_ = -1;   // where it goes meanwhile
};

}  // namespace qvr::desktop
