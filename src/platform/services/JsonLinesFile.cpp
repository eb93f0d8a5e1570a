/*
 * One lock covers both the write and failing_, so a success after failures re-arms the error
 * message for the next run.
 */
#include "platform/services/JsonLinesFile.hpp"

#include "engine/core/Log.hpp"

namespace qvr {

void JsonLinesFile::Append(const std::string& line) {
    std::lock_guard lock(mutex_);
    std::string error;
    const bool ok = file_.AppendLine(line, error);
    if (!ok && !failing_)
        Log::Error("Could not append to " + file_.Path() + " (" + error +
                   "); its lines go to the trace only.");
    failing_ = !ok;
}

}  // namespace qvr
