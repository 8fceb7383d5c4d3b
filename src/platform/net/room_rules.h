// The rules of control a room host enforces on every message, because a modified client can
// send anything. The host itself knows no game: the game names its hero template, its parts,
// its remote calls and its score property here when it makes the host. A rule whose name or
// limit is left empty is not applied, so a host with the default rules takes any creation
// and any call (the network service's own tests use it so).
#pragma once

#include <string>
#include <vector>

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

    // Remote calls. When any is named here, no other method is relayed.
    // Relayed only from the client that controls the view they are made on.
    std::vector<std::string> controllerCalls;
    // Relayed only from a client that has just destroyed, by networked destruction, a hero it
    // controlled: once per such destruction, in the same batch (one frame) or the next.
    std::string rewardCall;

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
};

} // namespace net
