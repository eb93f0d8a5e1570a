// The words and numbers that the front-ends' options and the recordings share, parsed in one place.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Platform.hpp"

namespace qvr {

// Each returns false (leaving `out` alone) when the text is not exactly one of its forms.
bool ParseWholeNumber(const std::string& text, int64_t& out);
bool ParseFiniteFloat(const std::string& text, float& out);
bool ParsePlatformWord(const std::string& word, RuntimePlatform& out);  // android | ios | other
bool ParseFlavorWord(const std::string& word, bool& cafebazaar);        // googleplay | cafebazaar
inline const char* FlavorWord(bool cafebazaar) { return cafebazaar ? "cafebazaar" : "googleplay"; }

}  // namespace qvr
