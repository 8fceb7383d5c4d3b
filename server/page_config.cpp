/*
 * A request's Host header is turned into a small script that assigns window.arenaConfig. serve()
 * passes the header to script(), which takes it as the origin if usableHost() accepts it and the
 * configured fallback otherwise, builds the default addresses from it and lays the deployment's
 * settings over them. Values pass through javascriptString() on their way into the text. The
 * finished text is then hashed into a tag, so a browser that already has the same script gets a
 * 304 instead of the body.
 */
#include "server/page_config.h"

#include <cstdio>

#include "scores/protocol/leaderboard_request.h"
#include "server/http/entity_tag.h"

namespace server {

bool usableHost(std::string_view host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    std::string_view name = host;
    std::string_view port;
    // An IPv6 address has colons of its own, so the port is looked for after the closing bracket:
    // "[::1]:8080" gives port "8080".
    if (host.front() == '[') {
        const std::size_t close = host.find(']');
        if (close == std::string_view::npos) {
            return false;
        }
        for (char c : host.substr(1, close - 1)) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                            (c >= 'A' && c <= 'F') || c == ':' || c == '.';
            if (!ok) {
                return false;
            }
        }
        const std::string_view rest = host.substr(close + 1);
        if (!rest.empty() && rest.front() != ':') {
            return false;
        }
        name = {};
        port = rest.empty() ? rest : rest.substr(1);
        // A colon with nothing after it is refused, while no colon at all leaves the port empty
        // and passes.
        if (!rest.empty() && port.empty()) {
            return false;
        }
    } else {
        // The split is at the first colon, so a second one lands in the port and fails the digit
        // check below: "a:1:2" gives port "1:2".
        const std::size_t colon = host.find(':');
        if (colon != std::string_view::npos) {
            name = host.substr(0, colon);
            port = host.substr(colon + 1);
            if (port.empty()) {
                return false;
            }
        }
        if (name.empty()) {
            return false;
        }
        for (char c : name) {
            const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') ||
                            (c >= 'A' && c <= 'Z') || c == '.' || c == '-';
            if (!ok) {
                return false;
            }
        }
    }
    if (port.size() > 5) {
        return false;
    }
    for (char c : port) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

std::string javascriptString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and pass for control
        // characters in the test below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7f || c == '<' || c == '>' || c == '&') {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            // In UTF-8 the two line separators are the bytes e2 80 a8 and e2 80 a9. The length
            // test keeps the lookahead inside the text, and the two extra bytes are skipped once
            // the escape is written.
            out += escaped;
        } else if (c == 0xe2 && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(text[i + 2]) == 0xa8 ||
                    static_cast<unsigned char>(text[i + 2]) == 0xa9)) {
            out += static_cast<unsigned char>(text[i + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

std::string PageConfig::script(std::string_view host) const {
    const std::string origin = std::string(usableHost(host) ? host : def_.fallback);
    const std::string web = (def_.tls ? "https://" : "http://") + origin;
    std::vector<std::pair<std::string, std::string>> settings{
        {"ARENA_ROOM_SERVER", (def_.tls ? "wss://" : "ws://") + origin + "/rooms"},
        {"ARENA_LEADERBOARD_URL", web + std::string(leaderboard::kScriptPath) + "?"},
        {"ARENA_SCORE_URL", web + "/save.php?score="},
    };
    if (!def_.secret.empty()) {
        settings.emplace_back("ARENA_LEADERBOARD_SECRET", def_.secret);
    }
    // A setting with a known name replaces the value in place, the secret's included, and a new
    // name goes at the end. If a name is given twice, the later value wins.
    for (const auto& [name, value] : def_.settings) {
        bool replaced = false;
        for (auto& [n, v] : settings) {
            if (n == name) {
                v = value;
                replaced = true;
            }
        }
        if (!replaced) {
            settings.emplace_back(name, value);
        }
    }
    // The origin sits in a line comment, so a raw line end in it would let the rest run as code;
    // the escaping rules that out for the fallback as well.
    std::string out = "// The settings of the web game served from " + javascriptString(origin) +
                      ", made by arena-server.\nwindow.arenaConfig = {\n";
    for (const auto& [name, value] : settings) {
        // Names are written without quotes or escaping, so each must be a valid JavaScript
        // property name.
        out += "  " + name + ": " + javascriptString(value) + ",\n";
    }
    return out + "};\n";
}

HttpResponse PageConfig::serve(const HttpRequest& request) const {
    HttpResponse response;
    const std::string body = script(request.header("Host"));
    // The tag comes from the whole body, so a different host or a changed setting gives a
    // different tag.
    const std::string tag = entityTag(body);
    response.headers.emplace_back("ETag", tag);
    response.headers.emplace_back("Cache-Control", "no-cache");
    // Both headers are already set at this point, so the 304 carries them too.
    if (ifNoneMatchNames(request.header("If-None-Match"), tag)) {
        response.status = 304;
        return response;
    }
    response.contentType = "text/javascript; charset=utf-8";
    response.body = body;
    return response;
}

} // namespace server
