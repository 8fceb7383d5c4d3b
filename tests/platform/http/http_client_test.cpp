// The HTTP client inside a running engine, against the real arena-server over HTTPS (with a
// certificate made for the test) and against addresses where nothing good answers.
#include "platform/http/http_client.h"

#include <cerrno>
#include <chrono>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <thread>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "support/arena_server_process.h"
#include "support/silent_listener.h"

namespace {

using http::HttpClient;
using http::HttpClientDef;
using http::HttpResult;
using testing_support::ArenaServerProcess;
using testing_support::closedPort;
using testing_support::SilentListener;
using testing_support::TempDir;

// Starts a GET in its start step and keeps what came back.
class Getter : public engine::Component {
public:
    // Read when the routine starts, so it must be set, like the timeout, before the first frame
    // runs.
    std::string url;
    float timeout = 0;
    // Stays empty until the request has ended, well or badly; the tests poll it.
    std::optional<HttpResult> result;
    long long resumedFrame = 0;

    void start() override { startRoutine(fetch()); }

private:
    engine::Routine fetch() {
        HttpResult r = co_await HttpClient::of(engine()).get(url, timeout);
        resumedFrame = engine().time().frameCount;
        // Stored last, so a test that sees a result can rely on resumedFrame too.
        result = std::move(r);
    }
};

// One server and one certificate serve the whole suite, while each test gets its own log capture,
// engine and client. A test adds a Getter with get(), runs frames until the result is there, then
// looks at the result and the log. Frames alone are not enough: the answers cross real sockets, so
// wall-clock time has to pass between them.
class HttpClientTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Drops any value inherited from the environment, so the caFile in each client's
        // definition is what the tests work with.
        unsetenv("ARENA_HTTP_CA_FILE");
        certs_ = new TempDir();
        ASSERT_TRUE(testing_support::makeTestCertificate(certs_->path(), cert_, key_));
        server_ = new ArenaServerProcess();
        ASSERT_TRUE(server_->start(ARENA_SERVER_PROGRAM, {.certFile = cert_, .keyFile = key_}))
            << server_->output();
    }
    static void TearDownTestSuite() {
        // The server was started with files from the directory, so it goes first.
        delete server_;
        delete certs_;
    }

    void SetUp() override {
        // Still null if the certificate could not be made, since that assertion returns before the
        // server is created.
        ASSERT_NE(server_, nullptr);
        // Added before any frame runs, because a Getter asks for the client as soon as it starts.
        engine_.addSystem<HttpClient>(HttpClientDef{.caFile = cert_});
    }

    // Nothing is sent yet: the component starts in the next frame, which leaves time to set its
    // fields here. The reference is good only as long as the entity lives.
    Getter& get(const std::string& url, float timeout = 0) {
        engine::Entity* e = engine_.createEntity("getter");
        auto& g = *e->addComponent<Getter>();
        g.url = url;
        g.timeout = timeout;
        return g;
    }

    // Runs frames until `done` holds, with a generous bound on the wall clock.
    bool framesUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is checked before each frame, so none runs if it already holds. Past the
        // deadline the result is false, and the calling test fails instead of hanging.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            engine_.runFrame(1.0f / 60.0f);
            // Gives the transport's thread and the server time to work between frames.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    int failureLines() const {
        int n = 0;
        for (const std::string& l : log_.lines()) {
            // rfind at position 0 tests for a prefix, and the comparison adds 0 or 1.
            n += l.rfind("http: GET ", 0) == 0;
        }
        return n;
    }

    static inline TempDir* certs_ = nullptr;
    static inline ArenaServerProcess* server_ = nullptr;
    static inline std::string cert_, key_;
    // Declared before the engine, so it is made first and destroyed last.
    engine::LogCapture log_;
    engine::Engine engine_;
};

