// The rules of control a room host enforces on every message, because a modified client can
// send anything. The host itself knows no game: the game names its hero template, its parts,
// its remote calls and its score property here when it makes the host. A rule whose name or
// limit is left empty is not applied, so a host with the default rules takes any creation
// and any call (the network service's own tests use it so).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/math.h"
#include "platform/engine/player_name.h"
#include "platform/net/net_types.h"

namespace net {

struct RoomRules {
    // Networked creations. When `heroTemplate` is set, only it and `partTemplates` may be
    // created. A player holds one hero at a time; the master creates room-owned heroes (bots),
    // up to `maxRoomHeroes` at a time.
    std::string heroTemplate;
    int maxRoomHeroes = 0; // 0: no limit
    // A part names its hero by the view id in creation data value `partHeroIndex`. It must be
    // owned as its hero is (by the same player, or by the room), so that control of a bot's
    // parts passes with the bot; it goes with its hero; a hero holds at most
    // `maxPartsPerHero` live parts.
    std::vector<std::string> partTemplates;
    int partHeroIndex = 0;
    int maxPartsPerHero = 0; // 0: no limit
    // Creations per client: a bucket of `creationBurst` refilled at `creationsPerSecond`.
    float creationsPerSecond = 0; // 0: no limit
    int creationBurst = 0;

    // Designs. A player's hero may start with the parts of its player's design, which its
    // creation data lists from value `designs.heroDataFrom` on, in the game's own format:
    // `designs.read` gives the parts (template, position and turn about z in the part holder)
    // or says why they break the game's rules. A design that breaks them is refused (told and
    // counted): the hero is taken bare, the others get it without the design, and its design's
    // parts are refused. A part whose creation data holds, at `designs.partEntry`, an int k >= 1
    // claims to be entry k of its hero's design: it is taken only as that entry (the same
    // template, where the entry stands and turned as it is) and only once. A room-owned hero
    // (a bot) starts bare. Empty `read`: designs are not judged.
    struct DesignedPart {
        std::string templateName;
        engine::Vec3 position;
        float zDegrees = 0;
    };
    struct DesignReading {
        std::vector<DesignedPart> parts;
        std::string fault; // not empty: the design breaks the rules, and why
    };
    struct DesignRules {
        std::size_t heroDataFrom = 2;
        std::size_t partEntry = 1;
        std::function<DesignReading(const InstantiationData& data, std::size_t from)> read;
    } designs;

    // Spawn grace. A player's fresh hero takes no damage for `grace.seconds` from its creation,
    // or until its controller makes the remote call `grace.endCall` on it (its first shot): the
    // host takes no destruction of it or of its parts meanwhile, so no kill of it is credited
    // either. The host's count ends `grace.tolerance` sooner than the clients', whose clocks
    // start before the creation reaches the host. 0 seconds: no grace.
    struct GraceRules {
        float seconds = 0;
        float tolerance = 0;
        std::string endCall;
    } grace;

    // Remote calls. When any is named here, no other method is relayed.
    // Relayed only from the client that controls the view they are made on.
    std::vector<std::string> controllerCalls;
    // Relayed only from a client that has just destroyed, by networked destruction, a hero it
    // controlled: once per such destruction, in the same batch (one frame) or the next.
    std::string rewardCall;

    // The reward call is a kill: the hero it is made on (the killer) earns it for the hero
    // whose destruction it goes with (the victim) only when the victim was in play, having
    // lived `victimMinSeconds`, and the killer was within reach of it at the destruction, by
    // the host's last transforms of both: `shotReach` (a shot's flight plus how far a gun
    // stands from its core) and the way the killer can have driven at its top speed while the
    // shot flew, `shotSeconds`. A kill refused so is told and counted but costs no strike: a
    // victim's controller may see the killer elsewhere than the host does.
    struct KillRules {
        float victimMinSeconds = 0; // 0: any victim
        float shotReach = 0;        // 0: any distance
        float shotSeconds = 0;
    } kills;

