// Remote settings from an http:// or https:// URL, whatever carries the request (libcurl on the desktop,
// the page's fetch in the browser): what an answer means for the game, and the last good copy that is kept
// with its validators for a conditional request next time and served when the network fails.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "platform/services/RemoteConfigText.hpp"

namespace qvr {

// True for "http://..." and "https://..." (any case); everything else is a file path.
bool IsRemoteConfigUrl(const std::string& source);

struct HttpAnswer {
    std::string error;  // the request failed without an answer (timeout, refused, dropped, too large)
    int status = 0;
    std::string body;
    std::string etag;  // validators of a 200 answer, for the next conditional request
    std::string lastModified;
};

// The last good answer of a URL, as kept in the data folder (or the page's storage).
struct RemoteConfigCopy {
    std::string url;
    std::string body;
    std::string etag;
    std::string lastModified;

    std::string Encode() const;
    // Nothing for a text that is not a copy this code wrote.
    static std::optional<RemoteConfigCopy> Decode(const std::string& text);
};

// The values a kept copy of `url` holds: what a service serves from start-up, as remote settings services
// activate the values fetched last time, until a fetch of this start completes. None for a copy of another
// URL (or no copy).
std::map<std::string, int> KeptRemoteConfigValues(const std::optional<RemoteConfigCopy>& copy,
                                                  const std::string& url);

// What the game gets from `answer` to a request for `url`: a 200 that holds settings (which then become
// `newCopy`), the cached copy for a 304, or after any failure the cached copy (with a warning) or an error.
// `cached` is used only when it is a copy of the same URL.
RemoteConfigResult ResolveRemoteConfigAnswer(const std::string& url, const HttpAnswer& answer,
                                             const std::optional<RemoteConfigCopy>& cached,
                                             std::optional<RemoteConfigCopy>& newCopy);

}  // namespace qvr
