// A vehicle design as data: the parts the workshop placed around the core, each on a whole cell
// of the part holder (x, y; the core stands on (0, 0)) and turned by quarter turns about the
// core's axis. The workshop's stored design is read into one, a player's hero starts a match
// with one, and a room host judges one, all by the same rules (designFault). It travels in a
// hero's creation data as texts (designTexts), which any copy and the host read back.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a design travels in creation data. A hero's: value 0 a bot's name, 1 the bot flag,
// and from `heroDesignFrom` on the texts of its design (a player's hero only). A part's: value
// 0 the view id of its hero, and for a part of its hero's design, value `partDesignEntry` its
// entry's number in the design, from 1.
namespace creation_data {
inline constexpr std::size_t heroDesignFrom = 2;
inline constexpr std::size_t partDesignEntry = 1;
} // namespace creation_data

struct DesignedPart {
    std::string templateName;
    int x = 0, y = 0;
    int quarterTurns = 0; // 0 to 3, anticlockwise: the part turned by 90 degrees each

    bool operator==(const DesignedPart&) const = default;
};

struct VehicleDesign {
    std::vector<DesignedPart> parts; // in the part holder's child order

    bool empty() const { return parts.empty(); }
    bool operator==(const VehicleDesign&) const = default;
};

// What a design may hold.
struct DesignLimits {
    int budget = 0;   // the most its parts may cost together
    int maxParts = 0; // the most parts it may hold
    // The cells a part may stand on, bounds included; never the core's own (0, 0).
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The price of a part template; negative for a name that is no part of the catalogue.
    std::function<int(std::string_view)> pointsOf;
};

// What the design costs (parts that are no part of the catalogue count nothing).
int designPoints(const VehicleDesign& design, const DesignLimits& limits);

// Why the design breaks the limits (the first thing wrong, in words), or empty when it keeps
// them: a name that is no part, a cell outside the bounds, on the core or taken twice, a turn
// outside 0 to 3, more parts than the limit, or a cost over the budget.
std::string designFault(const VehicleDesign& design, const DesignLimits& limits);

// The design as texts of at most `maxBytes` each, for a hero's creation data: its parts as
// "name x y turns" joined by ";", split between parts. Empty (no texts) for an empty design;
// nullopt when it takes more than `maxTexts` texts, or a part alone is longer than `maxBytes`.
std::optional<std::vector<std::string>> designTexts(const VehicleDesign& design,
                                                    std::size_t maxBytes, std::size_t maxTexts);

// The design the texts hold; nullopt, with what is wrong in `why`, when they are no design's
// texts (a part that is not "name x y turns" with whole numbers).
std::optional<VehicleDesign> readDesignTexts(const std::vector<std::string>& texts,
                                             std::string* why = nullptr);

// The name growth gives the part of a cell ("box" row "," col, the row along x), so that a
// designed part takes its cell and growth fills the others.
std::string cellName(int row, int col);
