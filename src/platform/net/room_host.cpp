#include "platform/net/room_host.h"

#include <algorithm>
#include <list>
#include <map>
#include <unordered_map>

#include "platform/engine/log.h"
#include "platform/net/net_messages.h"

namespace net {

using namespace wire;

namespace {

struct Member {
    int connection = 0;
    PlayerInfo info;
};

struct Room {
    std::string name;
    std::string lobby; // region and game version: rooms are only found within one lobby
    bool isVisible = true;
    bool isOpen = true;
    int maxPlayers = 0;
    int nextActor = 1;
    int master = 0;
    std::map<int, Member> members; // by actor number
    // The live networked entities, in creation order, each with the last local transform
    // its controller sent; found by view id through `byView`. A list, so that entries stay
    // put while others come and go.
    std::list<Create> objects;
    std::unordered_map<int, std::list<Create>::iterator> byView;

    Create* findObject(int viewId) {
        auto it = byView.find(viewId);
        return it == byView.end() ? nullptr : &*it->second;
    }
    void addObject(const Create& c) { byView[c.viewId] = objects.insert(objects.end(), c); }
    void eraseObject(int viewId) {
        auto it = byView.find(viewId);
        if (it != byView.end()) {
            objects.erase(it->second);
            byView.erase(it);
        }
    }
    void clearObjects() {
        objects.clear();
        byView.clear();
    }
    // The actor whose copy of an entity is its own: the owner, or the master for room-owned.
    int controllerOf(const Create& c) const { return c.ownerActor == 0 ? master : c.ownerActor; }

    int capacity() const {
        return maxPlayers == 0 ? kMaxRoomPlayers : std::min(maxPlayers, kMaxRoomPlayers);
    }
    bool joinable() const {
        return isOpen && static_cast<int>(members.size()) < capacity() && nextActor <= kMaxActor;
    }
};

struct Connection {
    RoomHost::Sink sink;
    bool greeted = false;
    std::string lobby;
    Room* room = nullptr;
    int actor = 0;
};

void refuse(const std::string& why) {
    engine::logWarning("net host: refused: " + why);
}

} // namespace

struct RoomHost::Impl {
    RoomHostDef def;
    std::map<int, Connection> connections;
    int nextConnection = 1;
    std::vector<std::unique_ptr<Room>> rooms;
    int nextRoomSerial = 1;
    Traffic traffic;

    void send(int connection, const Message& m) {
        auto it = connections.find(connection);
        if (it != connections.end() && it->second.sink) {
            ++traffic.notices;
            it->second.sink(encode(m));
        }
    }
    void toRoom(Room& room, const Message& m, int exceptActor = 0) {
        const std::vector<std::uint8_t> bytes = encode(m);
        for (const auto& [actor, member] : room.members) {
            if (actor == exceptActor) {
                continue;
            }
            auto it = connections.find(member.connection);
            if (it != connections.end() && it->second.sink) {
                ++traffic.notices;
                it->second.sink(bytes);
            }
        }
    }

    Room* findRoom(const std::string& name) {
        for (auto& r : rooms) {
            if (r->name == name) {
                return r.get();
            }
        }
        return nullptr;
    }

    void join(Room& room, int connection, Connection& conn, std::string nickname,
              Properties properties) {
        const int actor = room.nextActor++;
        if (room.master == 0) {
            room.master = actor;
        }
        PlayerInfo info{actor, std::move(nickname), std::move(properties)};
        room.members[actor] = Member{connection, info};
        conn.room = &room;
        conn.actor = actor;

        Joined joined{room.name, actor, room.master, {}};
        for (const auto& [a, m] : room.members) {
            joined.players.push_back(m.info);
        }
        send(connection, joined);
        // A late joiner gets every live entity, in the order it was made.
        for (const Create& c : room.objects) {
            send(connection, c);
        }
        toRoom(room, PlayerJoined{info}, actor);
    }