TEST_F(HttpClientTest, AnAnswerReachesTheRoutineInALaterFrame) {
    Getter& g = get(server_->baseUrl() + "/save.php?score=25&name=A+B%26C");
    engine_.runFrame(1.0f / 60.0f); // starts the routine and the request
    const long long started = engine_.time().frameCount;
    ASSERT_TRUE(framesUntil([&] { return g.result.has_value(); }));
    EXPECT_TRUE(g.result->success) << g.result->error;
    EXPECT_EQ(g.result->status, 200);
    EXPECT_EQ(g.result->body, "ok\n");
    EXPECT_TRUE(g.result->error.empty());
    // Strictly greater: however fast the answer is, the routine may not go on in the frame that
    // sent the request.
    EXPECT_GT(g.resumedFrame, started);
    EXPECT_EQ(failureLines(), 0);
    EXPECT_EQ(HttpClient::of(engine_).inFlight(), 0);
}

TEST_F(HttpClientTest, ManyRequestsAtOnceAllComeBack) {
    std::vector<Getter*> getters;
    // All twenty exist before a frame runs, so the first frame starts them together.
    for (int i = 0; i < 20; ++i) {
        getters.push_back(&get(server_->baseUrl() + "/save.php?score=" + std::to_string(i) +
                               "&name=P" + std::to_string(i)));
    }
    ASSERT_TRUE(framesUntil([&] {
        return std::all_of(getters.begin(), getters.end(),
                           [](Getter* g) { return g->result.has_value(); });
    }));
    for (Getter* g : getters) {
        EXPECT_TRUE(g->result->success) << g->result->error;
    }
}

TEST_F(HttpClientTest, EveryKindOfFailureIsAFalseFlagAndOneLogLine) {
    SilentListener silent;
    struct Case {
        std::string what;
        std::string url;
        float timeout;
        // 0 where no HTTP answer arrived at all, as opposed to an answer with an error status.
        int status;
        std::string error; // a part of the error text
    };
    const Case cases[] = {
        {"error status", server_->baseUrl() + "/nothing-here?x=1", 0, 404, "HTTP 404"},
        {"bad request", server_->baseUrl() + "/leaderboard_game/addscore.php?f=zz", 0, 400,
         "HTTP 400"},
        {"nobody listening", "http://127.0.0.1:" + std::to_string(closedPort()) + "/save.php", 0, 0,
         ""},
        {"no answer in time", "http://127.0.0.1:" + std::to_string(silent.port()) + "/save.php",
         0.3f, 0, "timed out"},
        {"not HTTP", "ftp://127.0.0.1/file", 0, 0, ""},
    };
    for (const Case& c : cases) {
        // Leaves only this case's lines to be counted. Getters of earlier cases still exist, but
        // their single request is over.
        log_.clear();
        Getter& g = get(c.url, c.timeout);
        ASSERT_TRUE(framesUntil([&] { return g.result.has_value(); })) << c.what;
        EXPECT_FALSE(g.result->success) << c.what;
        EXPECT_EQ(g.result->status, c.status) << c.what;
        EXPECT_FALSE(g.result->error.empty()) << c.what;
        // An empty expected text is found in any string, so for those rows the check above, that
        // there is an error at all, carries the weight.
        EXPECT_NE(g.result->error.find(c.error), std::string::npos)
            << c.what << ": " << g.result->error;
        EXPECT_EQ(failureLines(), 1) << c.what;
        for (const std::string& l : log_.lines()) {
            EXPECT_EQ(l.find('?'), std::string::npos) << "the query stays out of the log: " << l;
        }
    }
}

