/*
 * Fetches integer settings through the page and keeps the last good answer in localStorage.
 * FetchAsync starts the request and the page's script calls back into qvr_remote_config_answer,
 * which hands the result to OnAnswer. CompleteIfDue then waits for both the answer and the
 * release, in either order, before it replaces the values and runs the handlers. A generation
 * number ties each answer to its fetch, so late ones are ignored.
 */
#include "WebRemoteConfig.hpp"

#include <emscripten.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "engine/core/Log.hpp"

namespace qvr::web {
namespace {

WebRemoteConfig* g_service = nullptr;  // the one the page's answers go to

// Starts fetch(url); the answer comes back through qvr_remote_config_answer. On the page's own origin the
// kept copy's validators make it a conditional request (its 304 is the copy's to serve); elsewhere they
// would cost a CORS preflight, so `cache: "no-cache"` has the browser revalidate its HTTP cache instead (a
// 304 then reads as the cached 200). The body is read in chunks, so a huge one is cut off at the cap.
// clang-format off
EM_JS(void, qvr_fetch_remote_config, (const char* urlPtr, int generation, int timeoutMs, int maxBytes,
                                      const char* etagPtr, const char* lastModifiedPtr), {
    var url = UTF8ToString(urlPtr);
    var headers = {};
    if (new URL(url, location.href).origin === location.origin) {
        // Tests the first byte, so an empty string sends no header.
        if (HEAP8[etagPtr]) headers["If-None-Match"] = UTF8ToString(etagPtr);
        if (HEAP8[lastModifiedPtr]) headers["If-Modified-Since"] = UTF8ToString(lastModifiedPtr);
    }
    var conditional = Object.keys(headers).length > 0;
    var controller = typeof AbortController === "function" ? new AbortController() : null;
    var timedOut = false;
    var timer = setTimeout(function() { timedOut = true; if (controller) controller.abort(); }, timeoutMs);
    function text(s) {
        var size = lengthBytesUTF8(s) + 1;
        var p = _malloc(size);
        stringToUTF8(s, p, size);
        return p;
    }
    function answer(error, status, chunks, length, response) {
        // The timer is cleared only here, so the time limit covers reading the body as well as
        // waiting for the headers.
        clearTimeout(timer);
        // At least one byte is asked for, because an allocation of zero may return null.
        var body = _malloc(Math.max(1, length)), at = 0;
        chunks.forEach(function(c) { HEAPU8.set(c, body + at); at += c.length; });
        var header = function(name) { return response ? response.headers.get(name) || "" : ""; };
        var pointers = [text(error), text(header("ETag")), text(header("Last-Modified"))];
        _qvr_remote_config_answer(generation, pointers[0], status, body, length, pointers[1], pointers[2]);
        // The C++ side copies the strings and the body into its own answer before returning, so
        // they can be freed straight away.
        pointers.forEach(function(p) { _free(p); });
        _free(body);
    }
    function failed(e) {
        var why = timedOut ? "timed out after " + timeoutMs + " ms" : (e && e.message) ? e.message : String(e);
        answer(why, 0, [], 0, null);
    }
    fetch(url, {cache: conditional ? "no-store" : "no-cache", headers: headers, credentials: "omit",
                signal: controller ? controller.signal : undefined})
        .then(function(response) {
            var chunks = [], length = 0;
            // Without a readable stream the body arrives whole, and its size can only be checked
            // afterwards.
            if (!response.body) {
                return response.arrayBuffer().then(function(buffer) {
                    if (buffer.byteLength > maxBytes) throw {tooLarge: true};
                    answer("", response.status, [new Uint8Array(buffer)], buffer.byteLength, response);
                });
            }
            var reader = response.body.getReader();
            function pump() {
                return reader.read().then(function(step) {
                    if (step.done) return answer("", response.status, chunks, length, response);
                    length += step.value.length;
                    // Checked before the chunk is kept, so no more than the cap is ever collected.
                    // The thrown marker reaches the catch below, which reports it as an error with
                    // status 0.
                    if (length > maxBytes) {
                        reader.cancel();
                        throw {tooLarge: true};
                    }
                    chunks.push(step.value);
                    return pump();
                });
            }
            return pump();
        })
        .catch(function(e) {
            if (e && e.tooLarge) answer("the answer is larger than 1 MiB, too large for settings", 0, [], 0, null);
            else failed(e);
        });
});
// clang-format on

// The kept copy's text, in memory the caller frees; null when there is none or storage is blocked.
// clang-format off
EM_JS(char*, qvr_copy_read, (const char* itemPtr), {
    try {
        // Merely touching localStorage can throw when the browser blocks it, hence the try; the
        // caller then sees the same null as for a missing item.
        var value = window.localStorage.getItem(UTF8ToString(itemPtr));
        if (value === null) return 0;
        var size = lengthBytesUTF8(value) + 1;
        var out = _malloc(size);
        if (out) stringToUTF8(value, out, size);
        return out;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// clang-format off
EM_JS(int, qvr_copy_write, (const char* itemPtr, const char* textPtr), {
    try {
        // Throws when storage is full or blocked, which becomes a 0 for the caller to log.
        window.localStorage.setItem(UTF8ToString(itemPtr), UTF8ToString(textPtr));
        return 1;
    } catch (e) {
        return 0;
    }
});
// clang-format on

std::optional<RemoteConfigCopy> LoadCopy() {
    char* text = qvr_copy_read(WebRemoteConfig::kCopyItem);
    if (!text) return std::nullopt;
    std::string copy(text);
    std::free(text);
    return RemoteConfigCopy::Decode(copy);
}

}  // namespace

// The kept copy fills the values before any fetch. The initialiser of values_ reads url_, so url_
// must stay declared first in the class.
WebRemoteConfig::WebRemoteConfig(std::string url)
    : url_(std::move(url)), values_(KeptRemoteConfigValues(LoadCopy(), url_)) {
    g_service = this;
}

WebRemoteConfig::~WebRemoteConfig() {
    // Clears the pointer only if it still names this object, so a newer service goes on receiving
    // answers.
    if (g_service == this) g_service = nullptr;
}

int WebRemoteConfig::SubscribeFetchCompleted(Function<void()> handler) {
    // Ids count up from 1 and are not reused after Unsubscribe.
    int id = nextId_++;
    handlers_.emplace(id, std::move(handler));
    return id;
}

void WebRemoteConfig::Unsubscribe(int id) { handlers_.erase(id); }

// Takes effect at the next FetchAsync; a fetch already started keeps its state until ReleaseFetch.
void WebRemoteConfig::HoldFetch(bool hold) { hold_ = hold; }

void WebRemoteConfig::FetchAsync() {
    ++generation_;
    answer_.reset();
    released_ = !hold_;
    std::optional<RemoteConfigCopy> copy = LoadCopy();
    // Validators belong to one URL: sending those of another could bring back a 304 for content
    // this copy does not hold.
    const bool same = copy && copy->url == url_;
    // The script reads all the strings before this call returns, so the local copy may go out of
    // scope while the request runs.
    qvr_fetch_remote_config(url_.c_str(), generation_, kTimeoutMs, static_cast<int>(kMaxRemoteConfigBytes),
                            same ? copy->etag.c_str() : "", same ? copy->lastModified.c_str() : "");
}

void WebRemoteConfig::ReleaseFetch() {
    released_ = true;
    CompleteIfDue();
}

void WebRemoteConfig::OnAnswer(int generation, HttpAnswer answer) {
    // After two quick fetches the count is 2, so an answer marked 1 is dropped and the one marked
    // 2 is taken.
    if (generation != generation_) return;  // a fetch that a newer one replaced
    answer_ = std::move(answer);
    CompleteIfDue();
}

void WebRemoteConfig::CompleteIfDue() {
    if (!released_ || !answer_) return;
    // Moved out and cleared before any handler runs, so a second release cannot complete the same
    // answer twice and a handler that fetches again starts from a clean state.
    HttpAnswer answer = std::move(*answer_);
    answer_.reset();
    std::optional<RemoteConfigCopy> cached = LoadCopy(), newCopy;
    RemoteConfigResult result = ResolveRemoteConfigAnswer(url_, answer, cached, newCopy);
    if (newCopy && !qvr_copy_write(kCopyItem, newCopy->Encode().c_str()))
        Log::Warning("Remote config: this page may not keep the last good copy of " + url_ +
                     " in localStorage; the network is needed for it next time");
    // Replaced before the handlers run, so a GetInt inside one already sees the new values.
    values_ = result.values;
    ReportRemoteConfig(url_, result);
    // A handler may subscribe, unsubscribe or fetch again.
    std::vector<Function<void()>> handlers;
    // Copied so that changes to the map cannot disturb the loop over the handlers; map order makes
    // it the order of subscription.
    for (auto& [id, handler] : handlers_) handlers.push_back(handler);
    RunFetchCompletedHandlers(handlers);
}

int WebRemoteConfig::GetInt(const std::string& key, int defaultValue) const {
    auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

}  // namespace qvr::web

// The page's answer (see qvr_fetch_remote_config).
extern "C" EMSCRIPTEN_KEEPALIVE void qvr_remote_config_answer(int generation, const char* error, int status,
                                                              const char* body, int bodyLength,
                                                              const char* etag, const char* lastModified) {
    // An answer may arrive after the service is gone; it is then dropped.
    if (!qvr::web::g_service) return;
    qvr::HttpAnswer answer;
    answer.error = error ? error : "";
    answer.status = status;
    // Copied by length, so a zero byte inside the body does not cut it short.
    answer.body.assign(body ? body : "", body ? static_cast<size_t>(bodyLength) : 0);
    answer.etag = etag ? etag : "";
    answer.lastModified = lastModified ? lastModified : "";
    qvr::web::g_service->OnAnswer(generation, std::move(answer));
}
