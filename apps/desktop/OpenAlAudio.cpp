/*
 * Streams the mixer through OpenAlStream, opening the default device on the first Pump unless Open
 * was called before.
 */
#include "OpenAlAudio.hpp"

#include "StderrCapture.hpp"

namespace qvr::desktop {

bool OpenAlAudio::Open(const char* deviceName) {
    // Set before the result is known, so a failed open is not tried again each frame.
    tried_ = true;
    static const OpenAlStream::SilentLines lines{
        "No audio device: running silent",
        "No audio device (the device refused an OpenAL context): running silent",
        "No audio device (OpenAL error ",
        " making a source): running silent",
    };
    const StderrCapture capture("Sound library");
    return stream_.Open(deviceName, kSampleRate, kBufferCount, lines);
}

void OpenAlAudio::Pump(AudioMixer& mixer) {
    if (!tried_) Open();
    stream_.Pump(mixer);
}

}  // namespace qvr::desktop