TEST_F(HttpClientTest, AnUntrustedCertificateFails) {
    TempDir other;
    std::string otherCert, otherKey;
    ASSERT_TRUE(testing_support::makeTestCertificate(other.path(), otherCert, otherKey));
    // The fixture's client accepts the server's certificate, so this test needs an engine whose
    // client is given a different one.
    engine::Engine e;
    e.addSystem<HttpClient>(HttpClientDef{.caFile = otherCert});
    auto& g = *e.createEntity("g")->addComponent<Getter>();
    g.url = server_->baseUrl() + "/save.php?score=1&name=x";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // framesUntil() drives the fixture's engine only, so this one is run by hand under the same
    // bound.
    while (!g.result && std::chrono::steady_clock::now() < deadline) {
        e.runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(g.result.has_value());
    EXPECT_FALSE(g.result->success);
    // The connection fails before any HTTP answer, so there is no status to report.
    EXPECT_EQ(g.result->status, 0);
    EXPECT_NE(g.result->error.find("certificate"), std::string::npos) << g.result->error;
}

TEST_F(HttpClientTest, AnAnswerTooLargeFails) {
    engine::Engine e;
    // One byte less than the three the server sends.
    e.addSystem<HttpClient>(HttpClientDef{.caFile = cert_, .maxBodyBytes = 2});
    auto& g = *e.createEntity("g")->addComponent<Getter>();
    g.url = server_->baseUrl() + "/save.php?score=1&name=x"; // answers "ok\n"
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!g.result && std::chrono::steady_clock::now() < deadline) {
        e.runFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(g.result.has_value());
    EXPECT_FALSE(g.result->success);
    EXPECT_NE(g.result->error.find("larger than 2 bytes"), std::string::npos) << g.result->error;
}

TEST_F(HttpClientTest, AComponentDestroyedMidRequestIsNeverResumed) {
    SilentListener silent;
    Getter& g = get("http://127.0.0.1:" + std::to_string(silent.port()) + "/x", 0.3f);
    engine_.runFrame(1.0f / 60.0f);
    ASSERT_EQ(HttpClient::of(engine_).inFlight(), 1);
    // Taken while the component is alive: after the destruction `g` dangles, and only this handle
    // can still be asked.
    engine::Ref<engine::Component> ref(&g);
    engine_.destroy(&g.entity());
    // The destruction is complete once this frame has run.
    engine_.runFrame(1.0f / 60.0f);
    ASSERT_FALSE(ref.get());
    // The request still ends (by its timeout) and its answer is dropped.
    ASSERT_TRUE(framesUntil([&] { return HttpClient::of(engine_).inFlight() == 0; }));
    // The routine went with its component, so the late answer finds nothing to resume.
    EXPECT_EQ(engine_.pendingRoutineCount(), 0);
}

// Reads what the peer sends until it closes its end, waiting up to `bound` in all: true once
// it has closed it.
bool readUntilClosed(int fd, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    char buffer[512];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{.fd = fd, .events = POLLIN, .revents = 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1) {
            return false;
        }
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return n == 0 || errno == ECONNRESET;
        }
    }
}

TEST_F(HttpClientTest, AnEngineEndingWithARequestInFlightAbandonsIt) {
    // The request waits on a server that never answers, with an hour before its own timeout:
    // an engine that ended only when its requests did could not end within the bound below.
    constexpr float kRequestTimeout = 3600;
    constexpr auto kBound = std::chrono::seconds(60);
    SilentListener silent;
    auto e = std::make_unique<engine::Engine>();
    auto& g = *e->createEntity("g")->addComponent<Getter>();
    g.url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/x";
    g.timeout = kRequestTimeout;
    e->runFrame(1.0f / 60.0f);
    ASSERT_EQ(HttpClient::of(*e).inFlight(), 1);
    // On the wire: its connection has reached the listener.
    const int peer = silent.takeConnection(kBound);
    ASSERT_GE(peer, 0) << "the request never connected";

    // The engine ends on a thread of its own, so that one stuck waiting fails this test
    // instead of holding up the run (it is then left behind).
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> endedFuture = ended->get_future();
    std::thread ender([e = std::move(e), ended]() mutable {
        e.reset();
        ended->set_value();
    });
    if (endedFuture.wait_for(kBound) != std::future_status::ready) {
        ender.detach();
        close(peer);
        FAIL() << "the engine still waits for its request after " << kBound.count() << " s";
    }
    ender.join();
    EXPECT_TRUE(readUntilClosed(peer, kBound)) << "the request's connection was left open";
    close(peer);
}

} // namespace