    // The player leaves: its own entities go on the others, the master role moves on, and an
    // empty room is closed.
    void removeMember(Connection& conn) {
        Room* room = conn.room;
        const int actor = conn.actor;
        conn.room = nullptr;
        conn.actor = 0;
        if (!room) {
            return;
        }
        room->members.erase(actor);
        std::vector<int> gone;
        for (const Create& c : room->objects) {
            if (c.ownerActor == actor) {
                gone.push_back(c.viewId);
            }
        }
        for (int viewId : gone) {
            room->eraseObject(viewId);
        }
        if (room->members.empty()) {
            closeRoom(room);
            return;
        }
        sendDestroyed(*room, gone, 0);
        toRoom(*room, PlayerLeft{actor});
        if (room->master == actor) {
            room->master = room->members.begin()->first;
            toRoom(*room, MasterChange{room->master, actor});
        }
    }

    void detach(int connection) {
        auto it = connections.find(connection);
        if (it == connections.end()) {
            return;
        }
        removeMember(it->second);
        connections.erase(it);
    }

    void closeRoom(Room* room) {
        std::erase_if(rooms, [room](const std::unique_ptr<Room>& r) { return r.get() == room; });
    }

    void sendDestroyed(Room& room, const std::vector<int>& ids, int exceptActor) {
        for (std::size_t i = 0; i < ids.size(); i += kMaxIdsPerMessage) {
            const std::size_t end = std::min(ids.size(), i + kMaxIdsPerMessage);
            Destroy d;
            d.viewIds.assign(ids.begin() + static_cast<std::ptrdiff_t>(i),
                             ids.begin() + static_cast<std::ptrdiff_t>(end));
            toRoom(room, d, exceptActor);
        }
    }

    // --- requests ------------------------------------------------------------------------

    void handle(int id, Connection& conn, const Hello& m) {
        if (conn.greeted) {
            refuse("a second hello");
            return;
        }
        conn.greeted = true;
        conn.lobby = m.region + "/" + m.gameVersion;
        send(id, Welcome{def.pingMs});
    }

    void handle(int id, Connection& conn, const JoinRandom& m) {
        if (conn.room) {
            refuse("a random join from a client already in a room");
            return;
        }
        for (auto& r : rooms) {
            if (r->lobby == conn.lobby && r->isVisible && r->joinable()) {
                join(*r, id, conn, m.nickname, m.properties);
                return;
            }
        }
        send(id, JoinFailed{true, "no open room"});
    }

    void handle(int id, Connection& conn, const CreateRoom& m) {
        if (conn.room) {
            refuse("a room creation from a client already in a room");
            return;
        }
        std::string name = m.name;
        if (name.empty()) {
            do {
                name = "room-" + std::to_string(nextRoomSerial++);
            } while (findRoom(name));
        } else if (findRoom(name)) {
            send(id, JoinFailed{false, "a room named \"" + name + "\" exists"});
            return;
        }
        auto room = std::make_unique<Room>();
        room->name = name;
        room->lobby = conn.lobby;
        room->isVisible = m.isVisible;
        room->isOpen = m.isOpen;
        room->maxPlayers = m.maxPlayers;
        rooms.push_back(std::move(room));
        join(*rooms.back(), id, conn, m.nickname, m.properties);
    }

    void handle(int id, Connection& conn, const LeaveRoom&) {
        if (!conn.room) {
            refuse("leaving without a room");
            return;
        }
        removeMember(conn);
        send(id, Left{});
    }

    void handle(int, Connection& conn, const MasterChange& m) {
        Room& room = *conn.room;
        if (!room.members.count(m.actor)) {
            refuse("master change to actor " + std::to_string(m.actor) + ", not in the room");
            return;
        }
        if (m.expected != room.master) {
            // A crossing request already moved the role: this one is out of date.
            engine::logInfo("net host: master change to actor " + std::to_string(m.actor) +
                            " ignored: the master is actor " + std::to_string(room.master));
            return;
        }
        if (m.actor == room.master) {
            return;
        }
        const int previous = room.master;
        room.master = m.actor;
        toRoom(room, MasterChange{m.actor, previous});
    }

