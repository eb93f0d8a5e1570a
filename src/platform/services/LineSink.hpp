// Where a local service keeps the lines it records besides the trace (a JSON-lines file on the desktop).
#pragma once

#include <string>

namespace qvr {

class LineSink {
public:
    virtual ~LineSink() = default;
    // Called from any thread.
    virtual void Append(const std::string& line) = 0;
};

}  // namespace qvr
