/*
 * Splits a list answer into its non-empty fields and deals them out into columns, and writes
 * records in the same form.
 */
#include "scores/protocol/leaderboard_answer.h"

namespace leaderboard {

void appendRecord(std::string& body, std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (std::string_view f : fields) {
        if (!first) {
            body += '\t';
        }
        body.append(f);
        first = false;
    }
    body += '\n';
}

std::vector<std::string> boardFields(std::string_view body) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The loop runs one step past the last byte, so that a final field without a line feed is kept
    // too.
    for (std::size_t i = 0; i <= body.size(); ++i) {
        if (i == body.size() || body[i] == '\n' || body[i] == '\t') {
            if (i > start) {
                fields.emplace_back(body.substr(start, i - start));
            }
            start = i + 1;
        }
    }
    return fields;
}

BoardColumns boardColumns(std::string_view body, std::size_t width) {
    BoardColumns out;
    // A width of 0 would make the divisions below undefined; the result then has no columns at
    // all.
    if (width == 0) {
        return out;
    }
    std::vector<std::string> fields = boardFields(body);
    out.records = fields.size() / width;
    out.leftover = fields.size() % width;
    out.columns.assign(width, {});
    for (auto& column : out.columns) {
        column.reserve(out.records);
    }
    for (std::size_t i = 0; i < out.records * width; ++i) {
        // With width 3, field 4 lands in columns[1] as the score of record 1, all counted from 0.
        out.columns[i % width].push_back(std::move(fields[i]));
    }
    return out;
}

} // namespace leaderboard