    void handle(int, Connection& conn, const CloseConnection& m) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            refuse("closing a connection is for the master client");
            return;
        }
        auto it = room.members.find(m.actor);
        if (it == room.members.end() || m.actor == conn.actor) {
            refuse("closing the connection of actor " + std::to_string(m.actor));
            return;
        }
        const int target = it->second.connection;
        send(target, Disconnected{DisconnectCause::DisconnectByServer});
        detach(target);
    }

    void handle(int, Connection& conn, const PlayerProperty& m) {
        if (m.actor != 0 && m.actor != conn.actor) {
            refuse("a property for another player");
            return;
        }
        Member& self = conn.room->members[conn.actor];
        if (!self.info.properties.count(m.key) && self.info.properties.size() >= kMaxProperties) {
            refuse("more than " + std::to_string(kMaxProperties) + " properties");
            return;
        }
        self.info.properties[m.key] = m.value;
        toRoom(*conn.room, PlayerProperty{conn.actor, m.key, m.value}, conn.actor);
    }

    void handle(int, Connection& conn, const PlayerNickname& m) {
        if (m.actor != 0 && m.actor != conn.actor) {
            refuse("a nickname for another player");
            return;
        }
        conn.room->members[conn.actor].info.nickname = m.nickname;
        toRoom(*conn.room, PlayerNickname{conn.actor, m.nickname}, conn.actor);
    }

    void handle(int, Connection& conn, const Create& m) {
        Room& room = *conn.room;
        if (m.viewId / kViewsPerActor != conn.actor) {
            refuse("view " + std::to_string(m.viewId) + " is outside the range of actor " +
                   std::to_string(conn.actor));
            return;
        }
        if (m.ownerActor != conn.actor && !(m.ownerActor == 0 && room.master == conn.actor)) {
            refuse("a creation owned by actor " + std::to_string(m.ownerActor) + " from actor " +
                   std::to_string(conn.actor));
            return;
        }
        if (room.findObject(m.viewId)) {
            refuse("view " + std::to_string(m.viewId) + " exists");
            return;
        }
        room.addObject(m);
        toRoom(room, m, conn.actor);
    }

    void handle(int, Connection& conn, const Destroy& m) {
        Room& room = *conn.room;
        std::vector<int> accepted;
        for (int viewId : m.viewIds) {
            const Create* object = room.findObject(viewId);
            if (!object) {
                continue; // already gone with its owner
            }
            if (room.controllerOf(*object) != conn.actor) {
                refuse("destroying view " + std::to_string(viewId) + " from actor " +
                       std::to_string(conn.actor) + ", which does not control it");
                continue;
            }
            room.eraseObject(viewId);
            accepted.push_back(viewId);
        }
        sendDestroyed(room, accepted, conn.actor);
    }

    void handle(int, Connection& conn, const DestroyAll&) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            refuse("destroying everything is for the master client");
            return;
        }
        room.clearObjects();
        toRoom(room, DestroyAll{}, conn.actor);
    }

    void handle(int, Connection& conn, const Rpc& m) {
        Rpc out = m;
        out.senderActor = conn.actor;
        toRoom(*conn.room, out); // every copy, the sender's own included
    }

    void handle(int, Connection& conn, const LoadScene& m) {
        Room& room = *conn.room;
        if (room.master != conn.actor) {
            refuse("a room scene load is for the master client");
            return;
        }
        // Every following client loses its copies with the old scene.
        room.clearObjects();
        toRoom(room, m, conn.actor);
    }

    // Only the controller of a view may move it: the others' transforms are refused (one
    // logged line per batch). Views that are gone (destroyed, or left with their owner while
    // the batch was on its way) are skipped without a word. What is accepted goes into the
    // creation records and on to the other members as one batch.
    void handle(int, Connection& conn, const Transforms& m) {
        if (m.senderActor != 0 && m.senderActor != conn.actor) {
            refuse("transforms in the name of actor " + std::to_string(m.senderActor));
            return;
        }
        Room& room = *conn.room;
        ++traffic.transformBatches;
        Transforms out{conn.actor, {}};
        out.views.reserve(m.views.size());
        int refused = 0;
        int firstRefused = 0;
        for (const ViewTransform& t : m.views) {
            Create* object = room.findObject(t.viewId);
            if (!object) {
                continue;
            }
            if (room.controllerOf(*object) != conn.actor) {
                if (refused++ == 0) {
                    firstRefused = t.viewId;
                }
                continue;
            }
            object->position = t.position;
            object->rotation = t.rotation;
            out.views.push_back(t);
        }
        traffic.transformsAccepted += static_cast<std::int64_t>(out.views.size());
        traffic.transformsRefused += refused;
        if (refused > 0) {
            refuse(std::to_string(refused) + " transform(s) from actor " +
                   std::to_string(conn.actor) + ", which does not control view " +
                   std::to_string(firstRefused));
        }
        if (!out.views.empty()) {
            toRoom(room, out, conn.actor);
        }
    }

    template <class M> void dispatch(int id, Connection& conn, const M& m) {
        constexpr Kind k = M::kKind;
        if constexpr (k == Kind::Welcome || k == Kind::ConnectFailed || k == Kind::JoinFailed ||
                      k == Kind::Joined || k == Kind::PlayerJoined || k == Kind::PlayerLeft ||
                      k == Kind::Left || k == Kind::Disconnected) {
            refuse(std::string(kindName(k)) + " is not a request");
        } else if constexpr (k == Kind::Hello) {
            handle(id, conn, m);
        } else if (!conn.greeted) {
            refuse(std::string(kindName(k)) + " before hello");
        } else if constexpr (k == Kind::JoinRandom || k == Kind::CreateRoom ||
                             k == Kind::LeaveRoom) {
            handle(id, conn, m);
        } else if (!conn.room) {
            refuse(std::string(kindName(k)) + " from a client outside a room");
        } else {
            handle(id, conn, m);
        }
    }
};

