// The desktop and headless HTTP transport: libcurl's multi interface on a worker thread of
// its own. A new TLS connection can block inside libcurl for tens of milliseconds (OpenSSL
// loads the CA store per connection), so no curl call is ever made on the frame thread: the
// frame thread only queues requests and takes finished ones, each under a short lock.
#include <atomic>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <thread>

#include "platform/http/http_transport.h"

namespace http {
namespace {

// The state of one running request. It lives on the heap because libcurl keeps raw pointers to it
// and to its error buffer, so its address must hold until the easy handle is cleaned up.
struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    std::string body;
    std::size_t maxBody = 0;
    bool tooLarge = false;
    char error[CURL_ERROR_SIZE] = {};
};

// Runs on the worker inside curl_multi_perform(). The limit is inclusive: with maxBody 1000 and
// 900 bytes held, a chunk of 100 is kept and one of 101 is refused. The flag lets finish() tell
// this abort from other write errors.
std::size_t onData(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t n = size * count;
    if (t->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return 0; // aborts the transfer
    }
    t->body.append(data, n);
    return n;
}

class CurlTransport : public HttpTransport {
public:
    explicit CurlTransport(HttpTransportDef def) : def_(std::move(def)) {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
        multi_ = curl_multi_init();
    }

    // The worker must be joined before any handle is touched, since libcurl handles may not be
    // used by two threads at once. Requests still queued or running are dropped without a result.
    ~CurlTransport() override {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stop_ = true;
            }
            curl_multi_wakeup(multi_);
            worker_.join();
        }
        for (auto& [easy, t] : running_) {
            curl_multi_remove_handle(multi_, easy);
            curl_easy_cleanup(easy);
            delete t;
        }
        curl_multi_cleanup(multi_);
    }

    void start(std::uint64_t id, const HttpRequestDef& def) override {
        {
            std::lock_guard lock(mutex_);
            // Both vectors grow under one lock, so an index names the same request in each.
            queued_.push_back(def);
            queuedIds_.push_back(id);
            if (!worker_.joinable()) {
                worker_ = std::thread([this] { run(); });
            }
        }
        // libcurl allows this call from another thread. Without it a new request could wait until
        // the worker's poll runs out, up to a second.
        curl_multi_wakeup(multi_);
    }

    void collect(std::vector<std::pair<std::uint64_t, HttpResult>>& done) override {
        std::lock_guard lock(mutex_);
        for (auto& d : finished_) {
            done.push_back(std::move(d));
        }
        finished_.clear();
    }

private:
    // Worker thread only.
    void addTransfer(std::uint64_t id, const HttpRequestDef& def) {
        auto* t = new Transfer();
        t->id = id;
        t->maxBody = def_.maxBodyBytes;
        t->easy = curl_easy_init();
        CURL* e = t->easy;
        const long timeoutMs = static_cast<long>(def.timeoutSeconds * 1000.0f);
        curl_easy_setopt(e, CURLOPT_URL, def.url.c_str());
        curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
        // Keeps libcurl from using signals for its timeouts, which is not sound in a program with
        // several threads.
        curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeoutMs);
        // Connecting gets at most 10 s of the whole time: a 15 s request has 10000 ms for it, a 5
        // s request 5000 ms.
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min(timeoutMs, 10000L));
        curl_easy_setopt(e, CURLOPT_USERAGENT, "arena");
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onData);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
        curl_easy_setopt(e, CURLOPT_PRIVATE, t);
        if (!def_.caFile.empty()) {
            curl_easy_setopt(e, CURLOPT_CAINFO, def_.caFile.c_str());
        }
        // Listed before it is added to the multi handle, so that finish() can clean up a refused
        // transfer like any other.
        running_.emplace_back(e, t);
        if (curl_multi_add_handle(multi_, e) != CURLM_OK) {
            finish(e, CURLE_FAILED_INIT);
        }
    }

    // Order matters: the result is built while the transfer and handle still exist, the handle
    // goes before the buffers it points into, and the transfer is deleted last because its id is
    // still needed for the hand-over.
    void finish(CURL* e, CURLcode code) {
        Transfer* t = nullptr;
        curl_easy_getinfo(e, CURLINFO_PRIVATE, &t);
        HttpResult r;
        long status = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
        // A 404 also arrives as CURLE_OK, with its status and body; HttpClient judges it. The size
        // check precedes the other errors because libcurl reports that abort only as a failed
        // write.
        if (code == CURLE_OK) {
            r.status = static_cast<int>(status);
            r.body = std::move(t->body);
        } else if (t->tooLarge) {
            r.error = "answer larger than " + std::to_string(t->maxBody) + " bytes";
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            r.error = "timed out";
        } else {
            r.error = t->error[0] ? t->error : curl_easy_strerror(code);
        }
        curl_multi_remove_handle(multi_, e);
        curl_easy_cleanup(e);
        std::erase_if(running_, [&](const auto& p) { return p.first == e; });
        {
            std::lock_guard lock(mutex_);
            finished_.emplace_back(t->id, std::move(r));
        }
        delete t;
    }

    // Each round takes the queued requests under the lock, then does all curl work without it, so
    // the frame thread is not held up by a slow connection.
    void run() {
        for (;;) {
            std::vector<HttpRequestDef> defs;
            std::vector<std::uint64_t> ids;
            {
                std::lock_guard lock(mutex_);
                if (stop_) {
                    return;
                }
                defs.swap(queued_);
                ids.swap(queuedIds_);
            }
            for (std::size_t i = 0; i < defs.size(); ++i) {
                addTransfer(ids[i], defs[i]);
            }
            int active = 0;
            curl_multi_perform(multi_, &active);
            int left = 0;
            while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
                if (m->msg == CURLMSG_DONE) {
                    // Both fields are passed by value, since removing the handle inside finish()
                    // invalidates the message.
                    finish(m->easy_handle, m->data.result);
                }
            }
            // Returns early on socket activity or a wakeup. A wakeup sent before the poll begins
            // is remembered, so a request queued since the swap above is not delayed.
            curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
        }
    }

    HttpTransportDef def_;
    CURLM* multi_ = nullptr;
    std::thread worker_;
    // Guards stop_, both queues and finished_.
    std::mutex mutex_;
    bool stop_ = false;
    std::vector<HttpRequestDef> queued_;
    std::vector<std::uint64_t> queuedIds_;
    std::vector<std::pair<std::uint64_t, HttpResult>> finished_;
    std::vector<std::pair<CURL*, Transfer*>> running_; // worker thread only
};

} // namespace

std::unique_ptr<HttpTransport> makeHttpTransport(const HttpTransportDef& def) {
    return std::make_unique<CurlTransport>(def);
}

} // namespace http
