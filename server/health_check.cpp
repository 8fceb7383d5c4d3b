/*
 * Asks each source once and folds the answers into one line and a status code; draining outranks
 * failing as the first word, while store= still shows the store's own state.
 */
#include "server/health_check.h"

namespace server {

HttpResponse healthAnswer(const HealthSources& s) {
    const bool store = s.storeAnswers();
    // With no Redis probe this is true, so the store alone decides.
    const bool redis = !s.redisAnswers || s.redisAnswers();
    const bool draining = s.draining();
    std::string line = draining ? "draining" : (store && redis ? "ok" : "failing");
    line += std::string(" store=") + (store ? "ok" : "failing");
    if (s.redisAnswers) {
        line += std::string(" redis=") + (redis ? "ok" : "failing");
    }
    line += " rooms=" + std::to_string(s.rooms()) + " players=" + std::to_string(s.players());
    return HttpResponse::text(store && redis && !draining ? 200 : 503, line + "\n");
}

} // namespace server