RoomHost::RoomHost(RoomHostDef def) : impl_(std::make_unique<Impl>()) {
    impl_->def = def;
}

RoomHost::~RoomHost() = default;

int RoomHost::attach(Sink sink) {
    const int id = impl_->nextConnection++;
    impl_->connections[id].sink = std::move(sink);
    return id;
}

void RoomHost::detach(int connection) {
    impl_->detach(connection);
}

void RoomHost::receive(int connection, const std::uint8_t* bytes, std::size_t size) {
    auto it = impl_->connections.find(connection);
    if (it == impl_->connections.end()) {
        return; // a link the host has closed; the client learns it from its queue
    }
    std::optional<Message> m = decode(bytes, size);
    if (!m) {
        return;
    }
    ++impl_->traffic.requests;
    std::visit([&](const auto& msg) { impl_->dispatch(connection, it->second, msg); }, *m);
}

std::vector<RoomHost::RoomInfo> RoomHost::rooms() const {
    std::vector<RoomInfo> out;
    for (const auto& r : impl_->rooms) {
        out.push_back({r->name, static_cast<int>(r->members.size()), r->maxPlayers, r->isOpen,
                       r->isVisible, r->master, static_cast<int>(r->objects.size())});
    }
    return out;
}

RoomHost::Traffic RoomHost::traffic() const {
    return impl_->traffic;
}

void RoomHost::resetTraffic() {
    impl_->traffic = {};
}

int RoomHost::connectionCount() const {
    return static_cast<int>(impl_->connections.size());
}

int RoomHost::pingMs() const {
    return impl_->def.pingMs;
}

} // namespace net
