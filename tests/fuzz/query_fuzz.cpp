// Any query a client may send: parsing never fails, a parsed query has no empty or repeated
// key, and the field checks of the score service take whatever it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>

#include "server/http/query.h"
#include "server/scores/score_fields.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string raw(reinterpret_cast<const char*>(data), size);
    const auto q = server::parseQuery(raw);
    server::decodeComponent(raw, false);
    if (!q) {
        return 0;
    }
    std::set<std::string> keys;
    for (const auto& [key, value] : q->items()) {
        check(!key.empty());
        check(keys.insert(key).second);
        check(q->get(key) == value);
        // The decoded value is never longer than what carried it.
        check(value.size() <= raw.size());
        if (server::validName(value)) {
            check(!value.empty() && value.size() <= leaderboard::kMaxNameBytes);
            for (unsigned char c : value) {
                check(c >= 0x20 && c != 0x7F);
            }
        }
        if (const auto score = server::postedScore(value)) {
            check(*score > 0);
        }
        if (const auto n = server::wholeNumber(value, -100, 100)) {
            check(*n >= -100 && *n <= 100);
        }
        server::validUuid(value);
        server::validGame(value);
        server::validHash(value);
    }
    return 0;
}
