// The query part of a request address, decoded the way the game encodes it: "+" is a space,
// "%hh" is the byte hh (either case), every other byte stands for itself. Parsing is strict:
// a broken escape, an empty key or a key given twice makes the whole query malformed, so that
// a request never means two things.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace server {

class Query {
public:
    // The value of a key, or nullopt when the query has no such key.
    std::optional<std::string_view> get(std::string_view key) const;
    bool has(std::string_view key) const { return get(key).has_value(); }
    const std::vector<std::pair<std::string, std::string>>& items() const { return items_; }

private:
    friend std::optional<Query> parseQuery(std::string_view raw);
    std::vector<std::pair<std::string, std::string>> items_;
};

// nullopt when `raw` (the text after "?", without it) is malformed.
std::optional<Query> parseQuery(std::string_view raw);

// Decodes one component ("+" and "%hh"); nullopt on a broken escape.
std::optional<std::string> decodeComponent(std::string_view text, bool plusIsSpace);

// A field's integer in decimal ("-" allowed) within [min, max]; nullopt for anything else.
std::optional<std::int64_t> wholeNumber(std::string_view text, std::int64_t min, std::int64_t max);

} // namespace server
