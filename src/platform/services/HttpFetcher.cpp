/*
 * Runs one blocking HTTP GET through libcurl, with a size cap, a time limit and a way for another
 * thread to stop it. Get fills a Transfer through the two callbacks while it drives the request
 * with libcurl's multi interface, then turns the outcome into an HttpAnswer holding either a
 * status or an error text. Cancel sets a flag and wakes the wait inside Get; the multi handle they
 * share is published and withdrawn under the mutex. Every libcurl call goes through the table from
 * LoadCurl, whose error has to be checked before its pointers are used.
 */
#include "platform/services/HttpFetcher.hpp"

#include <curl/curl.h>
#include <dlfcn.h>

#include <cctype>
#include <memory>

namespace qvr {
namespace {

// libcurl is opened on the first request, not linked: it and the TLS libraries it brings take longer to
// load than the rest of the game's start, and most runs fetch nothing.
struct Curl {
    CURLcode (*global_init)(long);
    CURL* (*easy_init)();
    void (*easy_cleanup)(CURL*);
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...);
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...);
    const char* (*easy_strerror)(CURLcode);
    curl_slist* (*slist_append)(curl_slist*, const char*);
    void (*slist_free_all)(curl_slist*);
    CURLM* (*multi_init)();
    CURLMcode (*multi_cleanup)(CURLM*);
    CURLMcode (*multi_add_handle)(CURLM*, CURL*);
    CURLMcode (*multi_remove_handle)(CURLM*, CURL*);
    CURLMcode (*multi_perform)(CURLM*, int*);
    CURLMsg* (*multi_info_read)(CURLM*, int*);
    CURLMcode (*multi_poll)(CURLM*, curl_waitfd*, unsigned, int, int*);
    CURLMcode (*multi_wakeup)(CURLM*);
    std::string error;  // why it could not be opened; empty when it was
};

// F is deduced from the table field, so dlsym's untyped address takes that field's signature.
// False means the library lacks the symbol.
template <typename F>
bool Bind(void* library, const char* name, F& function) {
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

// Opened once, with curl_global_init (which is not thread-safe before libcurl 7.84) before any handle.
const Curl& LoadCurl() {
    // The static's initializer runs once even when threads race here, and the others wait for it.
    // A failure is kept as well, so later requests report the same error without trying again.
    static const Curl curl = [] {
        Curl c{};
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* why = dlerror();
            c.error = std::string("libcurl is not installed (") + (why ? why : "libcurl.so.4") + ")";
            return c;
        }
        // The chain stops at the first missing symbol and leaves the later pointers null.
        bool ok =
            Bind(lib, "curl_global_init", c.global_init) && Bind(lib, "curl_easy_init", c.easy_init) &&
            Bind(lib, "curl_easy_cleanup", c.easy_cleanup) && Bind(lib, "curl_easy_setopt", c.easy_setopt) &&
            Bind(lib, "curl_easy_getinfo", c.easy_getinfo) &&
            Bind(lib, "curl_easy_strerror", c.easy_strerror) &&
            Bind(lib, "curl_slist_append", c.slist_append) &&
            Bind(lib, "curl_slist_free_all", c.slist_free_all) &&
            Bind(lib, "curl_multi_init", c.multi_init) && Bind(lib, "curl_multi_cleanup", c.multi_cleanup) &&
            Bind(lib, "curl_multi_add_handle", c.multi_add_handle) &&
            Bind(lib, "curl_multi_remove_handle", c.multi_remove_handle) &&
            Bind(lib, "curl_multi_perform", c.multi_perform) &&
            Bind(lib, "curl_multi_info_read", c.multi_info_read) &&
            Bind(lib, "curl_multi_poll", c.multi_poll) && Bind(lib, "curl_multi_wakeup", c.multi_wakeup);
        if (!ok)
            c.error = "the installed libcurl is too old (it lacks curl_multi_poll or curl_multi_wakeup)";
        else
            c.global_init(CURL_GLOBAL_DEFAULT);  // a failure here shows again in the request itself
        return c;                                // the library stays open for the whole run
    }();
    return curl;
}

// Both callbacks get this object as their user pointer, so it has to outlive the transfer.
struct Transfer {
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;
    HttpAnswer answer;
};

// A chunk that would pass the cap is refused whole: with a cap of 1000 and 900 bytes held, 200
// more stop the transfer, while 100 more still fit. The flag lets Get tell this from other write
// errors.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t n = size * count;
    if (t->answer.body.size() + n > t->maxBodyBytes) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    t->answer.body.append(data, n);
    return n;
}

