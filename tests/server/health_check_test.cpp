// /healthz: 200 only when everything it depends on answers and the server is not draining;
// its one line says which part fails.
#include "server/health_check.h"

#include <gtest/gtest.h>

namespace {

// Each row feeds `healthAnswer` fixed sources and compares the status and the whole line, so the
// order of the parts counts too. The last row has every part answering and still expects 503,
// because draining alone is enough.
TEST(HealthCheck, AnswersOkOnlyWhenTheStoreAndRedisAnswerAndTheServerTakesPlayers) {
    struct Case {
        bool store;
        // Three states: -1 becomes an empty function, and the line then has no redis part; 0 and 1
        // become a source that answers false or true.
        int redis; // -1: no Redis
        bool draining;
        int status;
        const char* line;
    } cases[] = {
        {true, -1, false, 200, "ok store=ok rooms=2 players=7\n"},
        {true, 1, false, 200, "ok store=ok redis=ok rooms=2 players=7\n"},
        {false, -1, false, 503, "failing store=failing rooms=2 players=7\n"},
        {true, 0, false, 503, "failing store=ok redis=failing rooms=2 players=7\n"},
        {true, 1, true, 503, "draining store=ok redis=ok rooms=2 players=7\n"},
    };
    for (const Case& c : cases) {
        // The lambdas refer to `c`, so the sources must not outlive this pass of the loop.
        server::HealthSources sources{
            .storeAnswers = [&] { return c.store; },
            .redisAnswers = c.redis < 0 ? std::function<bool()>()
                                        : std::function<bool()>([&] { return c.redis == 1; }),
            .draining = [&] { return c.draining; },
            .rooms = [] { return 2; },
            .players = [] { return 7; }};
        const server::HttpResponse r = server::healthAnswer(sources);
        EXPECT_EQ(r.status, c.status) << c.line;
        EXPECT_EQ(r.body, c.line);
    }
}

} // namespace
