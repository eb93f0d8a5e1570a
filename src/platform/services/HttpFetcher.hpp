// One HTTP GET with libcurl, for the remote settings: TLS verification on, a time limit for the whole
// request, a cap on the body, optional validators for a conditional request, and a cancel that any thread
// may call to end a request in progress at once. Not in the browser build (the page uses fetch).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>

#include "platform/services/RemoteConfigHttp.hpp"

namespace qvr {

struct HttpRequest {
    std::string url;
    std::string ifNoneMatch;      // an ETag from an earlier answer, or empty
    std::string ifModifiedSince;  // a Last-Modified from an earlier answer, or empty
    std::chrono::milliseconds timeout{5000};
    std::size_t maxBodyBytes = kMaxRemoteConfigBytes;
};

class HttpFetcher {
public:
    HttpFetcher() = default;
    HttpFetcher(const HttpFetcher&) = delete;
    HttpFetcher& operator=(const HttpFetcher&) = delete;

    // Blocks until the answer, a failure, the time limit or Cancel(). Only http and https are spoken,
    // redirects included. Never throws.
    HttpAnswer Get(const HttpRequest& request);
    // Ends the request in progress (and any later one) with the error "cancelled".
    void Cancel();

private:
    std::atomic<bool> cancelled_{false};
    std::mutex mutex_;       // guards multi_, which Cancel wakes
    void* multi_ = nullptr;  // the CURLM of the request in progress
};

}  // namespace qvr
