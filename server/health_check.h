// GET /healthz, for load balancers and operators: 200 with one line when the score store
// answers (and, for a server of a cluster, the room directory in Redis), 503 with the same
// line otherwise, and 503 while the server drains before it stops, so that nothing new is
// sent its way. The line: "ok store=ok redis=ok rooms=2 players=7" (no redis= for a server
// alone), "failing store=failing ...", or "draining ...".
#pragma once

#include <functional>

#include "server/http/http_message.h"

namespace server {

struct HealthSources {
    std::function<bool()> storeAnswers;
    std::function<bool()> redisAnswers; // empty: no Redis
    std::function<bool()> draining;
    std::function<int()> rooms;
    std::function<int()> players;
};

HttpResponse healthAnswer(const HealthSources& sources);

} // namespace server
