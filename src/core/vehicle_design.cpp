/*
 * Prices designs, judges them against limits, and turns them into texts and back. Writer and
 * reader share two separators, one between parts and one between the fields of a part, so a
 * template name may hold neither. Reading checks only the form of the texts: grid, turns, names
 * and cost are left to designFault, so a design that was read back still has to be judged.
 */
#include "core/vehicle_design.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <set>
#include <utility>

namespace {

constexpr char kPartEnd = ';';
constexpr char kFieldEnd = ' ';

std::string cellText(const DesignedPart& p) {
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

std::string partText(const DesignedPart& p) {
    return p.templateName + kFieldEnd + std::to_string(p.x) + kFieldEnd + std::to_string(p.y) +
           kFieldEnd + std::to_string(p.quarterTurns);
}

// The whole number that is all of `text`.
std::optional<int> wholeNumber(std::string_view text) {
    int v = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, v);
    // Parsing stops at the first character that does not fit, so "3x" is caught by the end check.
    // A minus sign is accepted, a plus sign or leading space is not, and a number too large for an
    // int is reported through `ec`.
    if (ec != std::errc() || at != end || text.empty()) {
        return std::nullopt;
    }
    return v;
}

// Splits `text` at `sep`; an empty text gives no pieces.
std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    if (text.empty()) {
        return out;
    }
    std::size_t from = 0;
    for (;;) {
        const std::size_t at = text.find(sep, from);
        // With no separator left, npos as the length takes the rest. A trailing separator yields a
        // last empty piece: "a;" gives "a" and "".
        out.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
        if (at == std::string_view::npos) {
            return out;
        }
        from = at + 1;
    }
}

} // namespace

// The comma keeps cells apart that would otherwise share a name, such as (1, 12) and (11, 2).
std::string cellName(int row, int col) {
    return "box" + std::to_string(row) + "," + std::to_string(col);
}

int designPoints(const VehicleDesign& design, const DesignLimits& limits) {
    long long total = 0;
    for (const DesignedPart& p : design.parts) {
        // Without a price function each part gets -1 and so adds nothing.
        const int points = limits.pointsOf ? limits.pointsOf(p.templateName) : -1;
        total += points > 0 ? points : 0;
    }
    // Summed wide and capped, so that a huge cost still compares as over the budget instead of
    // wrapping to a negative number.
    return static_cast<int>(std::min<long long>(total, std::numeric_limits<int>::max()));
}

// The count is tested first, so an oversized design is refused before its parts are walked. The
// part number in a message counts from 0, while a part's creation data counts entries from 1.
std::string designFault(const VehicleDesign& design, const DesignLimits& limits) {
    if (static_cast<int>(design.parts.size()) > limits.maxParts) {
        return std::to_string(design.parts.size()) + " parts, more than the " +
               std::to_string(limits.maxParts) + " a vehicle holds";
    }
    std::set<std::pair<int, int>> taken;
    for (std::size_t i = 0; i < design.parts.size(); ++i) {
        const DesignedPart& p = design.parts[i];
        const std::string which = "part " + std::to_string(i) + " (\"" + p.templateName + "\")";
        // Only a negative price means unknown; a part costing 0 is valid. This has to be caught
        // here, since designPoints would let an unknown part through as free.
        if (!limits.pointsOf || limits.pointsOf(p.templateName) < 0) {
            return which + " is no part of the catalogue";
        }
        if (p.x < limits.minX || p.x > limits.maxX || p.y < limits.minY || p.y > limits.maxY) {
            return which + " stands outside the workshop's grid, at " + cellText(p);
        }
        if (p.x == 0 && p.y == 0) {
            return which + " stands on the core";
        }
        // The insertion fails when the cell is already in the set, so the later of two parts on a
        // cell is the one named.
        if (!taken.insert({p.x, p.y}).second) {
            return which + " stands where another part does, at " + cellText(p);
        }
        if (p.quarterTurns < 0 || p.quarterTurns > 3) {
            return which + " is turned by " + std::to_string(p.quarterTurns) +
                   " quarter turns (0 to 3)";
        }
    }
    const int points = designPoints(design, limits);
    if (points > limits.budget) {
        return "it costs " + std::to_string(points) + " points, over the budget of " +
               std::to_string(limits.budget);
    }
    return {};
}

std::optional<std::vector<std::string>> designTexts(const VehicleDesign& design,
                                                    std::size_t maxBytes, std::size_t maxTexts) {
    std::vector<std::string> texts;
    for (const DesignedPart& p : design.parts) {
        // A separator inside a name would make the reader cut the part in the wrong places, and
        // the reader refuses an empty name.
        if (p.templateName.empty() ||
            p.templateName.find_first_of(std::string{kPartEnd, kFieldEnd}) != std::string::npos) {
            return std::nullopt;
        }
        const std::string part = partText(p);
        if (part.size() > maxBytes) {
            return std::nullopt;
        }
        // The 1 is the joining separator. With a limit of 20 bytes, two parts of 9 bytes share a
        // text (9 + 1 + 9 = 19); a third would need 29 and starts the next text.
        if (!texts.empty() && texts.back().size() + 1 + part.size() <= maxBytes) {
            texts.back() += kPartEnd;
            texts.back() += part;
        } else {
            texts.push_back(part);
        }
    }
    if (texts.size() > maxTexts) {
        return std::nullopt;
    }
    return texts;
}

std::optional<VehicleDesign> readDesignTexts(const std::vector<std::string>& texts,
                                             std::string* why) {
    VehicleDesign design;
    for (const std::string& text : texts) {
        const std::vector<std::string_view> parts = split(text, kPartEnd);
        // Only an empty text splits into no pieces. An empty design is written as no texts at all,
        // so an empty text is never the writer's.
        if (parts.empty()) {
            if (why) {
                *why = "an empty text among the design's";
            }
            return std::nullopt;
        }
        for (std::string_view part : parts) {
            const std::vector<std::string_view> fields = split(part, kFieldEnd);
            std::optional<int> x, y, turns;
            // Exactly four fields: a doubled space adds an empty one and the part is refused. The
            // numbers stay unset here and fail the next test.
            if (fields.size() == 4 && !fields[0].empty()) {
                x = wholeNumber(fields[1]);
                y = wholeNumber(fields[2]);
                turns = wholeNumber(fields[3]);
            }
            if (!x || !y || !turns) {
                if (why) {
                    *why = "\"" + std::string(part.substr(0, 64)) +
                           "\" is no part of a design (name x y turns)";
                }
                return std::nullopt;
            }
            // The name is copied because the fields are only views into the caller's texts.
            design.parts.push_back({std::string(fields[0]), *x, *y, *turns});
        }
    }
    return design;
}
