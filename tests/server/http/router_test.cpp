#include "server/http/router.h"

#include <gtest/gtest.h>

namespace {

using server::HttpRequest;
using server::HttpResponse;
using server::Router;

std::string header(const HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

HttpRequest get(std::string path, std::string peer = "127.0.0.1") {
    return {"GET", std::move(path), "", std::move(peer)};
}

TEST(Router, AnswersRegisteredPathsAndRefusesTheRest) {
    Router router({.rateLimit = {.perSecond = 0}});
    int calls = 0;
    router.add("/save.php", [&](const HttpRequest&) {
        ++calls;
        return HttpResponse::text(200, "ok\n");
    });
    EXPECT_EQ(router.handle(get("/save.php")).status, 200);
    EXPECT_EQ(router.handle(get("/save.php/")).status, 404);
    EXPECT_EQ(router.handle(get("/other")).status, 404);
    EXPECT_EQ(router.handle({"POST", "/save.php", "", "p"}).status, 405);
    const HttpResponse preflight = router.handle({"OPTIONS", "/save.php", "", "p"});
    EXPECT_EQ(preflight.status, 204);
    EXPECT_NE(header(preflight, "Access-Control-Allow-Methods").find("GET"), std::string::npos);
    EXPECT_EQ(calls, 1);
}

TEST(Router, EveryAnswerCarriesCorsAndNoCaching) {
    Router router({.rateLimit = {.perSecond = 1, .burst = 1}, .allowOrigin = "*"});
    router.add("/a", [](const HttpRequest&) { return HttpResponse::text(400, "bad\n"); });
    for (const HttpResponse& r :
         {router.handle(get("/a")), router.handle(get("/a")), router.handle(get("/b", "x"))}) {
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*") << r.status;
        EXPECT_EQ(header(r, "Cache-Control"), "no-store") << r.status;
    }
}

TEST(Router, OverTheRateLimitAnswers429WithoutCallingTheService) {
    Router router({.rateLimit = {.perSecond = 0.001, .burst = 2}});
    int calls = 0;
    router.add("/a", [&](const HttpRequest&) {
        ++calls;
        return HttpResponse::text(200, "");
    });
    EXPECT_EQ(router.handle(get("/a")).status, 200);
    EXPECT_EQ(router.handle(get("/a")).status, 200);
    const HttpResponse refused = router.handle(get("/a"));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(header(refused, "Retry-After"), "1");
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(router.handle(get("/a", "192.168.0.9")).status, 200);
}

TEST(Router, AServiceThatThrowsGives500AndTheServerGoesOn) {
    Router router({.rateLimit = {.perSecond = 0}});
    router.add("/boom", [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("x"); });
    router.add("/fine", [](const HttpRequest&) { return HttpResponse::text(200, ""); });
    EXPECT_EQ(router.handle(get("/boom")).status, 500);
    EXPECT_EQ(router.handle(get("/fine")).status, 200);
}

} // namespace
