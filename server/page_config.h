// The web game's config.js as arena-server makes it for the page it serves: the settings the
// page hands the game (window.arenaConfig, the ARENA_* names the desktop game reads from its
// environment), pointed at the address the page was loaded from, so that a player who opens
// the server's address plays online there with no setting: the rooms at ws://HOST/rooms
// (wss:// over HTTPS), the leaderboard and the score server at the same origin. Settings a
// deployment gives in the server's environment take their place, and the shared secret of
// score posts goes along when it is not the built-in one (the game signs its posts with it,
// as every copy of the game does).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/http/http_message.h"

namespace server {

struct PageConfigDef {
    bool tls = true;      // the page comes over HTTPS
    std::string fallback; // HOST:PORT for a request whose Host cannot be used
    std::string secret;   // empty: the built-in one, which the game knows already
    std::vector<std::pair<std::string, std::string>> settings; // from the environment
};

class PageConfig {
public:
    explicit PageConfig(PageConfigDef def) : def_(std::move(def)) {}

    // config.js for a page loaded from `host` (a request's Host header).
    std::string script(std::string_view host) const;
    // The answer to GET /config.js: never stale (revalidated at each load, by its tag).
    HttpResponse serve(const HttpRequest& request) const;

private:
    PageConfigDef def_;
};

// Whether a Host header is a host name or an address, with an optional port, and nothing
// else that could end up in the script.
bool usableHost(std::string_view host);

// A JavaScript string literal of that text (quotes, backslashes, control characters, "<" and
// the two line separators JavaScript knows escaped).
std::string javascriptString(std::string_view text);

} // namespace server
