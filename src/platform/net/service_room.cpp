// The network service's room: the players as the host reports them, the master, joining and
// leaving, and the room-synchronised scene load.
#include "platform/engine/log.h"
#include "platform/net/service_impl.h"

namespace net {

using namespace wire;

namespace {

// The local flag comes from comparing actor numbers, so localActor must already hold this room's
// value: with localActor 3, only the entry for actor 3 becomes local.
Player toPlayer(const PlayerInfo& info, int localActor) {
    return Player{info.actor, info.nickname, info.actor == localActor, info.properties,
                  info.keeper};
}

} // namespace

Player* NetworkService::Impl::findPlayer(int actor) {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
}

// Destroys the entities of the views still alive and empties the room's tables. The client state
// is left alone: each caller sets it as its own case needs.
void NetworkService::Impl::dropRoom() {
    for (const auto& [id, ref] : views) {
        if (NetworkView* v = ref.get(); v && !v->destroyed()) {
            engine.destroy(&v->entity());
        }
    }
    views.clear();
    mine.clear();
    gliding.clear();
    players.clear();
    room.clear();
    localActor = 0;
    masterActor = 0;
}

// Only a join still in progress falls back to the idle state; in any other state the failure is
// reported without a state change.
void NetworkService::Impl::handle(const JoinFailed& m, bool) {
    redirected = false;
    if (state == ClientState::Joining) {
        state = idleState();
    }
    if (m.random) {
        fire([](NetBehaviour& b) { b.onJoinRandomFailed(); });
    } else {
        engine::logWarning("net: the room was not created: " + m.reason);
    }
}

// The join goes on (a keeper may still come): only heard of, for whoever shows it.
void NetworkService::Impl::handle(const RoomWaiting& m, bool) {
    engine::logInfo("net: waiting for a room: " + m.reason);
    roomWaiting = true;
    announce({.kind = NetworkEvent::Kind::WaitingForRoom});
}

void NetworkService::Impl::handle(const Joined& m, bool) {
    // Has to come before the assignments below, since it zeroes localActor and masterActor along
    // with clearing the old room.
    dropRoom();
    redirected = false;
    room = m.room;
    localActor = m.localActor;
    masterActor = m.masterActor;
    for (const PlayerInfo& p : m.players) {
        players[p.actor] = toPlayer(p, localActor);
    }
    // When the host's list lacks this client, its entry is made from the player kept for outside a
    // room, under the new actor number.
    if (!findPlayer(localActor)) {
        Player self = outside;
        self.actorNumber = localActor;
        self.isLocal = true;
        players[localActor] = self;
    }
    state = ClientState::Joined;
    announce({.kind = NetworkEvent::Kind::JoinedRoom, .room = room});
    fire([](NetBehaviour& b) { b.onJoinedRoom(); });
}

void NetworkService::Impl::handle(const PlayerJoined& m, bool) {
    if (holdsRoom()) {
        players[m.player.actor] = toPlayer(m.player, localActor);
    }
}

void NetworkService::Impl::handle(const PlayerLeft& m, bool) {
    if (Player* p = findPlayer(m.actor)) {
        // Copied before the erase, which would leave the pointer dangling; the callbacks run when
        // the player is already out of the table.
        const Player gone = *p;
        players.erase(m.actor);
        fire([&](NetBehaviour& b) { b.onPlayerLeftRoom(gone); });
    }
}

void NetworkService::Impl::handle(const MasterChange& m, bool) {
    if (!holdsRoom()) {
        return;
    }
    masterActor = m.actor;
    // sendTransforms only drops entries from this list, so views whose control arrives with the
    // new master must be gathered here. The glide after it puts them at the last heard transform,
    // so a midpoint of the glide is not taken for a move.
    rebuildMine();
    glide(); // what control came to stops gliding
    if (Player* p = findPlayer(m.actor)) {
        const Player master = *p;
        fire([&](NetBehaviour& b) { b.onMasterClientSwitched(master); });
    }
}

void NetworkService::Impl::handle(const PlayerProperty& m, bool) {
    if (Player* p = findPlayer(m.actor)) {
        p->properties[m.key] = m.value;
    }
}

void NetworkService::Impl::handle(const PlayerNickname& m, bool) {
    if (Player* p = findPlayer(m.actor)) {
        p->nickname = m.nickname;
    }
}

void NetworkService::Impl::handle(const LoadScene& m, bool) {
    if (!autoSync) {
        engine::logInfo("net: the room's scene load of \"" + m.scene +
                        "\" is not followed: automatic scene synchronisation is off");
    } else if (!engine.hasScene(m.scene)) {
        engine::logWarning("net: the room's scene load of \"" + m.scene +
                           "\" dropped: no such scene");
    } else {
        engine.loadScene(m.scene);
    }
}

// Asked for, or the host's own (a keeper sent away with the last player).
void NetworkService::Impl::handle(const Left&, bool) {
    dropRoom();
    // A client in another state, such as Joining, keeps it, but the departure is still announced.
    if (state == ClientState::Leaving || state == ClientState::Joined) {
        state = idleState();
    }
    announce({.kind = NetworkEvent::Kind::LeftRoom});
    fire([](NetBehaviour& b) { b.onLeftRoom(); });
}

} // namespace net
