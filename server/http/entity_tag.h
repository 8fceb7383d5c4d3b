// Entity tags for answers a browser caches and revalidates: a tag made from the content, and
// the If-None-Match test that turns a revalidation of unchanged content into a 304.
#pragma once

#include <string>
#include <string_view>

namespace server {

// A strong tag ("\"<32 hex digits>\"", from SHA-256) for that content; `variant` (".gz",
// ".br") tells apart other bytes of the same content, as its compressed copies are.
std::string entityTag(std::string_view content, std::string_view variant = {});
// Its hex digits alone, for a tag made once and varied later.
std::string contentDigest(std::string_view content);

// Whether an If-None-Match header ("*", or a list of tags, weak or strong) names `tag`, by the
// weak comparison a GET uses.
bool ifNoneMatchNames(std::string_view ifNoneMatch, std::string_view tag);

} // namespace server
