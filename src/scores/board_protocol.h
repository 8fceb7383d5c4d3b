// The leaderboard's texts on the wire: the escaping of names in addresses, the text form of
// a posted score, and the line-and-tab lists the server answers with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace Board_Game {

// UTF-8 bytes of `text`: a space becomes "+"; control bytes, bytes above 0x7E and the 25
// reserved characters !"#$%&'+,/:;<=>?@[\]^`{|} become "%" and two lowercase hex digits;
// letters, digits and ()*-._~ stay as they are.
std::string urlEscape(std::string_view text);

// The default text form of a float: a whole number below 10,000,000 as its plain digits,
// other numbers with up to 7 significant digits, switching to an exponent ("1.5E+07") from
// 10,000,000 up and below 0.0001.
std::string floatText(float value);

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

} // namespace Board_Game