// Header lines of every response on the way (redirects too): a status line starts a new response, so
// only the final one's validators are kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        t->answer.etag.clear();
        t->answer.lastModified.clear();
        return line.size();
    }
    size_t colon = line.find(':');
    // The blank line that ends the headers has no colon. Returning anything but the full length
    // would make libcurl abort the transfer.
    if (colon == std::string::npos) return line.size();
    std::string name = line.substr(0, colon);
    // Header names are case-insensitive. The cast matters because tolower is undefined for
    // negative char values.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t begin = line.find_first_not_of(" \t", colon + 1);
    size_t end = line.find_last_not_of(" \t\r\n");
    // For `ETag: "abc"` plus CRLF, begin is 6 and end is 10, giving the five characters with their
    // quotes. With an empty value, end falls back to the colon, before begin, and the result is
    // empty.
    std::string value = begin == std::string::npos || end < begin ? "" : line.substr(begin, end - begin + 1);
    if (name == "etag") t->answer.etag = value;
    if (name == "last-modified") t->answer.lastModified = value;
    return line.size();
}

struct EasyDeleter {
    void operator()(CURL* c) const { LoadCurl().easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { LoadCurl().slist_free_all(l); }
};

// 2097152 gives "2 MiB"; 1500 is no whole number of MiB and gives "1500 bytes".
std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

}  // namespace

// The flag is set before the wakeup, so the loop in Get sees it once its wait returns. Holding the
// mutex keeps the handle alive during the call, since Get clears multi_ under the same lock before
// cleaning up.
void HttpFetcher::Cancel() {
    cancelled_ = true;
    std::lock_guard lock(mutex_);
    if (multi_) LoadCurl().multi_wakeup(static_cast<CURLM*>(multi_));
}

HttpAnswer HttpFetcher::Get(const HttpRequest& request) {
    const Curl& curl = LoadCurl();
    Transfer t;
    if (!curl.error.empty()) {
        t.answer.error = curl.error;
        return t.answer;
    }
    t.maxBodyBytes = request.maxBodyBytes;
    std::unique_ptr<CURL, EasyDeleter> easy(curl.easy_init());
    CURLM* multi = curl.multi_init();
    if (!easy || !multi) {
        if (multi) curl.multi_cleanup(multi);
        t.answer.error = "libcurl could not start a request";
        return t.answer;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&headers, &curl](const std::string& line) {
        // A failed append returns null and leaves the old list intact, so only that header is
        // dropped.
        if (curl_slist* l = curl.slist_append(headers.get(), line.c_str())) {
            (void)headers.release();  // now owned by the new head of the list
            headers.reset(l);
        }
    };
    if (!request.ifNoneMatch.empty()) addHeader("If-None-Match: " + request.ifNoneMatch);
    if (!request.ifModifiedSince.empty()) addHeader("If-Modified-Since: " + request.ifModifiedSince);

    CURL* c = easy.get();
    // The setopt function is variadic and reads a long here, so the type has to match exactly.
    const long timeoutMs = static_cast<long>(request.timeout.count());
    curl.easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl.easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl.easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl.easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl.easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for the resolver's time limit: threads
    curl.easy_setopt(c, CURLOPT_ACCEPT_ENCODING,
                     "");  // whatever libcurl can decode; the cap is on the result
    // This refuses a body whose announced length is over the cap; OnBody covers unannounced
    // lengths and compressed bodies that grow when decoded.
    curl.easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl.easy_setopt(c, CURLOPT_USERAGENT, "qvr");
    // libcurl does not copy the list, so `headers` has to live until the transfer ends.
    curl.easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl.easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl.easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl.easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl.easy_setopt(c, CURLOPT_HEADERDATA, &t);
    char errorText[CURL_ERROR_SIZE] = "";
    curl.easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    curl.multi_add_handle(multi, c);
    {
        std::lock_guard lock(mutex_);
        multi_ = multi;
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished && !cancelled_) {
        int running = 0;
        if (curl.multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = curl.multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE) {
                // The message belongs to the multi handle, so its result is copied out before the
                // handle is removed.
                result = m->data.result;
                finished = true;
            }
        }
        // The time limit is libcurl's; this wait only ends early for socket activity or a Cancel().
        if (!finished) curl.multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        // Withdrawn before the cleanup below, so Cancel can't wake a destroyed handle.
        multi_ = nullptr;
    }
    curl.multi_remove_handle(multi, c);
    curl.multi_cleanup(multi);

    // A Cancel that arrives after the transfer has finished doesn't discard its answer.
    if (!finished) {
        t.answer = HttpAnswer{};
        t.answer.error = cancelled_ ? "cancelled" : "libcurl failed";
        return t.answer;
    }
    // Tested before the general error, because a stop from OnBody would otherwise show as a plain
    // write error. The partial body is dropped.
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        t.answer = HttpAnswer{};
        t.answer.error =
            "the answer is larger than " + SizeText(request.maxBodyBytes) + ", too large for settings";
        return t.answer;
    }
    if (result != CURLE_OK) {
        std::string why = errorText[0] ? errorText : curl.easy_strerror(result);
        t.answer = HttpAnswer{};
        t.answer.error = why;
        return t.answer;
    }
    // HTTP statuses such as 304 or 404 are not errors here: they come back in `status` with
    // `error` left unset.
    long status = 0;
    curl.easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.answer.status = static_cast<int>(status);
    return t.answer;
}

}  // namespace qvr
