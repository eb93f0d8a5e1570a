#include "platform/services/HttpFetcher.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace qvr {
namespace {

struct Transfer {
    std::size_t maxBodyBytes = 0;
    bool tooLarge = false;
    HttpAnswer answer;
};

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
    if (colon == std::string::npos) return line.size();
    std::string name = line.substr(0, colon);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t begin = line.find_first_not_of(" \t", colon + 1);
    size_t end = line.find_last_not_of(" \t\r\n");
    std::string value = begin == std::string::npos || end < begin ? "" : line.substr(begin, end - begin + 1);
    if (name == "etag") t->answer.etag = value;
    if (name == "last-modified") t->answer.lastModified = value;
    return line.size();
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    return bytes % kMiB == 0 ? std::to_string(bytes / kMiB) + " MiB" : std::to_string(bytes) + " bytes";
}

// curl_global_init is not thread-safe before libcurl 7.84; once, before any handle.
void InitCurlOnce() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

}  // namespace

void HttpFetcher::Cancel() {
    cancelled_ = true;
    std::lock_guard lock(mutex_);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

HttpAnswer HttpFetcher::Get(const HttpRequest& request) {
    InitCurlOnce();
    Transfer t;
    t.maxBodyBytes = request.maxBodyBytes;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (multi) curl_multi_cleanup(multi);
        t.answer.error = "libcurl could not start a request";
        return t.answer;
    }
    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&headers](const std::string& line) {
        if (curl_slist* l = curl_slist_append(headers.get(), line.c_str())) {
            (void)headers.release();  // now owned by the new head of the list
            headers.reset(l);
        }
    };
    if (!request.ifNoneMatch.empty()) addHeader("If-None-Match: " + request.ifNoneMatch);
    if (!request.ifModifiedSince.empty()) addHeader("If-Modified-Since: " + request.ifModifiedSince);

    CURL* c = easy.get();
    const long timeoutMs = static_cast<long>(request.timeout.count());
    curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // no SIGALRM for the resolver's time limit: threads
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING,
                     "");  // whatever libcurl can decode; the cap is on the result
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxBodyBytes));
    curl_easy_setopt(c, CURLOPT_USERAGENT, "qvr");
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    char errorText[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);

    curl_multi_add_handle(multi, c);
    {
        std::lock_guard lock(mutex_);
        multi_ = multi;
    }
    CURLcode result = CURLE_OK;
    bool finished = false;
    while (!finished && !cancelled_) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &queued)) {
            if (m->msg == CURLMSG_DONE) {
                result = m->data.result;
                finished = true;
            }
        }
        // The time limit is libcurl's; this wait only ends early for socket activity or a Cancel().
        if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard lock(mutex_);
        multi_ = nullptr;
    }
    curl_multi_remove_handle(multi, c);
    curl_multi_cleanup(multi);

    if (!finished) {
        t.answer = HttpAnswer{};
        t.answer.error = cancelled_ ? "cancelled" : "libcurl failed";
        return t.answer;
    }
    if (t.tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
        t.answer = HttpAnswer{};
        t.answer.error =
            "the answer is larger than " + SizeText(request.maxBodyBytes) + ", too large for settings";
        return t.answer;
    }
    if (result != CURLE_OK) {
        std::string why = errorText[0] ? errorText : curl_easy_strerror(result);
        t.answer = HttpAnswer{};
        t.answer.error = why;
        return t.answer;
    }
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    t.answer.status = static_cast<int>(status);
    return t.answer;
}

}  // namespace qvr
