// Every authored number of the game, in one place, each with the reason it has that value.
// The arena is 150 x 150 units and the camera shows about 30 units top to bottom, so a
// vehicle crosses the screen in about 5 s and the arena in about 25 s.
#pragma once

#include <array>
#include <cstddef>

#include "core/part_kind.h"

namespace balance {

struct HeroDef {
    float baseSpeed = 5; // a bare core crosses the view in 6 s: calm enough to steer by mouse
    float baseTurnRate =
        4;             // turning fraction per second: about a quarter second to face the pointer
    int maxParts = 40; // rings 1 and 2 (24 cells) and most of ring 3: full takes minutes
    float coreHitPoints = 45;   // survives several seconds under fire from one armed vehicle
    float sensorRange = 14;     // a little under half the view: guns open up on what is on screen
    float botMeasuredSpeed = 2; // bots keep this measured speed, so their jets always show exhaust
    float botTurnRate = 100;    // a bot's turning, in place of baseTurnRate (it turns at 5 % of it)
    float phoneTurnRate = 180;  // degrees per second while an on-screen turn button is held
    float turretTurn = 7;       // fraction of the way to the aim a gun turns per second
    float cullDistance = 40;    // parts farther than this from the camera are not shown
    // A bot turns towards its goal by (its turning + the parts' bonus) times this a second:
    // botTurnRate (100) becomes 5, about a fifth of a second to face a new goal.
    float botTurnScale = 0.05f;
    float hitFlashSeconds = 0.12f; // a hit part flashes white this long: seen, never in the way
    // Heavy parts (cannons, heavy boxes, armor) slow a vehicle and its turning, but never below
    // these: a vehicle never stops, and one steered away from a wall turns off it and drives
    // away within a second however it is built. A bare core has 5 and 4; vehicles grown in
    // play keep above 4 and 3.5, so only the heaviest builds meet them.
    float leastSpeed = 3;
    float leastTurnRate = 3;
};
inline constexpr HeroDef hero{};

// A player's fresh hero takes no damage (no shot, no hole) for a few seconds after it enters a
// match, or until it first fires: time to find its bearings before the bots find it (they
// sense every 3 s, and a newcomer met a swarm about 10 s in). Bots start without it.
struct SpawnGraceDef {
    float seconds = 3;
    // A room host ends a hero's grace this much sooner than its clients do: the host's clock
    // starts when the creation reaches it, after the client's, and a late update must not
    // find the host still counting the grace the client has ended.
    float hostTolerance = 0.5f;
    // Shown as a ring round the vehicle, this far beyond its outermost part, that pulses and
    // blinks quickly in the grace's last second, so the end is seen coming.
    float ringMargin = 0.9f;
    float ringWidth = 0.12f;
    float pulsesPerSecond = 2.5f;
    float blinkSeconds = 1;
    float blinksPerSecond = 8;
};
inline constexpr SpawnGraceDef spawnGrace{};

// A shot in flight and the parts a hit knocks off.
struct ShotFlightDef {
    float lifetime = 2.0f; // seconds: a shot's reach is twice its speed
    // Sideways speed added to a shot, an int drawn from [-spread, spread): guns never line up
    // a perfect stream, so a far target is hit now and then rather than every time.
    int spread = 2;
    float spinDegreesPerSecond = 200; // the spinning stars' turn (shown only)
    float debrisSpeed = 7;            // a knocked-off part flies off at up to this speed
    float debrisSeconds = 1;          // and is gone after this long
};
inline constexpr ShotFlightDef shotFlight{};

// What a player earns.
struct RewardDef {
    int killScore = 10;  // a kill is worth two pickups
    int killParts = 10;  // and gives the player's hero ten parts to grow (bots grow apart)
    int pickupScore = 5; // a loose box
    int pickupParts = 1;
    // The workshop budget gains a point each time the kills since the last point reach a
    // fifth of the budget: early points come quickly, the cap (500) takes a hundred kills.
    int budgetKillDivisor = 5;
};
inline constexpr RewardDef rewards{};

// How a hero grows: a paid part follows the purchase, a free one (a pickup, a bot's growth)
// is a plain box 2 times in 11, a jet 3 in 11 and a gun 6 in 11, so free growth arms.
struct GrowthDef {
    int draws = 11;  // a free part draws an int from [0, draws)
    int boxUpTo = 1; // draws up to this give a box
    int jetUpTo = 4; // then up to this a jet; the rest a gun
    int rings = 50;  // rings of cells looked at around the core for a free one
    // A grown part lands at its cell's row and column each stretched by a factor drawn from
    // [1, 2]: the parts spread a little apart and settle against the vehicle under physics.
    float stretchMin = 1, stretchMax = 2;
    // Between the steps of the walk that finds parts cut off from the core: often enough that
    // a cut part goes at once, rarely enough that a large vehicle costs nothing.
    float detachStepSeconds = 0.1f;
};
inline constexpr GrowthDef growth{};

// A scheduled call's first delay and period, in seconds.
struct Cadence {
    float first;
    float every;
};
// How often each hero's scheduled work runs.
struct HeroCadenceDef {
    Cadence idleCheck{30, 30}; // "setafk": a player who has not moved for this long is idle
    Cadence nearCheck{1, 1};   // "disrobot": far parts hidden, the speed measured
    Cadence sensing{2, 3};     // "getSensor": the nearest targets, for the guns and bots
    Cadence scoreShare{3, 5};  // "setScore" / "setScoreai": the score the room sees
    Cadence botGoal{2, 10};    // "getMove": a bot picks a new place to go
    Cadence botGrowth{2, 5};   // "creBotBuild": a bot grows a part
};
inline constexpr HeroCadenceDef heroCadence{};

// The bots' minds.
struct BotDef {
    int startScoreMax = 100;   // a bot enters with a score from [0, 100): the table looks lived in
    float arriveDistance = 10; // this near its goal, a bot picks the next one
    int wanderHalf = 60;       // goals are drawn from [-60, 60) on each axis: clear of the edges
};
inline constexpr BotDef bots{};

// The six paid choices: the keys 1 to 6 and the purchase buttons "btnB1" to "btnB6" buy the
// same parts; the first two cost more on the buttons. Each buys one element of one of the
// catalogue's lists; the label is the button's caption and the README's table.
struct PurchaseDef {
    int keyPrice;
    int buttonPrice;
    PartKind kind; // jet or gun: which list of the catalogue
    int index;     // which element of it
    const char* label;
};
inline constexpr std::array<PurchaseDef, 6> purchases{{
    {10, 30, PartKind::jet, 0, "Jet"},
    {20, 50, PartKind::gun, 0, "Gun"},
    {70, 70, PartKind::gun, 1, "Cannon"},
    {100, 100, PartKind::jet, 1, "Twin jet"},
    {120, 120, PartKind::gun, 3, "Rapid gun"},
    {150, 150, PartKind::jet, 2, "Big jet"},
}};

struct ShotDef {
    const char* name;
    const char* sprite;
    float speed;         // units per second; a shot lives 2 s, so its reach is twice this
    float radius;        // collider
    float width, height; // drawn size
    bool spins;
};

// Projectiles.
inline constexpr std::array<ShotDef, 4> shots{{
    {"amm_light", "shot_light", 22, 0.12f, 0.3f, 0.3f, false},   // quick pellets, reach 44
    {"amm_heavy", "shot_heavy", 14, 0.25f, 0.55f, 0.55f, false}, // slow shells: dodgeable at range
    {"amm_spin", "shot_spin", 16, 0.2f, 0.5f, 0.5f, true},       // spinning stars, mid reach
    {"amm_rapid", "shot_rapid", 26, 0.1f, 0.6f, 0.15f, false}, // tracers: fastest and longest reach
}};

struct PartDef {
    const char* name; // template name = entity name
    PartKind kind;
    const char* sprite;
    // Workshop price. A first budget (290) holds about a dozen mid-priced parts and the full
    // one (500) about twenty: enough that every part placed is a choice.
    int points;
    float hitPoints;
    float speedBonus; // bonus to the hero's speed while attached
    float turnBonus;  // bonus to the hero's turning while attached
    // Guns only.
    const char* turret = nullptr;
    float damage = 0;
    float reloadSeconds = 0;
    const char* shot = nullptr;
    // Jets only: exhaust particles per second.
    float exhaust = 0;
};

// Plain boxes: cheap bulk that shields what is behind it.
inline constexpr std::array<PartDef, 2> boxes{{
    {"box_light", PartKind::box, "box_light", 5, 6, 0, 0},
    {"box_heavy", PartKind::box, "box_heavy", 8, 12, -0.2f, -0.1f},
}};

// Jets: speed and agility; paid choices 1, 4 and 6 buy them in this order.
inline constexpr std::array<PartDef, 3> jets{{
    {"jet_small", PartKind::jet, "jet_small", 10, 5, 0.35f, 0.25f, nullptr, 0, 0, nullptr, 25},
    {"jet_twin", PartKind::jet, "jet_twin", 15, 6, 0.55f, 0.35f, nullptr, 0, 0, nullptr, 40},
    {"jet_strong", PartKind::jet, "jet_strong", 25, 8, 0.9f, 0.2f, nullptr, 0, 0, nullptr, 60},
}};

// Guns: paid choices 2, 3 and 5 buy elements 0, 1 and 3; each weighs the vehicle down a little.
inline constexpr std::array<PartDef, 4> guns{{
    // light and quick: 2.9 damage a second, the cheapest bite
    {"gun_light", PartKind::gun, "gun_base", 15, 6, -0.05f, 0, "turret_light", 1.0f, 0.35f,
     "amm_light"},
    // slow heavy cannon: 3.3 a second in big lumps that take a part off at once
    {"gun_heavy", PartKind::gun, "gun_base", 25, 8, -0.15f, -0.1f, "turret_heavy", 4.0f, 1.2f,
     "amm_heavy"},
    // spinning stars: found only in pickups and bot growth
    {"gun_spin", PartKind::gun, "gun_base", 20, 6, -0.05f, 0, "turret_spread", 2.0f, 0.6f,
     "amm_spin"},
    // rapid tracers: 8 a second, the dearest purchase (120) and worth it
    {"gun_rapid", PartKind::gun, "gun_base", 30, 7, -0.1f, 0, "turret_rapid", 1.2f, 0.15f,
     "amm_rapid"},
}};

// Armor: only placed in the workshop; heavy to carry, hard to break.
inline constexpr std::array<PartDef, 3> armors{{
    {"armor_light", PartKind::armor, "armor_light", 8, 15, -0.1f, -0.05f},
    {"armor_medium", PartKind::armor, "armor_medium", 12, 25, -0.25f, -0.1f},
    {"armor_heavy", PartKind::armor, "armor_heavy", 18, 40, -0.45f, -0.2f},
}};

// The match HUD's feedback.
struct HudDef {
    // The opening help line stays until the player's first pickup has shown how growing works,
    // or at most this long (a player still looking for a box has had time to read it), then
    // fades.
    float hintSeconds = 20;
    float hintFadeSeconds = 1.5f;
    // A purchase the score does not reach: its button is drawn at this shade, and a press of
    // its key or button flashes it red and shakes it this long, this many reference pixels.
    float unaffordableShade = 0.45f;
    float refusalFlashSeconds = 0.4f;
    float refusalShake = 5;
    float popupSeconds = 0.9f;    // a "+N" beside the score rises and fades in this time
    float popupRise = 40;         // reference pixels
    int minimapPixels = 256;      // the minimap's texture is this many pixels square
    float uprightViewHeight = 60; // an upright screen shows at most this many units top to bottom
};
inline constexpr HudDef hud{};

// The arena.
inline constexpr float kArenaHalf = 75;
// The wall: hazard stripes this wide just outside the square. The match camera shows up to its
// outer edge and no farther.
inline constexpr float kArenaWall = 2;
// How full the arena is kept: pickups (loose boxes) and heroes, the player's own included.
struct ArenaFill {
    int pickups;
    int heroes;
};
struct PopulationDef {
    // With "facebookgame" at 1 (the standalone game, offline against bots) the arena is busy;
    // otherwise (a host page's game, or online with other players' heroes) it is lighter.
    ArenaFill standalone{100, 12};
    ArenaFill hosted{50, 4};
    int firstPickups = 50;  // strewn at once when a match opens
    int pickupHalf = 70;    // pickups land in [-70, 70) on each axis: all over the floor
    int spawnHalf = 60;     // heroes enter in [-60, 60): clear of the walls
    int botNumberMin = 100; // a bot is named "gust" and a number from [100, 1000)
    int botNumberMax = 1000;
    float refillSeconds = 1; // one pickup and one hero at most are added this often
};
inline constexpr PopulationDef population{};
// The decorations' turning (shown only).
inline constexpr float kHoleTurnDegreesPerSecond = 100;
inline constexpr float kBeaconTurnDegreesPerFrame = 5;
inline constexpr float kHoleRadius = 2.2f;
struct HoleDef {
    float x, y;
};
// Four pits between the spawn area and the edges, one off-centre in the middle: they cut
// across the paths bots take to pickups without blocking the open centre.
inline constexpr std::array<HoleDef, 5> holes{
    {{-38, -30}, {36, -40}, {-30, 42}, {44, 34}, {8, -6}}};

// The workshop ("room_craft"). The hero stands at the origin; the placement grid (15 x 11
// cells) is centred on it, so a design can grow as far behind the core as in front of it.
struct WorkshopDef {
    float robotX = -4, robotY = 1; // the grid's parent: cells from (-7, -5) to (7, 5)
    // The grid's cells at whole coordinates under its parent: 11 rows (y from 4 down to -6)
    // of 15 cells (x from -3 to 11).
    int gridRows = 11, gridTopRow = 4;
    int gridFirstColumn = -3, gridLastColumn = 11;
    float ghostX = 2, ghostY = 0; // where the marker first stands: just ahead of the design
    // The camera shows 15 units top to bottom (48 px a cell on a 720 px screen) and looks a
    // little left of and above the grid's centre, so the grid sits clear of the palette on
    // the left, the action buttons on the right and the point bar on top.
    float cameraSize = 7.5f;
    float cameraX = -1, cameraY = 0.6f;
    // On a screen held upright the camera has the whole screen: it looks at the grid's centre
    // and is as wide as the grid's 15 columns and a little margin (7.5 + 0.4 either side), so
    // the grid fills the phone's width; the palette and the actions sit above and below it.
    float tallViewHalfWidth = 7.9f;
    float ghostAlpha = 0.7f; // the marker's part shows as a see-through preview
    // The budget: the base plus the points kills have earned ("pointmax"), plus the bonus
    // every visit adds, at most the cap. A new player's 290 holds the default design (83)
    // and a good deal more.
    int baseBudget = 120;
    int budgetBonus = 170;
    int budgetCap = 500;
    float refusalFlashSeconds = 0.6f; // the point label flashes this long after a refusal
    Cadence pointCheck{1, 1};         // "getPoingRe": the design's total is counted again
};
inline constexpr WorkshopDef workshop{};

// The default design a new player starts from (83 of the first 290 points): a twin jet and
// two small jets behind the core for speed, a light gun on each side, light armor in front
// with a plain box at each front corner. rz turns a part about the core (degrees).
struct DesignPart {
    const char* name;
    float x, y, rz;
};
inline constexpr std::array<DesignPart, 8> defaultDesign{{
    {"jet_twin", -1, 0, 0},
    {"jet_small", -1, 1, 0},
    {"jet_small", -1, -1, 0},
    {"gun_light", 0, 1, 0},
    {"gun_light", 0, -1, 0},
    {"armor_light", 1, 0, 0},
    {"box_light", 1, 1, 0},
    {"box_light", 1, -1, 0},
}};
// The opening scene and the lobby.
namespace lobby {
// Code points of a player's name: twelve average glyphs fit the name over a vehicle (240
// reference pixels at 28) and the lobby's field, with room to spare.
inline constexpr int kNameLimit = 12;
// Bytes of a player's name: what the leaderboard stores of one (twelve characters of up to
// four bytes fit, with room to spare).
inline constexpr std::size_t kNameBytes = 64;
// The camera drifting over the arena behind the menus: far enough out to pass holes and
// beacons, slow enough to read over (one loop in about 100 s).
inline constexpr float kFlyoverRadius = 38;   // units from the centre
inline constexpr float kFlyoverSpeed = 0.06f; // radians per second
inline constexpr float kTitleSeconds = 3;     // the opening title shows this long
// A new player is "Player" and a number from [100, 1000) until they type a name.
inline constexpr int kFreshNameMin = 100, kFreshNameMax = 1000;
// A change of region drops the connection and the lobby connects again after this long.
inline constexpr float kRegionSwitchSeconds = 2;
// How long the lobby's connection may sit in the background before it is dropped: long
// enough for a player to look at another tab for minutes.
inline constexpr float kBackgroundTimeout = 200;
} // namespace lobby

// A match.
namespace match {
inline constexpr int kRoomSize = 10; // players in a room the game creates
// A match in the background loses its connection after this long: it cannot play unseen.
inline constexpr float kBackgroundTimeout = 5;
// A player entering a room takes the master role when an int drawn from [0, draws) is at
// most this: 2 times in 10, so the role moves now and then in rooms with no keeper.
inline constexpr int kMasterDraws = 10, kMasterUpTo = 1;
inline constexpr float kEndPanelDelay = 2;    // after the player's core goes, the end panel
inline constexpr float kEndPanelSeconds = 60; // then the match lets go of its room
inline constexpr float kExitDelay = 2;        // after leaving the room, back to the lobby
} // namespace match

// What a room host takes as possible play when it judges what a client claims: the numbers
// above bound what an honest client can do, and these leave room for what the network does.
namespace fairPlay {
// A hero's death earns its killer a kill once the hero has lived this long: a new hero has
// hardly been sensed by anyone yet (sensing runs every 3 s), and a client that makes heroes
// only to have them destroyed for another's kills waits as long for each.
inline constexpr float kVictimMinSeconds = 3;
// The farthest a part stands from its core: 40 parts fill at most three rings, stretched up
// to twice; a designed vehicle stays within the workshop's grid.
inline constexpr float kPartReach = 9;
// A shot may have been fired this long before the host hears of the kill: its flight, and the
// updates on their way. The killer may have driven on at its top speed meanwhile.
inline constexpr float kKillLateSeconds = 1;
// A hero's speed and turning may be this share above what its parts give, and it may make up
// this many seconds of them at once after a pause in its updates (jitter, late packets).
inline constexpr float kMotionTolerance = 0.25f;
inline constexpr float kCatchUpSeconds = 1;
// No update of a hero is this far from the one before it: a frame moves a hero one unit at
// most, and a few frames pass between two updates.
inline constexpr float kTeleportUnits = 10;
// The idle rule's clock and the master's differ by the updates on their way.
inline constexpr float kIdleToleranceSeconds = 1;
// Transforms a room hands each member a second at most: a room of 12 moving heroes takes
// about 8 KB, so four times that is room for parts settling and late joiners.
inline constexpr float kRelayBytesPerMember = 32 * 1024;
} // namespace fairPlay

// The leaderboard screen and the room's score table.
namespace scores {
inline constexpr float kTableRefreshSeconds = 3; // the room's table is read again this often
// Outside a room (the match joining it) the table looks this often, to fill once it is in.
inline constexpr float kTableJoinCheckSeconds = 0.5f;
inline constexpr float kBoardRetrySeconds = 1; // a leaderboard request refused for now
} // namespace scores

// The lobby's connection to a room server when it is not there: tried again and again until
// the server answers, each wait twice the one before, from a short first one (a server
// restarting is back in seconds) up to a longest one that still brings a player back within
// that long of the server's return. Each wait is drawn up to `jitter` of itself shorter, so
// that the clients a server dropped at once do not all come back in the same instant.
namespace reconnect {
inline constexpr float kFirstWaitSeconds = 0.5f;
inline constexpr float kLongestWaitSeconds = 5;
inline constexpr float kJitter = 0.25f;
// A match whose connection is lost shows its end panel with what it knew this long, then the
// lobby opens and reconnects.
inline constexpr float kLostMatchPanelSeconds = 5;
} // namespace reconnect

} // namespace balance
