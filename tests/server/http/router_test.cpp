/*
 * Checks how a Router answers requests handed straight to handle(), with no socket or server
 * running. The peer and the limiter settings decide whether a request is let through, the path
 * picks a registered handler or the fallback, and the method must be one that route takes; the
 * router itself makes the 204, 404, 405 and 429 answers. Handlers count or record their calls,
 * which tells the two kinds of answer apart. The limiter keeps its state between calls on one
 * Router, so request order matters where a limit is set.
 */
#include "server/http/router.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using server::HttpRequest;
using server::HttpResponse;
using server::Router;

// Gives the first header whose name matches exactly, case included, or an empty string when there
// is none.
std::string header(const HttpResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers) {
        if (n == name) {
            return v;
        }
    }
    return {};
}

// Requests made without a peer share one address, and so one rate limit budget; another peer
// starts with a fresh one.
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
    // With a burst of 1 the three requests below end in three ways: the handler's 400, a 429 for
    // the same peer's second request, and a 404 for peer x, which has its own budget.
    Router router({.rateLimit = {.perSecond = 1, .burst = 1}, .allowOrigin = "*"});
    router.add("/a", [](const HttpRequest&) { return HttpResponse::text(400, "bad\n"); });
    for (const HttpResponse& r :
         {router.handle(get("/a")), router.handle(get("/a")), router.handle(get("/b", "x"))}) {
        EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*") << r.status;
        EXPECT_EQ(header(r, "Cache-Control"), "no-store") << r.status;
    }
}

TEST(Router, OverTheRateLimitAnswers429WithoutCallingTheService) {
    // At 0.001 a second, one more request is earned in 1000 seconds, so the burst of 2 is all this
    // peer gets during the test.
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

TEST(Router, HeadOnlyWhereARouteTakesItAndTheFallbackTakesEveryOtherPath) {
    Router router({.rateLimit = {.perSecond = 0}});
    router.add("/save.php", [](const HttpRequest&) { return HttpResponse::text(200, "saved\n"); });
    router.add("/healthz", [](const HttpRequest&) { return HttpResponse::text(200, "ok\n"); },
               {.head = true});
    std::vector<std::string> fallbackSaw;
    router.setFallback(
        [&](const HttpRequest& r) {
            fallbackSaw.push_back(r.method + " " + r.path);
            return HttpResponse::text(200, "file\n");
        },
        {.head = true});
    EXPECT_EQ(router.handle({"HEAD", "/save.php", "", "p"}).status, 405)
        << "a score path is GET only";
    EXPECT_EQ(header(router.handle({"HEAD", "/save.php", "", "p"}), "Allow"), "GET, OPTIONS");
    EXPECT_EQ(router.handle({"HEAD", "/healthz", "", "p"}).status, 200);
    EXPECT_EQ(router.handle({"GET", "/save.php", "", "p"}).body, "saved\n");
    EXPECT_EQ(router.handle({"GET", "/arena.wasm", "", "p"}).body, "file\n");
    EXPECT_EQ(router.handle({"HEAD", "/", "", "p"}).status, 200);
    const HttpResponse post = router.handle({"POST", "/arena.wasm", "", "p"});
    EXPECT_EQ(post.status, 405);
    EXPECT_EQ(header(post, "Allow"), "GET, HEAD, OPTIONS");
    // HEAD /save.php was refused and not passed on, though the fallback takes HEAD: a registered
    // path keeps its own rules. The POST was refused before the fallback ran.
    EXPECT_EQ(fallbackSaw, (std::vector<std::string>{"GET /arena.wasm", "HEAD /"}));
}

TEST(Router, RoutesOutsideTheRateLimitAreAnsweredPastItAndAnAnswersOwnCachingStays) {
    Router router({.rateLimit = {.perSecond = 0.001, .burst = 1}});
    router.add("/a", [](const HttpRequest&) { return HttpResponse::text(200, ""); });
    router.add("/metrics", [](const HttpRequest&) { return HttpResponse::text(200, "m\n"); },
               {.rateLimited = false});
    router.setFallback(
        [](const HttpRequest&) {
            HttpResponse r = HttpResponse::text(200, "file");
            r.headers.emplace_back("Cache-Control", "no-cache");
            return r;
        },
        {.rateLimited = false});
    EXPECT_EQ(router.handle(get("/a")).status, 200);
    EXPECT_EQ(router.handle(get("/a")).status, 429);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(router.handle(get("/metrics")).status, 200);
        const HttpResponse file = router.handle(get("/arena.js"));
        EXPECT_EQ(file.status, 200);
        EXPECT_EQ(header(file, "Cache-Control"), "no-cache");
        EXPECT_EQ(header(file, "Access-Control-Allow-Origin"), "*");
    }
    EXPECT_EQ(router.handle(get("/a")).status, 429);
    // The two 429s for /a; the 20 requests between them are neither limited nor counted.
    EXPECT_EQ(router.rateLimited(), 2u);
}

TEST(Router, AServiceThatThrowsGives500AndTheServerGoesOn) {
    Router router({.rateLimit = {.perSecond = 0}});
    // The return type is spelled out because a lambda that just throws would deduce void, which
    // does not fit a handler returning a response.
    router.add("/boom", [](const HttpRequest&) -> HttpResponse { throw std::runtime_error("x"); });
    router.add("/fine", [](const HttpRequest&) { return HttpResponse::text(200, ""); });
    EXPECT_EQ(router.handle(get("/boom")).status, 500);
    EXPECT_EQ(router.handle(get("/fine")).status, 200);
}

} // namespace
