// The leaderboard's answer to a list request: text in which line feeds and tabs separate
// fields, one record of `kTopRowFields` (name, score, identifier) or `kOwnRowFields` (rank,
// name, score, identifier) per line as the server writes it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace leaderboard {

inline constexpr std::size_t kTopRowFields = 3;
inline constexpr std::size_t kOwnRowFields = 4;

// One record as a line: the fields joined by tabs, then a line feed.
void appendRecord(std::string& body, std::initializer_list<std::string_view> fields);

// Line feeds and tabs separate fields and empty fields are dropped: the body as one flat
// sequence of non-empty fields. A carriage return is kept as part of its field.
std::vector<std::string> boardFields(std::string_view body);

// The fields grouped into records of `width` fields, as columns: columns[k][i] is field k of
// record i. `leftover` counts the fields of a trailing incomplete record, which is dropped.
struct BoardColumns {
    std::vector<std::vector<std::string>> columns;
    std::size_t records = 0;
    std::size_t leftover = 0;
};
BoardColumns boardColumns(std::string_view body, std::size_t width);

} // namespace leaderboard
