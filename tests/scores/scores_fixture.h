// What the score tests share: one real arena-server over HTTPS for a test suite (with a
// certificate made at test time and a secret of the tests' own), the HTTP client of an engine
// trusting it, a wait for a state with a generous bound, and OpenSSL's MD5 to check ours by.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/http/http_client.h"
#include "support/arena_server_process.h"
#include "support/openssl_md5.h"

namespace scorestest {

inline constexpr const char* kSecret = "Qz7";

using testing_support::opensslMd5;

// Calls `step` (one frame) until `done` holds; false when a minute of wall clock passed.
inline bool stepUntil(const std::function<void()>& step, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline bool framesUntil(engine::Engine& e, const std::function<bool()>& done) {
    return stepUntil([&] { e.runFrame(1.0f / 60.0f); }, done);
}

class ServerSuite : public testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("ARENA_HTTP_CA_FILE");
        certs_ = new testing_support::TempDir();
        ASSERT_TRUE(testing_support::makeTestCertificate(certs_->path(), cert_, key_));
        server_ = new testing_support::ArenaServerProcess();
        ASSERT_TRUE(server_->start(ARENA_SERVER_PROGRAM,
                                   {.certFile = cert_, .keyFile = key_, .secret = kSecret}))
            << server_->output();
    }
    static void TearDownTestSuite() {
        delete server_;
        server_ = nullptr;
        delete certs_;
        certs_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(server_, nullptr); }

    static std::string leaderboardUrl() {
        return server_->baseUrl() + "/leaderboard_game/addscore.php?";
    }
    static std::string scoreUrl() { return server_->baseUrl() + "/save.php?score="; }
    // An engine's HTTP client that trusts the test server.
    static void trustServer(engine::Engine& e) {
        e.addSystem<http::HttpClient>(http::HttpClientDef{.caFile = cert_});
    }
    // A game id of its own for each use, so that each test's boards start empty.
    static std::string uniqueGame() {
        return "g" + std::to_string(++games_) + "-" + std::to_string(::getpid());
    }

    static inline testing_support::TempDir* certs_ = nullptr;
    static inline testing_support::ArenaServerProcess* server_ = nullptr;
    static inline std::string cert_, key_;
    static inline int games_ = 0;
};

} // namespace scorestest
