// Any body a server may send: reading it as a list never fails, and what it gives holds
// together (equal columns, fields without separators, nothing lost but a trailing record).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scores/protocol/leaderboard_answer.h"

namespace {

void check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    const auto fields = leaderboard::boardFields(body);
    for (const auto& f : fields) {
        check(!f.empty());
        check(f.find('\n') == std::string::npos && f.find('\t') == std::string::npos);
    }
    for (std::size_t width : {3u, 4u}) {
        const auto c = leaderboard::boardColumns(body, width);
        check(c.columns.size() == width);
        check(c.leftover < width);
        check(c.records * width + c.leftover == fields.size());
        for (std::size_t k = 0; k < width; ++k) {
            check(c.columns[k].size() == c.records);
            for (std::size_t i = 0; i < c.records; ++i) {
                check(c.columns[k][i] == fields[i * width + k]);
            }
        }
    }
    return 0;
}
