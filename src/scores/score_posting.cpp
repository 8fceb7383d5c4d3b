/*
 * Sends a finished match's score to the server and books it into the stored points. start() sets
 * both off: the sendScore() routine builds its request with address(), while start() goes on to
 * parse the label and update the settings. The two halves read the same label but don't depend on
 * each other's outcome, so the points are added even when no server is set or the request fails.
 */
#include "scores/score_posting.h"

#include <algorithm>
#include <charconv>
#include <climits>

#include "core/game_config.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/http/http_client.h"
#include "platform/ui/label.h"
#include "scores/protocol/leaderboard_request.h"

namespace {

// A decimal integer, as a label shows one (surrounding spaces and a sign allowed).
bool readInt(std::string_view text, int& out) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    // from_chars accepts a minus but neither spaces nor a plus, hence the trimming above. "12 pts"
    // is refused although `out` already holds 12 by then, so callers must go by the result.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

} // namespace

ScorePosting::ScorePosting() : scoreUrl(config::get().scoreUrl) {}

std::string ScorePosting::address() const {
    const std::string score = scoreLabel ? scoreLabel->text : std::string();
    return scoreUrl + score +
           "&name=" + leaderboard::urlEscape(engine().settings().getString(names::keys::name));
}

void ScorePosting::start() {
    startRoutine(sendScore());
    lastAddress_ = address();
    int score = 0;
    if (!readInt(scoreLabel ? scoreLabel->text : std::string(), score)) {
        return;
    }
    engine::SettingsStore& s = engine().settings();
    // Saturated: points never wrap round to a negative total.
    const long long total = static_cast<long long>(s.getInt(names::keys::dorvscore)) + score;
    // With 2147483640 stored and a score of 10 the sum is 2147483650, and 2147483647 is kept.
    s.setInt(names::keys::dorvscore,
             static_cast<int>(std::clamp<long long>(total, INT_MIN, INT_MAX)));
    engine::logInfo("point" + std::to_string(s.getInt(names::keys::dorvscore)));
}

engine::Routine ScorePosting::sendScore() {
    if (scoreUrl.empty()) {
        engine::logInfo("score server: none is set (ARENA_SCORE_URL); the match is not sent");
        co_return;
    }
    const http::HttpResult r = co_await http::HttpClient::of(engine()).get(address());
    engine::logInfo(r.success ? r.body : r.error);
}