    // How fast heroes come: a player's next hero no sooner than `respawnSeconds` after its
    // last one was destroyed; the room's own heroes (bots) at `roomHeroesPerSecond`, at most
    // `roomHeroBurst` at once. A hero refused so counts as rule breaking.
    struct HeroPace {
        float respawnSeconds = 0;      // 0: at once
        float roomHeroesPerSecond = 0; // 0: no limit
        int roomHeroBurst = 1;
    } heroPace;

    // Motion of heroes, judged on every transform of one. A hero drives at most `speed` plus
    // the speed bonuses of its live parts (units a second) and turns by at most its turning
    // fraction a second, `turn` plus the parts' turning bonuses, each with `tolerance` over it
    // for jitter and late packets; after a pause in its updates it may make up at most
    // `catchUpSeconds` of that. A transform past it is clamped to what the hero could have
    // done; a hero is kept inside the arena square of `arenaHalf`; an update more than
    // `teleport` units from the one before it is refused (no motion of the game makes one).
    // None of these costs a strike: they change nothing the others see but the one hero.
    struct PartBonus {
        std::string templateName;
        float speed = 0;
        float turn = 0;
    };
    struct MotionRules {
        float speed = 0; // 0: motion is not judged
        float turn = 0;
        std::vector<PartBonus> partBonuses;
        float tolerance = 0.25f;
        float catchUpSeconds = 1;
        float arenaHalf = 0; // 0: no arena
        float teleport = 0;  // 0: no update is too far
    } motion;

    // The player property that is a player's score, and the controller call whose argument is
    // a room-owned hero's (a bot's), are at most what the match can have given in the time
    // since the player joined or the hero was made: `startMax`, `perKill` for each kill
    // credited to its heroes, `perPickup` for each pickup it can have taken (`pickupsAtStart`,
    // then `pickupsPerSecond`). A higher one is refused, told and counted, and the last one
    // stands. A join brings no score of an earlier match above what a start gives.
    struct ScoreRules {
        std::string property; // empty: players' scores are not judged
        std::string botCall;  // empty: bots' scores are not judged
        int startMax = 0;
        int perKill = 0;
        int perPickup = 0;
        float pickupsAtStart = 0;
        float pickupsPerSecond = 0;
    } score;

    // Closing another player's connection (the master's idle rule): only for a player whose
    // hero has stood still, by the transforms the host relayed, for `idleSeconds` (less
    // `idleTolerance`, for the master's clock and the updates on their way).
    float idleSeconds = 0; // 0: the master closes whom it asks to
    float idleTolerance = 1;

    // Players' names, at a join and at a change: a name outside the rule is replaced by what
    // fits of it, or, when nothing does, by `nameFallback` and the actor number.
    engine::NameLimits names; // characters 0: names are not judged
    std::string nameFallback = "Player";

    // Player properties that belong to players only: a room keeper may not set them.
    std::vector<std::string> playerOnlyProperties;

    // A client whose refused requests pile up beyond `strikeLimit` is disconnected; the pile
    // shrinks by `strikesForgivenPerSecond`.
    float strikeLimit = 0; // 0: never disconnected
    float strikesForgivenPerSecond = 0.2f;

    // Motion: a hero farther than `farDistance` from a client's own hero reaches that client
    // at most `farRate` times a second (the latest transform, held until it is due).
    float farDistance = 0; // 0: every transform goes on at once
    float farRate = 5;

    // Relay: a batch names each view once (its last transform wins), and a view's updates go
    // on at most `transformsPerSecond`, `transformBurst` at once; faster ones wait, the latest
    // replacing the one before, until the view is due. A room hands its members at most
    // `relayBytesPerMember` bytes of transforms a second for each member; past it the updates
    // wait in the same way.
    struct RelayRules {
        float transformsPerSecond = 0; // 0: every update goes on
        int transformBurst = 3;
        float relayBytesPerMember = 0; // 0: no budget
    } relay;
};

} // namespace net
