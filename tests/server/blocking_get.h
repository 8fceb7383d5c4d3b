// A plain blocking GET for the server's tests (libcurl's easy interface): the status, the
// headers and the body, or the curl error. Tests may wait; the game never does.
#pragma once

#include <curl/curl.h>
#include <string>
#include <vector>

namespace servertest {

// `status` stays 0 when no response came at all, and `error` then tells why. An HTTP failure such
// as 404 is not a curl error: it fills `status` and leaves `error` empty.
struct Reply {
    int status = 0;
    std::string body;
    std::string headers;
    std::string error;
};

struct RequestOptions {
    std::string caFile;
    const char* method = nullptr;     // nullptr: GET
    std::vector<std::string> headers; // "Name: value"
    bool pathAsIs = false;            // send "/../x" as written, not resolved
};

// Each call makes and frees its own curl handle, so no connection or setting carries over from one
// request to the next.
inline Reply blockingGet(const std::string& url, const RequestOptions& options) {
    Reply reply;
    CURL* curl = curl_easy_init();
    curl_slist* headers = nullptr;
    for (const std::string& h : options.headers) {
        headers = curl_slist_append(headers, h.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, options.pathAsIs ? 1L : 0L);
    // HEAD needs NOBODY: if only the method's name were changed, curl would still wait for the
    // body that Content-Length announces.
    if (options.method && std::string(options.method) == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (options.method) {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, options.method);
    }
    const std::string& caFile = options.caFile;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Keeps curl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    if (!caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    }
    // The plus turns the lambda into a plain function pointer, which the variadic
    // `curl_easy_setopt` needs. Returning fewer bytes than were given would make curl abort the
    // transfer.
    auto append = +[](char* data, size_t size, size_t n, void* out) {
        static_cast<std::string*>(out)->append(data, size * n);
        return size * n;
    };
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply.body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, append);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &reply.headers);
    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
        reply.error = curl_easy_strerror(rc);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    curl_easy_cleanup(curl);
    // Curl does not copy the list, so it may be freed only after the transfer.
    curl_slist_free_all(headers);
    return reply;
}

inline Reply blockingGet(const std::string& url, const std::string& caFile = "",
                         const char* method = nullptr) {
    return blockingGet(url, RequestOptions{.caFile = caFile, .method = method});
}

} // namespace servertest
