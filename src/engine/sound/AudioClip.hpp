// A clip of mono PCM held in memory. Clips are made once (at start-up) and shared read-only by voices.
#pragma once

#include <string>
#include <vector>

namespace qvr {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<float> samples;  // mono, -1..1

    // Duration in seconds; 0 for an empty clip or a clip without a valid rate.
    float Length() const {
        return sampleRate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(sampleRate) : 0.0f;
    }
};

}  // namespace qvr
