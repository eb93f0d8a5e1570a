// What a remote settings text holds, read the same way wherever it came from (a file, an HTTP answer, the
// cached copy of one): its whole 32-bit values, the keys of any other kind, or why it holds none.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Function.hpp"

namespace qvr {

// A larger text is refused rather than read: a settings file is a few lines.
inline constexpr std::size_t kMaxRemoteConfigBytes = std::size_t{1} << 20;

struct RemoteConfigSettings {
    std::map<std::string, int> values;
    std::vector<std::pair<std::string, std::string>> ignored;  // key, why it is not a whole int32
    std::string error;  // empty for a JSON object; else what is wrong, said after the source's name
};

// Never throws: any text is a result.
RemoteConfigSettings ParseRemoteConfig(const std::string& text);

// What one fetch gives the game: the values it serves from now on (none after a failure).
struct RemoteConfigResult {
    std::map<std::string, int> values;
    std::vector<std::string> ignored;
    std::string error;       // empty on success
    bool fromCache = false;  // served from the last good copy of a URL
};

// Parses `text` from `source` (a path or URL, for the log and the trace): one warning per ignored key,
// and `error` set (naming the source) when the text is no settings object.
RemoteConfigResult AcceptRemoteConfig(const std::string& source, const std::string& text);

// The completion's log line for a failed fetch ("...; the defaults are used") and its "remote_config" trace
// record, the same for every kind of source.
void ReportRemoteConfig(const std::string& source, const RemoteConfigResult& result);

// Runs each fetch-completed handler; one that throws is logged and the others still run.
void RunFetchCompletedHandlers(const std::vector<Function<void()>>& handlers);

}  // namespace qvr
