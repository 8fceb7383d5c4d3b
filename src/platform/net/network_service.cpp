/*
 * Runs a game client's side of a room-based network service: connecting, joining rooms and keeping
 * networked entities alike across clients. Public calls check the client's state, then encode
 * requests into an outbox, which goes out in batches at the frame's end or at once outside a
 * frame. Answers come in through deliverEvents, which decodes the inbox and hands each message to
 * apply; apply settles the shared state before it fires event handlers. A session number, raised
 * when a link opens or closes, keeps an old link's messages from being taken for a new one's. Each
 * frame needs deliverEvents first and endFrame last.
 */
#include "platform/net/network_service.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/engine/log.h"
#include "platform/net/service_impl.h"
#include "platform/net/socket_link.h"

namespace net {

using namespace wire;

namespace {

constexpr const char* kOfflineRegion = "offline";

bool isRegion(std::string_view r) {
    return r == "eu" || r == "us" || r == "asia";
}

// A NaN, an infinity or a component beyond kMaxCoordinate in either direction makes the vector
// unusable: create refuses it, and sendTransforms leaves it out.
bool usable(engine::Vec3 p) {
    for (float f : {p.x, p.y, p.z}) {
        if (!std::isfinite(f) || std::fabs(f) > kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

bool usable(engine::Quat q) {
    for (float f : {q.x, q.y, q.z, q.w}) {
        if (!std::isfinite(f) || std::fabs(f) > kMaxCoordinate) {
            return false;
        }
    }
    return true;
}

// Bit for bit, so that a value that cannot be sent (not a number) counts as unchanged after
// the first attempt instead of being retried every frame.
bool sameBits(engine::Vec3 a, engine::Vec3 b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameBits(engine::Quat a, engine::Quat b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Fills the aggregate by position, so the order here has to follow the fields of Player.
Player toPlayer(const PlayerInfo& info, int localActor) {
    return Player{info.actor, info.nickname, info.actor == localActor, info.properties,
                  info.keeper};
}

// Runs after attachView, so a handler can already read the view's id, owner and data. An earlier
// handler may destroy a later component, hence the test before each call.
void notifyInstantiated(engine::Entity& root) {
    for (NetBehaviour* b : root.getComponents<NetBehaviour>()) {
        if (!b->destroyed()) {
            b->onNetworkInstantiate();
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------------------
// The client's state

Player* NetworkService::Impl::findPlayer(int actor) {
    auto it = players.find(actor);
    return it == players.end() ? nullptr : &it->second;
}

// Does not close a link already there: connectToRegion and setOfflineMode refuse while one exists,
// and redirect calls close first. The outbox is emptied so that nothing queued for an earlier link
// reaches this one.
void NetworkService::Impl::open(std::unique_ptr<Link> l) {
    ++session;
    link = std::move(l);
    welcomed = false;
    outbox.clear();
}

// Leaves state, offline and the room's contents to the caller: linkLost and disconnect call
// dropRoom and clear offline, while redirect keeps the state at Joining.
void NetworkService::Impl::close() {
    if (link) {
        flush(); // a goodbye (leaving the room) still goes out
        link->close();
    }
    link.reset();
    welcomed = false;
    joinWhenConnected = false;
    redirected = false;
    outbox.clear();
    pingMs = 0;
    ++session; // whatever the old connection still has queued is dropped
}

// Inside a frame the message waits for endFrame, so that a frame's requests share batches. Without
// a link it is dropped silently.
void NetworkService::Impl::send(const Message& m) {
    if (!link) {
        return;
    }
    outbox.push_back(encode(m));
    if (!engine.inFrame()) {
        flush();
    }
}

// Batches of at most kMaxBatchItems messages and kMaxMessageBytes bytes, in order.
void NetworkService::Impl::flush() {
    if (!link || outbox.empty()) {
        return;
    }
    // The outbox is swapped out first, so a message queued while a batch is being shipped waits
    // for the next flush instead of changing the vector this loop walks.
    std::vector<std::vector<std::uint8_t>> pending;
    pending.swap(outbox);
    std::vector<std::vector<std::uint8_t>> batch;
    std::size_t bytes = 0;
    auto ship = [&] {
        if (!batch.empty()) {
            link->send(encodeBatch(batch));
            batch.clear();
            bytes = 0;
        }
    };
    // A first message of 10 bytes makes bytes 14; a second of 10 joins it if 14 + 10 + 4 + 3 = 31
    // does not exceed kMaxMessageBytes. An empty batch takes its first message whatever the size,
    // so an oversized one travels alone and is not dropped here.
    for (auto& m : pending) {
        // A batch spends 3 bytes on itself and 4 on each item's length.
        if (!batch.empty() &&
            (batch.size() == kMaxBatchItems || bytes + m.size() + 4 + 3 > kMaxMessageBytes)) {
            ship();
        }
        bytes += m.size() + 4;
        batch.push_back(std::move(m));
    }
    ship();
}

// Queues an event this client makes itself. It fires at a later deliverEvents rather than inside
// the call that caused it, and the local flag exempts it from the session check, so a session
// change does not drop it.
void NetworkService::Impl::pushLocal(const Message& m) {
    inbox.push_back({session, true, encode(m)});
}

void NetworkService::Impl::linkLost(bool opened, DisconnectCause cause) {
    const bool wasOffline = offline;
    close();
    dropRoom();
    offline = false;
    // The state is final before the handlers run, so one of them can call connectToRegion again at
    // once.
    state = ClientState::Disconnected;
    engine::logWarning(std::string("net: the connection ") +
                       (opened ? "was lost" : "could not be made") + " (" + causeName(cause) + ")" +
                       (wasOffline ? " in offline mode" : ""));
    // An attempt that never got through is a failed connection, not a lost one: the match
    // room only logs it and stays where it is.
    if (opened) {
        fire([&](NetBehaviour& b) { b.onDisconnected(cause); });
    } else {
        fire([&](NetBehaviour& b) { b.onConnectFailed(cause); });
    }
}

// The room a join asked for is on another server: this link closes, and a new one to that
// server greets it as this one did and claims the seat held there. The game sees one join.
void NetworkService::Impl::redirect(const Redirect& m) {
    // Only a join under way on a server link may move. A redirect that arrives in another state
    // belongs to no join.
    if (offline || configuredHost || state != ClientState::Joining || !link) {
        engine::logWarning("net: a redirect to " + m.address + " ignored in state " +
                           net::stateName(state));
        return;
    }
    if (!parseSocketAddress(m.address)) {
        engine::logWarning("net: a redirect to \"" + m.address +
                           "\" not followed: not a ws:// or wss:// address");
        state = idleState();
        fire([](NetBehaviour& b) { b.onConnectFailed(DisconnectCause::ExceptionOnConnect); });
        return;
    }
    engine::logInfo("net: the room is on the server at " + m.address + ": joining there");
    // close clears redirected and the outbox, so the flag and the two greetings have to follow it.
    // The state stays Joining across the change, and a Welcome from the new server finds
    // redirected set and raises no second round of connect events.
    close();
    open(connectTo(m.address));
    redirected = true;
    send(Hello{helloRegion, helloVersion, keeperPass});
    send(ClaimSeat{m.ticket, outside.nickname, outside.properties});
}

// Destroys the entities and forgets who was in the room, while `outside` keeps the nickname and
// properties for the next join. The loop walks views itself, so engine.destroy must not lead back
// to unregisterView before the loop ends. With localActor at 0, allocateViewId gives out no ids.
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

// ---------------------------------------------------------------------------------------
// Networked entities

int NetworkService::Impl::allocateViewId() {
    // Ids are split by actor, so clients can make them without asking the host and still not
    // collide. With kViewsPerActor at 1000, for example, actor 2 with serial 5 gets 2005. The
    // result 0 means that no id could be given.
    if (localActor <= 0 || localActor > kMaxActor) {
        return 0;
    }
    // Tries each serial once. With 1000 views per actor the serial runs 998, 999, 1, since 999 %
    // 999 + 1 is 1. An entry whose reference has gone empty counts as free, so the ids of dead
    // views come back into use.
    for (int tries = 1; tries < kViewsPerActor; ++tries) {
        const int serial = nextSerial;
        nextSerial = nextSerial % (kViewsPerActor - 1) + 1; // 1 .. kViewsPerActor-1, wrapping
        const int id = localActor * kViewsPerActor + serial;
        auto it = views.find(id);
        if (it == views.end() || !it->second) {
            return id;
        }
    }
    return 0;
}

// Ties an entity to its network id; create uses it for this client's own entities and apply for
// those that arrive. A NetworkView already on the entity is reused. An older entry under the same
// id is overwritten, so the callers check first that the id is free.
NetworkView* NetworkService::Impl::attachView(engine::Entity& root, int viewId, int ownerActor,
                                              InstantiationData data) {
    NetworkView* view = root.getComponent<NetworkView>();
    if (!view) {
        view = root.addComponent<NetworkView>();
    }
    view->service_ = &service;
    view->viewId_ = viewId;
    view->ownerActor_ = ownerActor;
    view->data_ = std::move(data);
    // Every copy starts from the creation's transform, as the engine stored it.
    view->heardPosition_ = root.localPosition();
    view->heardRotation_ = root.localRotation();
    views[viewId] = view;
    if (controls(ownerActor)) {
        mine.emplace_back(view);
    }
    return view;
}

// An id can be in use again by the time its former view unregisters. Comparing the object ids
// keeps the late call from erasing the newer view's entry.
void NetworkService::Impl::unregisterView(const NetworkView& view) {
    auto it = views.find(view.viewId_);
    if (it != views.end() && it->second.id() == view.objectId()) {
        views.erase(it);
    }
}

// Makes the entity here at once and then tells the room, without waiting for an answer. The checks
// come before the id is taken and the entity made, so a refusal gives null and leaves nothing to
// undo.
engine::Entity* NetworkService::Impl::create(std::string_view templateName, engine::Vec3 position,
                                             engine::Quat rotation, int group,
                                             InstantiationData data, bool roomObject) {
    engine::Engine::Scope scope(engine);
    const std::string what = std::string(roomObject ? "instantiateRoomObject" : "instantiate") +
                             " of \"" + std::string(templateName) + "\"";
    if (!joined()) {
        engine::logError("net: " + what + " needs a room (state " + net::stateName(state) + ")");
        return nullptr;
    }
    if (roomObject && masterActor != localActor) {
        engine::logError("net: " + what + " is for the master client");
        return nullptr;
    }
    if (templateName.empty() || templateName.size() > kMaxName ||
        !engine.resources().hasTemplate(templateName)) {
        engine::logError("net: " + what + ": no such template");
        return nullptr;
    }
    if (group < 0 || group > kMaxGroup) {
        engine::logError("net: " + what + ": group " + std::to_string(group) + " out of range");
        return nullptr;
    }
    if (const std::string why = checkData(data); !why.empty()) {
        engine::logError("net: " + what + ": creation data has " + why);
        return nullptr;
    }
    if (!usable(position) || !usable(rotation)) {
        engine::logError("net: " + what + ": position or rotation out of range");
        return nullptr;
    }
    const int viewId = allocateViewId();
    if (viewId == 0) {
        engine::logError("net: " + what + ": no free view id");
        return nullptr;
    }
    engine::Entity* root = engine.instantiate(templateName, position, rotation);
    if (!root) {
        return nullptr;
    }
    const int owner = roomObject ? 0 : localActor;
    // Passes a copy of data, because the Create message below still needs the original and moves
    // from it.
    attachView(*root, viewId, owner, data);
    // The creation goes out before anything the creation handlers send.
    send(Create{viewId, owner, std::string(templateName), position, rotation, group,
                std::move(data)});
    notifyInstantiated(*root);
    return root;
}

// Only queues the call: nothing runs here, and runRpc does the work when an Rpc message arrives.
// The name is checked first, so a misspelt or non-remote method is reported as an error even
// outside a room.
void NetworkService::Impl::sendRpc(const NetworkView& view, std::string_view method,
                                   std::optional<int> argument) {
    bool known = false;
    for (const auto& c : view.entity().components()) {
        const engine::MethodEntry* entry = c->methodTable().find(method);
        known = known || (entry && entry->remote);
    }
    if (!known) {
        engine::logError("net: no remote method \"" + std::string(method) + "\" on " +
                         view.entity().name());
        return;
    }
    if (!joined()) {
        engine::logWarning("net: remote call \"" + std::string(method) +
                           "\" outside a room (state " + net::stateName(state) + ") is dropped");
        return;
    }
    // The flag travels beside the number, so an argument of 0 and no argument stay distinct:
    // without one the message carries false and 0.
    send(Rpc{0, view.viewId_, std::string(method), argument.has_value(), argument.value_or(0)});
}

// Calls the method on each component of the view's entity that marks it as remote, so one message
// can run several handlers. A view may be destroyed while a call is on its way, so a missing one
// is only logged.
void NetworkService::Impl::runRpc(const Rpc& m) {
    auto it = views.find(m.viewId);
    NetworkView* view = it == views.end() ? nullptr : it->second.get();
    if (!view) {
        engine::logWarning("net: remote call \"" + m.method + "\" for view " +
                           std::to_string(m.viewId) + " dropped: no such view here");
        return;
    }
    // A call may add components; it runs on those present when the call arrived.
    std::vector<engine::Ref<engine::Component>> targets;
    for (const auto& c : view->entity().components()) {
        targets.emplace_back(c.get());
    }
    bool ran = false;
    const std::optional<int> argument =
        m.hasArgument ? std::optional<int>(m.argument) : std::nullopt;
    for (const auto& ref : targets) {
        engine::Component* c = ref.get();
        if (!c || c->destroyed()) {
            continue;
        }
        const engine::MethodEntry* entry = c->methodTable().find(m.method);
        // The name came in a message, so the remote flag is tested again: a method that is in the
        // table but not marked is not run.
        if (entry && entry->remote) {
            if (callObserver) {
                callObserver(*c, m.method);
            }
            entry->call(*c, argument);
            ran = true;
        }
    }
    if (!ran) {
        engine::logWarning("net: remote call \"" + m.method + "\" for view " +
                           std::to_string(m.viewId) + " dropped: no such remote method here");
    }
}

// Destroys an entity here and, in a room, asks for the same on the other clients. An entity of
// another service or with view id 0 is refused with an error, one controlled elsewhere with a
// warning.
void NetworkService::Impl::destroyNetworked(engine::Entity& entity) {
    NetworkView* view = entity.getComponent<NetworkView>();
    if (!view || view->service_ != &service || view->viewId_ == 0) {
        engine::logError("net: destroy of \"" + entity.name() + "\", which is not networked");
        return;
    }
    if (!holdsRoom()) {
        engine.destroy(&entity); // no room: this copy is the only one
        return;
    }
    if (!view->isMine()) {
        engine::logWarning("net: destroy of view " + std::to_string(view->viewId_) +
                           " refused: another client controls it");
        return;
    }
    // The whole tree goes here, so every view in it that this client controls goes everywhere.
    std::vector<int> ids;
    // Walks the tree with a stack of its own and collects the ids before engine.destroy, while the
    // components can still be read. A nested view that another client controls goes here with its
    // parent but is not listed, so the room is not asked to remove it.
    std::vector<engine::Entity*> stack{&entity};
    while (!stack.empty()) {
        engine::Entity* e = stack.back();
        stack.pop_back();
        for (NetworkView* v : e->getComponents<NetworkView>()) {
            if (v->service_ == &service && v->viewId_ != 0 && v->isMine()) {
                ids.push_back(v->viewId_);
            }
        }
        stack.insert(stack.end(), e->children().begin(), e->children().end());
    }
    engine.destroy(&entity);
    if (!joined()) {
        return;
    }
    // Cuts the list to the message limit: with a limit of 100, for example, 250 ids go out as 100,
    // 100 and 50.
    for (std::size_t i = 0; i < ids.size(); i += kMaxIdsPerMessage) {
        const std::size_t end = std::min(ids.size(), i + kMaxIdsPerMessage);
        send(Destroy{std::vector<int>(ids.begin() + static_cast<std::ptrdiff_t>(i),
                                      ids.begin() + static_cast<std::ptrdiff_t>(end))});
    }
}

// ---------------------------------------------------------------------------------------
// Transforms

void NetworkService::Impl::rebuildMine() {
    // Starts over from views because control can be gained as well as lost: sendTransforms drops
    // lost views from the list by itself but does not add any.
    mine.clear();
    for (const auto& [id, ref] : views) {
        if (NetworkView* v = ref.get(); v && controls(v->ownerActor_)) {
            mine.push_back(ref);
        }
    }
}

// Compares each controlled view with the transform last recorded for it and queues only those that
// differ, so an entity at rest costs no traffic.
void NetworkService::Impl::sendTransforms() {
    if (offline || !joined()) {
        return; // offline this is the only copy; outside a room there is no one to tell
    }
    if (motion.sendRate > 0) {
        const double t = engine.time().time;
        // At a rate of 20 the period is 0.05. Due at 1.00 and run at 1.01, the next send is due at
        // 1.05, not 1.06, so late frames do not lower the rate; run at 1.30, it is due at 1.35 and
        // the missed sends are not made up.
        const double period = 1.0 / motion.sendRate;
        // The small margin lets a frame that falls a rounding error short of the due time count as
        // on time; without it the send could slip by a whole frame.
        if (t + 1e-4 < nextTransformsAt) {
            return;
        }
        // A fixed cadence; after a long stall, the next one period from now.
        nextTransformsAt = t - nextTransformsAt > period ? t + period : nextTransformsAt + period;
    }
    Transforms batch;
    // kept never passes i, so live entries can move forward over dropped ones while the loop reads
    // on; the resize at the end cuts off the rest.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        NetworkView* v = mine[i].get();
        if (!v || v->destroyed() || !controls(v->ownerActor_)) {
            continue; // gone, or control passed to another client: dropped from the list
        }
        mine[kept++] = mine[i];
        const engine::Entity& e = v->entity();
        const engine::Vec3 p = e.localPosition();
        const engine::Quat q = e.localRotation();
        if (sameBits(p, v->heardPosition_) && sameBits(q, v->heardRotation_)) {
            continue;
        }
        // Recorded before the range check, so an unusable transform is logged once and then passes
        // as unchanged until it changes again.
        v->heardPosition_ = p;
        v->heardRotation_ = q;
        if (!usable(p) || !usable(q)) {
            engine::logWarning("net: the transform of view " + std::to_string(v->viewId_) +
                               " is out of range and is not sent");
            continue;
        }
        batch.views.push_back({v->viewId_, p, q});
        if (batch.views.size() == kMaxTransformsPerMessage) {
            send(batch);
            batch.views.clear();
        }
    }
    mine.resize(kept);
    if (!batch.views.empty()) {
        send(batch);
    }
}

// The host passes on only what the sender controls; a copy that this client controls, or
// whose controller is another than the sender as far as this client knows, is left alone
// all the same (one logged line per batch). Unknown views are skipped without a word: their
// copies went with a scene this client unloaded, or were destroyed on the way.
void NetworkService::Impl::applyTransforms(const Transforms& m) {
    int refused = 0;
    int firstRefused = 0;
    for (const ViewTransform& t : m.views) {
        auto it = views.find(t.viewId);
        NetworkView* v = it == views.end() ? nullptr : it->second.get();
        if (!v || v->destroyed()) {
            continue;
        }
        if (controls(v->ownerActor_) || controllerOf(v->ownerActor_) != m.senderActor) {
            if (refused++ == 0) {
                firstRefused = t.viewId;
            }
            continue;
        }
        engine::Entity& e = v->entity();
        if (!motion.interpolate) {
            e.setLocalPosition(t.position);
            e.setLocalRotation(t.rotation);
            // As stored, so that a client that takes control later sends only real moves.
            v->heardPosition_ = e.localPosition();
            v->heardRotation_ = e.localRotation();
            continue;
        }
        // From the update before to this one, over the time between them: at 60 frames a
        // second and 20 updates, each frame moves a third of the way, and the glide over one
        // interval ends where the next begins. (Starting from where the copy stands would
        // never move it when the updates come every frame.)
        const double now = engine.time().time;
        // A negative lastHeardAt_ means there is no earlier update to measure from. The send
        // period then stands in for the gap: 0.05 seconds at a rate of 20, or one sixtieth at rate
        // 0.
        const double fallback = motion.sendRate > 0 ? 1.0 / motion.sendRate : 1.0 / 60;
        const double since = v->lastHeardAt_ < 0 ? fallback : now - v->lastHeardAt_;
        v->lastHeardAt_ = now;
        v->glideFromPosition_ = v->heardPosition_;
        v->glideFromRotation_ = v->heardRotation_;
        v->glideStart_ = now;
        // The lower bound keeps the divisor in glide above zero when two updates arrive in one
        // frame. The upper one matters after a rest: resting entities send nothing, so a gap of 3
        // seconds would otherwise make a 3 second glide, and here makes one of 0.25.
        v->glideSeconds_ = std::clamp(since, 1.0 / 240, 0.25);
        v->heardPosition_ = t.position;
        // The sender checks the range of the four numbers but not their length, and slerp expects
        // unit quaternions.
        v->heardRotation_ = t.rotation.normalized();
        // A view already gliding is in the list; only its start, goal and times change. Adding it
        // again would have glide handle it twice a frame.
        if (!v->gliding_) {
            v->gliding_ = true;
            gliding.emplace_back(v);
        }
    }
    if (refused > 0) {
        engine::logWarning("net: " + std::to_string(refused) + " transform(s) from actor " +
                           std::to_string(m.senderActor) + " dropped: it does not control view " +
                           std::to_string(firstRefused) + " here");
    }
}

// Places each gliding copy by the time passed, not by a step per frame. In the frame an update
// arrives the fraction is 0 and the copy stands at the update before; in a glide of 0.05 seconds
// it is halfway 0.025 later.
void NetworkService::Impl::glide() {
    if (gliding.empty()) {
        return;
    }
    const double now = engine.time().time;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < gliding.size(); ++i) {
        NetworkView* v = gliding[i].get();
        if (!v || v->destroyed() || !v->gliding_) {
            continue;
        }
        engine::Entity& e = v->entity();
        if (controls(v->ownerActor_)) {
            // Control came here mid-glide: the copy stands where the room last heard it.
            v->gliding_ = false;
            e.setLocalPosition(v->heardPosition_);
            e.setLocalRotation(v->heardRotation_);
            continue;
        }
        const double a = std::clamp((now - v->glideStart_) / v->glideSeconds_, 0.0, 1.0);
        // The end is set from the heard values themselves, not interpolated, so no rounding error
        // remains.
        if (a >= 1.0) {
            v->gliding_ = false;
            e.setLocalPosition(v->heardPosition_);
            e.setLocalRotation(v->heardRotation_);
            continue;
        }
        const float f = static_cast<float>(a);
        e.setLocalPosition(engine::lerp(v->glideFromPosition_, v->heardPosition_, f));
        e.setLocalRotation(engine::slerp(v->glideFromRotation_, v->heardRotation_, f));
        gliding[kept++] = gliding[i];
    }
    gliding.resize(kept);
}

// ---------------------------------------------------------------------------------------
// What arrives

void NetworkService::Impl::apply(const Message& message, bool local) {
    // The branch is picked by the message's type at compile time, and a return inside the lambda
    // ends only this message. State is settled before an event fires, because a handler may call
    // straight back into the service.
    std::visit(
        [&](const auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, Welcome>) {
                welcomed = true;
                pingMs = m.pingMs;
                if (redirected) {
                    return; // the server a join went on to: the game was welcomed already
                }
                if (state == ClientState::ConnectingToMasterServer) {
                    state = idleState();
                }
                fire([](NetBehaviour& b) { b.onConnectedToMaster(); });
                if (!offline) {
                    fire([](NetBehaviour& b) { b.onJoinedLobby(); });
                }
                // A handler above that disconnected has cleared this flag through close, so no
                // join follows then. It is reset before the call so that one waiting join is sent
                // once.
                if (joinWhenConnected) {
                    joinWhenConnected = false;
                    service.joinRandomRoom();
                }
            } else if constexpr (std::is_same_v<M, ConnectFailed>) {
                // From the host: a join it could not place (the servers' directory is out of
                // reach); the client stays connected, outside a room.
                if (!local && state == ClientState::Joining) {
                    state = idleState();
                }
                redirected = false;
                fire([&](NetBehaviour& b) { b.onConnectFailed(m.cause); });
            } else if constexpr (std::is_same_v<M, Redirect>) {
                if (!local) {
                    redirect(m);
                }
            } else if constexpr (std::is_same_v<M, JoinFailed>) {
                redirected = false;
                // Back to idle before the event, because createRoom refuses other states and a
                // handler of onJoinRandomFailed may want to make a room.
                if (state == ClientState::Joining) {
                    state = idleState();
                }
                if (m.random) {
                    fire([](NetBehaviour& b) { b.onJoinRandomFailed(); });
                } else {
                    engine::logWarning("net: the room was not created: " + m.reason);
                }
            } else if constexpr (std::is_same_v<M, Joined>) {
                // Clears what is left of an earlier room before the new one is filled in.
                // localActor has to be stored before the players are converted, since toPlayer
                // compares against it.
                dropRoom();
                redirected = false;
                room = m.room;
                localActor = m.localActor;
                masterActor = m.masterActor;
                for (const PlayerInfo& p : m.players) {
                    players[p.actor] = toPlayer(p, localActor);
                }
                // Puts the local player in the list even when the message leaves it out, so
                // localPlayer does not fall back on `outside` in a room.
                if (!findPlayer(localActor)) {
                    Player self = outside;
                    self.actorNumber = localActor;
                    self.isLocal = true;
                    players[localActor] = self;
                }
                state = ClientState::Joined;
                fire([](NetBehaviour& b) { b.onJoinedRoom(); });
            } else if constexpr (std::is_same_v<M, PlayerJoined>) {
                if (holdsRoom()) {
                    players[m.player.actor] = toPlayer(m.player, localActor);
                }
            } else if constexpr (std::is_same_v<M, PlayerLeft>) {
                // The player is copied and erased before the event, so handlers that read the
                // player list no longer find it, while the copy stays valid for them. An unknown
                // actor raises no event.
                if (Player* p = findPlayer(m.actor)) {
                    const Player gone = *p;
                    players.erase(m.actor);
                    fire([&](NetBehaviour& b) { b.onPlayerLeftRoom(gone); });
                }
            } else if constexpr (std::is_same_v<M, MasterChange>) {
                if (holdsRoom()) {
                    // The new master is stored before control is worked out anew; glide then
                    // settles the views that came under control, before a handler or
                    // sendTransforms sees them.
                    masterActor = m.actor;
                    rebuildMine();
                    glide(); // what control came to stops gliding
                    if (Player* p = findPlayer(m.actor)) {
                        const Player master = *p;
                        fire([&](NetBehaviour& b) { b.onMasterClientSwitched(master); });
                    }
                }
            } else if constexpr (std::is_same_v<M, PlayerProperty>) {
                if (Player* p = findPlayer(m.actor)) {
                    p->properties[m.key] = m.value;
                }
            } else if constexpr (std::is_same_v<M, PlayerNickname>) {
                if (Player* p = findPlayer(m.actor)) {
                    p->nickname = m.nickname;
                }
            } else if constexpr (std::is_same_v<M, Create>) {
                if (!holdsRoom()) {
                    return;
                }
                auto it = views.find(m.viewId);
                // An entry with an empty reference is a dead view whose id may be reused, as in
                // allocateViewId.
                if (it != views.end() && it->second) {
                    engine::logWarning("net: creation of view " + std::to_string(m.viewId) +
                                       " dropped: the id is in use");
                    return;
                }
                if (!engine.resources().hasTemplate(m.templateName)) {
                    engine::logWarning("net: creation of view " + std::to_string(m.viewId) +
                                       " dropped: no template named \"" + m.templateName + "\"");
                    return;
                }
                engine::Entity* root = engine.instantiate(m.templateName, m.position, m.rotation);
                if (root) {
                    attachView(*root, m.viewId, m.ownerActor, m.data);
                    notifyInstantiated(*root);
                }
            } else if constexpr (std::is_same_v<M, Destroy>) {
                for (int id : m.viewIds) {
                    auto it = views.find(id);
                    if (NetworkView* v = it == views.end() ? nullptr : it->second.get()) {
                        engine.destroy(&v->entity());
                    }
                }
            } else if constexpr (std::is_same_v<M, DestroyAll>) {
                // Takes the entities of all owners, unlike NetworkService::destroyAll, which
                // destroys only what this client controls.
                for (const auto& [id, ref] : views) {
                    if (NetworkView* v = ref.get()) {
                        engine.destroy(&v->entity());
                    }
                }
            } else if constexpr (std::is_same_v<M, Rpc>) {
                if (holdsRoom()) {
                    runRpc(m);
                }
            } else if constexpr (std::is_same_v<M, Transforms>) {
                if (holdsRoom()) {
                    applyTransforms(m);
                }
            } else if constexpr (std::is_same_v<M, LoadScene>) {
                // A client that opted out stays in its scene. Otherwise the engine is called
                // directly and not through loadLevel, which on a master client would send
                // LoadScene again.
                if (!autoSync) {
                    engine::logInfo("net: the room's scene load of \"" + m.scene +
                                    "\" is not followed: automatic scene synchronisation is off");
                } else if (!engine.hasScene(m.scene)) {
                    engine::logWarning("net: the room's scene load of \"" + m.scene +
                                       "\" dropped: no such scene");
                } else {
                    engine.loadScene(m.scene);
                }
            } else if constexpr (std::is_same_v<M, Left>) {
                dropRoom();
                // Asked for, or the host's own (a keeper sent away with the last player).
                if (state == ClientState::Leaving || state == ClientState::Joined) {
                    state = idleState();
                }
                fire([](NetBehaviour& b) { b.onLeftRoom(); });
            } else if constexpr (std::is_same_v<M, Disconnected>) {
                // If the game called connectToRegion again before this was delivered, the state is
                // already that of the new connection and stays.
                if (local) {
                    // This client's own disconnect: the room was dropped in the call.
                    if (state == ClientState::Disconnecting) {
                        state = ClientState::Disconnected;
                    }
                } else {
                    // close raises the session, so deliverEvents skips what the old link still has
                    // in the inbox.
                    close();
                    dropRoom();
                    offline = false;
                    state = ClientState::Disconnected;
                }
                fire([&](NetBehaviour& b) { b.onDisconnected(m.cause); });
            } else if constexpr (std::is_same_v<M, Refused>) {
                ++refusedCount;
                engine::logWarning("net: the room refused a request (" +
                                   std::string(kindName(static_cast<Kind>(m.request))) +
                                   "): " + m.reason);
            } else if constexpr (std::is_same_v<M, Batch>) {
                const std::uint32_t at = session;
                for (const auto& item : m.items) {
                    if (!local && session != at) {
                        break; // a handler closed the connection
                    }
                    // An item that does not decode is skipped and the rest still run. Refusing a
                    // nested batch keeps this recursion one level deep.
                    std::optional<Message> inner = decode(item);
                    if (inner && std::holds_alternative<Batch>(*inner)) {
                        engine::logWarning("net: dropped a message: a batch inside a batch");
                    } else if (inner) {
                        apply(*inner, local);
                    }
                }
            } else {
                engine::logWarning(std::string("net: dropped a message: ") + kindName(M::kKind) +
                                   " is not for a client");
            }
        },
        message);
}

// ---------------------------------------------------------------------------------------
// The service

NetworkService::NetworkService(engine::Engine& engine)
    : impl_(std::make_unique<Impl>(engine, *this)) {}

// close still flushes the outbox, so a pending leave goes out. No event fires and dropRoom is not
// run.
NetworkService::~NetworkService() {
    impl_->close();
}

NetworkService& NetworkService::of(engine::Engine& engine) {
    if (NetworkService* s = engine.system<NetworkService>()) {
        return *s;
    }
    return engine.addSystem<NetworkService>(engine);
}

bool NetworkService::offlineMode() const {
    return impl_->offline;
}

// Returns whether the client ends up in the mode asked for. Switching off goes through disconnect,
// so the room is dropped at once and onDisconnected fires at a later deliverEvents.
bool NetworkService::setOfflineMode(bool on) {
    Impl& im = *impl_;
    if (!on) {
        if (im.offline) {
            disconnect();
        }
        return true;
    }
    if (im.offline) {
        return true;
    }
    if (!im.serverAddress.empty()) {
        // A client deployed online: its lobby connects to the room server instead.
        engine::logInfo("net: offline mode refused: this client plays online at " +
                        im.serverAddress);
        return false;
    }
    if (im.link) {
        engine::logWarning(std::string("net: offline mode refused: connected online (state ") +
                           net::stateName(im.state) + ")");
        return false;
    }
    // Offline play runs through the same messages as online play, against a room host of its own
    // in this process. The state skips ConnectingToMasterServer, so connected is true as soon as
    // this returns.
    im.offline = true;
    im.open(connectInProcess(std::make_shared<RoomHost>(RoomHostDef{.pingMs = 0})));
    im.state = ClientState::ConnectedToMasterServer;
    im.send(Hello{kOfflineRegion, "", ""});
    return true;
}

bool NetworkService::connected() const {
    switch (impl_->state) {
    case ClientState::ConnectedToMasterServer:
    case ClientState::JoiningLobby:
    case ClientState::JoinedLobby:
    case ClientState::Joining:
    case ClientState::Joined:
    case ClientState::Leaving:
        return true;
    default:
        return false;
    }
}

bool NetworkService::insideLobby() const {
    return impl_->state == ClientState::JoinedLobby;
}

bool NetworkService::inRoom() const {
    return impl_->joined();
}

ClientState NetworkService::state() const {
    return impl_->state;
}

std::string NetworkService::stateName() const {
    return net::stateName(impl_->state);
}

// True only says that an attempt began: success comes as onConnectedToMaster, failure as
// onConnectFailed. A bad region, host or version also queues that event, while a call made when
// already connected or offline just returns false.
bool NetworkService::connectToRegion(std::string_view region, std::string_view gameVersion) {
    Impl& im = *impl_;
    if (im.offline || im.link) {
        engine::logWarning(std::string("net: connect refused: ") +
                           (im.offline ? "offline mode is on" : "already connected"));
        return false;
    }
    if (!isRegion(region)) {
        engine::logWarning("net: connect failed: no region \"" + std::string(region) + "\"");
        im.pushLocal(ConnectFailed{DisconnectCause::InvalidRegion});
        return false;
    }
    if (!im.configuredHost && im.serverAddress.empty()) {
        engine::logWarning("net: connect failed: no room host to connect to");
        im.pushLocal(ConnectFailed{DisconnectCause::ExceptionOnConnect});
        return false;
    }
    if (gameVersion.size() > kMaxName) {
        engine::logError("net: connect failed: the game version text is too long");
        im.pushLocal(ConnectFailed{DisconnectCause::ExceptionOnConnect});
        return false;
    }
    // At most one of the two is set, since useRoomHost and useRoomServer each clear the other.
    im.open(im.configuredHost ? connectInProcess(im.configuredHost) : connectTo(im.serverAddress));
    im.state = ClientState::ConnectingToMasterServer;
    im.helloRegion = std::string(region);
    im.helloVersion = std::string(gameVersion);
    im.send(Hello{std::string(region), std::string(gameVersion), im.keeperPass});
    return true;
}

void NetworkService::disconnect() {
    Impl& im = *impl_;
    if (!im.link) {
        return; // nothing to close: no event either
    }
    // The room goes at once, but the event waits for deliverEvents, where Disconnecting turns into
    // Disconnected. Until then the state reads Disconnecting although the link is gone.
    im.close();
    im.dropRoom();
    im.offline = false;
    im.state = ClientState::Disconnecting;
    im.pushLocal(Disconnected{DisconnectCause::DisconnectByClient});
}

void NetworkService::setAutomaticallySyncScene(bool on) {
    impl_->autoSync = on;
}

bool NetworkService::automaticallySyncScene() const {
    return impl_->autoSync;
}

void NetworkService::setBackgroundTimeout(float seconds) {
    impl_->backgroundTimeout = seconds;
}

float NetworkService::backgroundTimeout() const {
    return impl_->backgroundTimeout;
}

// `outside` holds the name for later joins; in a room the local player entry changes at once,
// without waiting for the host, and the change is sent.
void NetworkService::setNickname(std::string nickname) {
    Impl& im = *impl_;
    if (nickname.size() > kMaxText) {
        engine::logWarning("net: nickname cut to " + std::to_string(kMaxText) + " bytes");
        nickname.resize(kMaxText);
    }
    im.outside.nickname = nickname;
    if (Player* self = im.findPlayer(im.localActor)) {
        self->nickname = nickname;
        if (im.joined()) {
            im.send(PlayerNickname{im.localActor, nickname});
        }
    }
}

const std::string& NetworkService::nickname() const {
    return impl_->outside.nickname;
}

// True means that the request is under way or waiting, not that a room was found: onJoinedRoom or
// onJoinRandomFailed brings the result.
bool NetworkService::joinRandomRoom() {
    Impl& im = *impl_;
    if (im.link && im.state == ClientState::ConnectingToMasterServer) {
        // A match started before the lobby's connection was through (a slow network): the
        // join goes out once it is.
        im.joinWhenConnected = true;
        engine::logInfo("net: the random join waits for the connection");
        return true;
    }
    if (!im.link || im.state != im.idleState()) {
        engine::logWarning(std::string("net: joinRandomRoom refused in state ") +
                           net::stateName(im.state));
        return false;
    }
    im.state = ClientState::Joining;
    if (im.offline) {
        // Alone on the device: there is no room to find, so one is made.
        im.send(CreateRoom{"", true, true, 0, im.outside.nickname, im.outside.properties});
    } else {
        im.send(JoinRandom{im.outside.nickname, im.outside.properties});
    }
    return true;
}

bool NetworkService::joinRoom(std::string_view name) {
    Impl& im = *impl_;
    if (!im.link || im.state != im.idleState() || im.offline) {
        engine::logWarning(std::string("net: joinRoom refused in state ") +
                           net::stateName(im.state) + (im.offline ? " (offline)" : ""));
        return false;
    }
    if (name.empty() || name.size() > kMaxName) {
        engine::logError("net: joinRoom refused: the room name is not usable");
        return false;
    }
    im.state = ClientState::Joining;
    im.send(JoinRoom{std::string(name), im.outside.nickname, im.outside.properties});
    return true;
}

bool NetworkService::createRoom(std::optional<std::string> name, RoomOptions options) {
    Impl& im = *impl_;
    if (!im.link || im.state != im.idleState()) {
        engine::logWarning(std::string("net: createRoom refused in state ") +
                           net::stateName(im.state));
        return false;
    }
    const std::string roomName = name.value_or("");
    if (roomName.size() > kMaxName || options.maxPlayers < 0 ||
        options.maxPlayers > kMaxRoomPlayers) {
        engine::logError("net: createRoom refused: name or player limit out of range");
        return false;
    }
    im.state = ClientState::Joining;
    im.send(CreateRoom{roomName, options.isVisible, options.isOpen, options.maxPlayers,
                       im.outside.nickname, im.outside.properties});
    return true;
}

void NetworkService::leaveRoom() {
    Impl& im = *impl_;
    if (!im.joined()) {
        engine::logWarning(std::string("net: leaveRoom refused in state ") +
                           net::stateName(im.state));
        return;
    }
    // The players and entities stay until the Left message arrives, when apply drops the room and
    // fires onLeftRoom.
    im.state = ClientState::Leaving;
    im.send(LeaveRoom{});
}

std::string NetworkService::roomName() const {
    return impl_->room;
}

bool NetworkService::isMasterClient() const {
    // Outside a room both actor numbers are 0 and would match, so the test for a room comes first.
    return impl_->joined() && impl_->localActor == impl_->masterActor;
}

// Never null. Within a room the pointer leads into the player map and dies with the entry, for
// example at dropRoom, so look it up again instead of keeping it.
const Player* NetworkService::localPlayer() const {
    if (const Player* self = impl_->findPlayer(impl_->localActor)) {
        return self;
    }
    return &impl_->outside;
}

const Player* NetworkService::masterClient() const {
    return impl_->findPlayer(impl_->masterActor);
}

// Listed by rising actor number, the order of the map. A room's keeper is not filtered out.
std::vector<const Player*> NetworkService::players() const {
    std::vector<const Player*> out;
    for (const auto& [actor, p] : impl_->players) {
        out.push_back(&p);
    }
    return out;
}

std::vector<const Player*> NetworkService::otherPlayers() const {
    std::vector<const Player*> out;
    for (const auto& [actor, p] : impl_->players) {
        if (actor != impl_->localActor) {
            out.push_back(&p);
        }
    }
    return out;
}

const Player* NetworkService::nextPlayer(const Player& player) const {
    const auto& all = impl_->players;
    if (all.empty()) {
        return nullptr;
    }
    // Takes the next higher actor number and wraps to the lowest: among 1, 3 and 4, the one after
    // 3 is 4 and after 4 is 1. A player who has left still works, as 2 gives 3; one alone gets
    // itself.
    auto it = all.upper_bound(player.actorNumber);
    return it == all.end() ? &all.begin()->second : &it->second;
}

// Only asks for the change: masterActor stays as it is until a MasterChange reaches apply. Naming
// the present master returns true and sends nothing.
bool NetworkService::setMasterClient(const Player& player) {
    Impl& im = *impl_;
    if (!im.joined() || !im.findPlayer(player.actorNumber)) {
        return false;
    }
    if (player.actorNumber != im.masterActor) {
        im.send(MasterChange{player.actorNumber, im.masterActor});
    }
    return true;
}

void NetworkService::setPlayerProperty(std::string_view key, int value) {
    Impl& im = *impl_;
    const std::string k(key);
    if (k.empty() || k.size() > kMaxName) {
        engine::logError("net: player property name \"" + k + "\" is not usable");
        return;
    }
    // A new key counts against the limit; an existing one can still be changed when the limit is
    // reached.
    if (!im.outside.properties.count(k) && im.outside.properties.size() >= kMaxProperties) {
        engine::logError("net: more than " + std::to_string(kMaxProperties) + " player properties");
        return;
    }
    im.outside.properties[k] = value;
    if (Player* self = im.findPlayer(im.localActor)) {
        self->properties[k] = value;
        if (im.joined()) {
            im.send(PlayerProperty{im.localActor, k, value});
        }
    }
}

std::optional<int> NetworkService::playerProperty(const Player& player,
                                                  std::string_view key) const {
    auto it = player.properties.find(std::string(key));
    if (it == player.properties.end()) {
        return std::nullopt;
    }
    return it->second;
}

int NetworkService::ping() const {
    return connected() ? impl_->pingMs : 0;
}

// Only sends the request. The player stays in the list until PlayerLeft arrives.
bool NetworkService::closeConnection(const Player& player) {
    Impl& im = *impl_;
    if (!isMasterClient()) {
        engine::logWarning("net: closeConnection is for the master client");
        return false;
    }
    if (player.actorNumber == im.localActor || !im.findPlayer(player.actorNumber)) {
        engine::logWarning("net: closeConnection refused for actor " +
                           std::to_string(player.actorNumber));
        return false;
    }
    im.send(CloseConnection{player.actorNumber});
    return true;
}

engine::Entity* NetworkService::instantiate(std::string_view templateName, engine::Vec3 position,
                                            engine::Quat rotation, int group,
                                            InstantiationData data) {
    return impl_->create(templateName, position, rotation, group, std::move(data), false);
}

engine::Entity* NetworkService::instantiateRoomObject(std::string_view templateName,
                                                      engine::Vec3 position, engine::Quat rotation,
                                                      int group, InstantiationData data) {
    return impl_->create(templateName, position, rotation, group, std::move(data), true);
}

void NetworkService::destroy(engine::Entity* entity) {
    if (entity) {
        impl_->destroyNetworked(*entity);
    }
}

void NetworkService::destroyAll() {
    Impl& im = *impl_;
    if (!im.holdsRoom()) {
        return;
    }
    if (im.masterActor != im.localActor) {
        engine::logError("net: destroyAll is for the master client");
        return;
    }
    // What this client controls: offline that is everything; online the other players'
    // entities stay theirs (the host takes only these from the room).
    for (const auto& [id, ref] : im.views) {
        if (NetworkView* v = ref.get(); v && im.controls(v->ownerActor_)) {
            im.engine.destroy(&v->entity());
        }
    }
    if (im.joined()) {
        im.send(DestroyAll{});
    }
}

// Null for an unknown id as well as for a view that has died but is still in the map.
NetworkView* NetworkService::find(int viewId) const {
    auto it = impl_->views.find(viewId);
    return it == impl_->views.end() ? nullptr : it->second.get();
}

void NetworkService::loadLevel(std::string_view scene) {
    Impl& im = *impl_;
    if (!im.engine.hasScene(scene)) {
        engine::logError("net: loadLevel: no scene named \"" + std::string(scene) + "\"");
        return;
    }
    // Only a master client with synchronisation on tells the others. A name longer than kMaxName
    // still loads here but is not sent.
    if (im.autoSync && isMasterClient() && scene.size() <= kMaxName) {
        im.send(LoadScene{std::string(scene)});
    }
    im.engine.loadScene(scene);
}

void NetworkService::setRemoteCallObserver(RemoteCallObserver observer) {
    impl_->callObserver = std::move(observer);
}

// Takes effect at the next connectToRegion; a link already open stays. Clearing the address also
// lifts the refusal in setOfflineMode, and a configured host makes the client ignore redirects.
void NetworkService::useRoomHost(std::shared_ptr<RoomHost> host) {
    impl_->configuredHost = std::move(host);
    impl_->serverAddress.clear();
}

void NetworkService::useRoomServer(std::string address) {
    impl_->serverAddress = std::move(address);
    impl_->configuredHost.reset();
}

const std::string& NetworkService::roomServer() const {
    return impl_->serverAddress;
}

// Goes out with the next Hello, also the one redirect sends; a connection already greeted is not
// told.
void NetworkService::setKeeperPass(std::string pass) {
    impl_->keeperPass = std::move(pass);
}

void NetworkService::setMotion(MotionDef motion) {
    impl_->motion = motion;
}

const MotionDef& NetworkService::motion() const {
    return impl_->motion;
}

int NetworkService::refusedCount() const {
    return impl_->refusedCount;
}

// Counted as messages are taken from the link, before decoding, so dropped ones are included.
std::int64_t NetworkService::bytesReceived() const {
    return impl_->bytesReceived;
}

// The frame's first slot. What has arrived is applied (events, remote calls, creations,
// destructions, other clients' transforms), so that control is up to date, and the copies
// that glide move on to this frame's time. What this client's steps and handlers do goes out
// at the frame's end (endFrame), so a copy trails its original by the network rate and the
// glide over one interval.
void NetworkService::deliverEvents() {
    Impl& im = *impl_;
    // Remembered from before the handlers run, because one of them may close or replace the link.
    // A later link could even get the same address, so the session is compared as well.
    Link* source = im.link.get();
    const std::uint32_t sourceSession = im.session;
    Link::Arrivals arrivals;
    if (source) {
        arrivals = source->take();
        for (auto& bytes : arrivals.messages) {
            im.bytesReceived += static_cast<std::int64_t>(bytes.size());
            im.inbox.push_back({sourceSession, false, std::move(bytes)});
        }
    }
    if (!im.inbox.empty()) {
        // Swapped out so that what handlers queue with pushLocal waits for the next frame and does
        // not disturb this loop.
        Impl::Inbox batch;
        batch.swap(im.inbox);
        for (const Impl::Envelope& env : batch) {
            // Re-read each time: a handler may close the connection.
            if (!env.local && env.session != im.session) {
                continue;
            }
            if (std::optional<Message> m = decode(env.bytes)) {
                im.apply(*m, env.local);
            }
        }
    }
    // Handled after the messages, so what arrived before the link closed is still applied.
    if (arrivals.closed && im.link.get() == source && im.session == sourceSession) {
        // A join sent on to another server that cannot be reached is a lost connection: the
        // client was connected before.
        im.linkLost((arrivals.opened && im.welcomed) || im.redirected, arrivals.cause);
    }
    if (source && im.link.get() == source) {
        // Until the link has a positive measurement, the ping given by Welcome stays in place.
        if (const int rt = source->roundTripMs(); rt > 0) {
            im.pingMs = rt;
        }
    }
    im.glide();
}

void NetworkService::endFrame() {
    Impl& im = *impl_;
    // Transforms are queued first so that they leave in the same flush as the frame's other
    // messages.
    im.sendTransforms();
    im.flush();
}

void NetworkService::sceneUnloading() {
    // The views die with the scene's entities and unregister themselves; the room and the
    // other clients' copies are not touched.
}

} // namespace net
