/*
 * Keys for the sound table, with fixed 32-bit values 0 to 5.
 */
#pragma once

#include <cstdint>

namespace qvr {

enum class SoundName : int32_t { Theme = 0, Loose = 1, Hit1 = 2, Hit2 = 3, Hit3 = 4, GainRocket = 5 };

}  // namespace qvr
