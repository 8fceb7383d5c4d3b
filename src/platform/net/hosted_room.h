// Internal to the room host: a room as the host keeps it, with its members and the records of
// its live networked entities (what a late joiner receives, and what the rules count).
#pragma once

#include <algorithm>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/math.h"
#include "platform/net/net_messages.h"
#include "platform/net/room_rules.h"

namespace net::hosting {

// A token bucket: `tokens` as of `at`, refilled at a rate up to a capacity (both given where
// it is used). Starts full.
struct Bucket {
    double tokens = -1; // full on first use
    double at = 0;

    // Refills it to `now` and takes `cost` when it holds that much.
    bool take(double now, double rate, double capacity, double cost = 1) {
        refill(now, rate, capacity);
        if (tokens < cost) {
            return false;
        }
        tokens -= cost;
        return true;
    }
    void refill(double now, double rate, double capacity) {
        tokens = tokens < 0 ? capacity : std::min(capacity, tokens + (now - at) * rate);
        at = now;
    }
};

// A hero's motion as the host judges it: where its controller last claimed it was, what it
// may still travel and turn at once, and since when it stands still.
struct HeroMotion {
    engine::Vec3 claimed;
    Bucket travel;  // units
    Bucket turning; // degrees
    double stillSince = 0;
};

// How a player's hero started, as the host judged it: the parts of its design it took (each
// taken once), whether its design was refused, and until when it is in its spawn grace.
struct HeroStart {
    std::vector<RoomRules::DesignedPart> design;
    std::vector<bool> designPlaced;
    bool designRefused = false;
    double graceUntil = 0; // on the host's clock; 0: none
};

// A live networked entity as the host keeps it: its creation with the last local transform
// its controller sent, and what the rules need to know about it.
struct Object {
    wire::Create create;
    double createdAt = 0; // on the host's clock
    bool hero = false;
    int heroView = 0; // a part: the view of its hero
    int parts = 0;    // a hero: its live parts
    int kills = 0;    // a hero: the kills credited to it
    // A part: its bonuses to its hero's speed and turning. A hero: the sums over its live
    // parts of the bonuses above zero (`Up`) and below (`Down`).
    float speedBonus = 0, turnBonus = 0;
    float speedUp = 0, speedDown = 0, turnUp = 0;
    HeroMotion motion;
    // Relaying: the view's pace, and its latest transform when it waits for its turn.
    Bucket relayPace;
    bool relayWaiting = false;
    int waitingSender = 0;
    wire::ViewTransform waitingTransform;
    HeroStart start{}; // a player's hero
};

struct Member {
    int connection = 0;
    wire::PlayerInfo info;
    double joinedAt = 0;
    int kills = 0; // credited to its heroes in this room
};

struct Room {
    std::string name;
    std::string lobby; // region and game version: rooms are only found within one lobby
    std::string region;
    std::string gameVersion;
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 0;
    int nextActor = 1;
    int master = 0;
    int previousMaster = 0;
    double masterChangedAt = -1e9;
    int keeper = 0;                // the keeper's actor, 0 without one
    std::map<int, Member> members; // by actor number, the keeper included
    // Players waiting for the keeper to come in before they join (connection ids, in order),
    // and until when they wait; whether a keeper is on its way, or when to ask again.
    std::vector<int> waiting;
    double keeperDeadline = 0;
    bool keeperPromised = false;
    double keeperAskAt = 0;
    // The live networked entities, in creation order, found by view id through `byView`. A
    // list, so that entries stay put while others come and go.
    std::list<Object> objects;
    std::unordered_map<int, std::list<Object>::iterator> byView;

    // The hero of each player that has one, and how many heroes the room owns.
    std::unordered_map<int, int> heroOf;
    int roomHeroes = 0;
    Bucket roomHeroPace; // creations of room-owned heroes
    // Relaying: the views whose latest transform waits for its turn, and the room's budget of
    // transform bytes to its members.
    std::vector<int> relayWaiting;
    Bucket relayBudget;

    Object* findObject(int viewId) {
        auto it = byView.find(viewId);
        return it == byView.end() ? nullptr : &*it->second;
    }
    void addObject(Object o) {
        const int id = o.create.viewId;
        if (o.heroView) {
            if (Object* hero = findObject(o.heroView)) {
                addBonus(*hero, o, 1);
            }
        }
        if (o.hero) {
            if (o.create.ownerActor == 0) {
                ++roomHeroes;
            } else {
                heroOf[o.create.ownerActor] = id;
            }
        }
        byView[id] = objects.insert(objects.end(), std::move(o));
    }
    void eraseObject(int viewId) {
        auto it = byView.find(viewId);
        if (it == byView.end()) {
            return;
        }
        const Object& o = *it->second;
        if (o.heroView) {
            if (Object* hero = findObject(o.heroView)) {
                --hero->parts;
                addBonus(*hero, o, -1);
            }
        }
        if (o.hero) {
            if (o.create.ownerActor == 0) {
                --roomHeroes;
            } else if (auto h = heroOf.find(o.create.ownerActor);
                       h != heroOf.end() && h->second == viewId) {
                heroOf.erase(h);
            }
        }
        objects.erase(it->second);
        byView.erase(it);
    }
    void clearObjects() {
        objects.clear();
        byView.clear();
        heroOf.clear();
        roomHeroes = 0;
        relayWaiting.clear();
    }
    // A part's bonuses join (sign 1) or leave (-1) its hero's sums.
    static void addBonus(Object& hero, const Object& part, float sign) {
        (part.speedBonus > 0 ? hero.speedUp : hero.speedDown) += sign * part.speedBonus;
        if (part.turnBonus > 0) {
            hero.turnUp += sign * part.turnBonus;
        }
    }
    // The actor whose copy of an entity is its own: the owner, or the master for room-owned.
    int controllerOf(const Object& o) const {
        return o.create.ownerActor == 0 ? master : o.create.ownerActor;
    }
    int playerCount() const { return static_cast<int>(members.size()) - (keeper ? 1 : 0); }
    int capacity() const {
        return maxPlayers == 0 ? wire::kMaxRoomPlayers
                               : std::min(maxPlayers, wire::kMaxRoomPlayers);
    }
    bool joinable() const {
        return isOpen && playerCount() + static_cast<int>(waiting.size()) < capacity() &&
               nextActor <= wire::kMaxActor;
    }
};

} // namespace net::hosting
