// A JSON-lines file in the data folder that local services append to: opened for each line without
// blocking and never through a link; anything but a regular file is refused. A run of failures logs one
// error line naming the cause, and the lines go to the trace only meanwhile. POSIX only.
#pragma once

#include <mutex>
#include <string>

#include "engine/storage/DataFile.hpp"
#include "platform/services/LineSink.hpp"

namespace qvr {

class JsonLinesFile : public LineSink {
public:
    explicit JsonLinesFile(std::string path) : file_(std::move(path)) {}
    void Append(const std::string& line) override;

private:
    DataFile file_;
    std::mutex mutex_;
    bool failing_ = false;
};

}  // namespace qvr
