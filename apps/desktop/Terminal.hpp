// The desktop game's own messages on the terminal, beside the log's echo.
#pragma once

#include <string_view>

namespace qvr::desktop {

// "qvr: TEXT" on stderr, made safe for a terminal (Log::Printable), as one write.
void SayOnTerminal(std::string_view text);

}  // namespace qvr::desktop
