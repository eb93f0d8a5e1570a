/*
 * Prints a prefixed message on stderr, adding the newline after Log::Printable has treated the
 * text.
 */
#include "Terminal.hpp"

#include <cstdio>
#include <string>

#include "engine/core/Log.hpp"

namespace qvr::desktop {

void SayOnTerminal(std::string_view text) {
    std::string line = "qvr: " + Log::Printable(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace qvr::desktop
