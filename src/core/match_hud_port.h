// What the hero needs of the match HUD, as an interface, so that the hero never includes the
// HUD: the local player's hero binds itself to the HUD at its start and reports to it what
// the HUD shows (the part counter, the ping, its death and final score). The HUD implements
// it and publishes itself as this port at its start (engine/port_registry.h).
#pragma once

#include <string>

namespace engine {
class Entity;
}

// How the local player's hero died, for the end panel.
struct HeroDeath {
    std::string killer; // the shooter's name
    bool killerIsBot = false;
    float livedSeconds = 0;
};

class MatchHudPort {
public:
    // The HUD shows this hero (the local player's) from now on.
    virtual void bindHero(engine::Entity& hero) = 0;
    // The HUD shows the on-screen steering buttons (a phone) instead of steering by mouse.
    virtual bool touchControls() const = 0;
    // The part counter: parts on the hero and the most it can grow to.
    virtual void showPartCount(int parts, int maxParts) = 0;
    // The latest round-trip time to the room, in milliseconds.
    virtual void showPing(int milliseconds) = 0;
    // The local player's hero was destroyed: the end of the match for the player begins.
    virtual void heroDied(HeroDeath death) = 0;
    // A hero is going (its destroy hook): if it is the one shown, its score is its final one.
    virtual void heroGone(const engine::Entity& hero, int finalScore) = 0;

protected:
    ~MatchHudPort() = default;
};
