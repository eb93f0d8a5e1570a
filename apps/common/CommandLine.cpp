#include "CommandLine.hpp"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qvr {

bool ParseWholeNumber(const std::string& text, int64_t& out) {
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || errno != 0) return false;
    out = v;
    return true;
}

bool ParseFiniteFloat(const std::string& text, float& out) {
    errno = 0;
    char* end = nullptr;
    float v = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0' || errno != 0 || !std::isfinite(v)) return false;
    out = v;
    return true;
}

bool ParsePlatformWord(const std::string& word, RuntimePlatform& out) {
    for (RuntimePlatform p : {RuntimePlatform::Android, RuntimePlatform::IPhone, RuntimePlatform::Other})
        if (word == Platform::Name(p)) {
            out = p;
            return true;
        }
    return false;
}

bool ParseFlavorWord(const std::string& word, bool& cafebazaar) {
    if (word != FlavorWord(false) && word != FlavorWord(true)) return false;
    cafebazaar = word == FlavorWord(true);
    return true;
}

}  // namespace qvr
