// The network service's networked entities: creation with a view id of this client's own
// range, remote calls, networked destruction, and the copies other clients create, destroy
// and call.
#include "platform/engine/log.h"
#include "platform/net/service_impl.h"

namespace net {

using namespace wire;

namespace {

// A handler called earlier in the loop may destroy a later behaviour, so each one is checked just
// before its own call.
void notifyInstantiated(engine::Entity& root) {
    for (NetBehaviour* b : root.getComponents<NetBehaviour>()) {
        if (!b->destroyed()) {
            b->onNetworkInstantiate();
        }
    }
}

} // namespace

// Gives each actor its own block of ids, so clients can pick one without asking the host. Were
// kViewsPerActor 4, actor 2 would use 9 to 11 and actor 3 would use 13 to 15. The result 0 means
// no id: there is no room, the actor number is out of range, or every serial is taken.
int NetworkService::Impl::allocateViewId() {
    if (localActor <= 0 || localActor > kMaxActor) {
        return 0;
    }
    // One try for each serial from 1 to kViewsPerActor-1, so a full block ends the search instead
    // of looping forever.
    for (int tries = 1; tries < kViewsPerActor; ++tries) {
        const int serial = nextSerial;
        nextSerial = nextSerial % (kViewsPerActor - 1) + 1; // 1 .. kViewsPerActor-1, wrapping
        const int id = localActor * kViewsPerActor + serial;
        auto it = views.find(id);
        // An entry whose view has died counts as free; attachView then overwrites it.
        if (it == views.end() || !it->second) {
            return id;
        }
    }
    return 0;
}

// Shared by local creations and those heard from the host. A view already on the root is reused
// and takes the new identity; otherwise one is added.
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
    // For a room object (owner 0) this is true on the master: with masterActor 3, only client 3
    // lists the view and sends its transforms.
    if (controls(ownerActor)) {
        mine.emplace_back(view);
    }
    return view;
}

void NetworkService::Impl::unregisterView(const NetworkView& view) {
    auto it = views.find(view.viewId_);
    // The id may have been given to a newer view once this one died, so the entry goes only if it
    // still refers to this very object. Erasing by number alone would unlink the newer view.
    if (it != views.end() && it->second.id() == view.objectId()) {
        views.erase(it);
    }
}

// All checks come before the id is taken, so a refused request uses up no serial, creates nothing
// and sends nothing. The entity is then made here at once, without waiting for the host, and null
// is returned on failure.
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
    // checkData answers with the reason for a refusal; an empty text means the data can be sent.
    if (const std::string why = checkData(data); !why.empty()) {
        engine::logError("net: " + what + ": creation data has " + why);
        return nullptr;
    }
    if (!fits(position) || !fits(rotation)) {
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
    // Owner 0 ties control to whoever is master, so a room object passes to the next master. Its
    // view id still comes from this client's own block.
    const int owner = roomObject ? 0 : localActor;
    // The data is copied here because the message below still needs it and moves it away.
    attachView(*root, viewId, owner, data);
    // The creation goes out before anything the creation handlers send, with the rotation
    // as the engine keeps it (a unit quaternion, as the host wants).
    send(Create{viewId, owner, std::string(templateName), position, rotation.normalized(), group,
                std::move(data)});
    notifyInstantiated(*root);
    return root;
}

// Only sends the call; running it on a copy is the work of runRpc. A method that no component
// offers as remote is an error even outside a room, while a known one outside a room is dropped
// with a warning.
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
    // The flag keeps a call without an argument apart from one with argument 0, as both carry the
    // value 0.
    send(Rpc{0, view.viewId_, std::string(method), argument.has_value(), argument.value_or(0)});
}

void NetworkService::Impl::runRpc(const Rpc& m) {
    auto it = views.find(m.viewId);
    // Null both for an id with no entry and for an entry whose view has died.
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
        // A method run earlier in this loop may have destroyed this component.
        if (!c || c->destroyed()) {
            continue;
        }
        const engine::MethodEntry* entry = c->methodTable().find(m.method);
        // Each component that has the method runs it, not just the first one found.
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

// Control is checked on the root's view alone. Views below it that other clients control are
// destroyed here with the tree, but their ids are not sent.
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
    // The lists of the last call are taken over and handed back, so that a burst of losses
    // does not allocate them for each part (a call made meanwhile finds none and makes its own).
    std::vector<int> ids = std::move(destroyIds);
    std::vector<engine::Entity*> stack = std::move(destroyStack);
    // The list comes back from the last call with its ids still in it; left there, they would be
    // sent again.
    ids.clear();
    stack.assign(1, &entity);
    while (!stack.empty()) {
        engine::Entity* e = stack.back();
        stack.pop_back();
        for (const auto& c : e->components()) {
            const auto* v = engine::componentCast<NetworkView>(c.get());
            if (v && v->service_ == &service && v->viewId_ != 0 && v->isMine()) {
                ids.push_back(v->viewId_);
            }
        }
        stack.insert(stack.end(), e->children().begin(), e->children().end());
    }
    // The ids were gathered first, since the messages below need them after the tree is given up.
    engine.destroy(&entity);
    // Copies of a room can still be held in a state other than Joined; they then go here without a
    // message.
    if (joined()) {
        for (Destroy& d : destructionsOf(ids)) {
            send(Message{std::move(d)});
        }
    }
    destroyIds = std::move(ids);
    destroyStack = std::move(stack);
}

// Makes the local copy of an entity created elsewhere. Nothing is sent back, and an id with a live
// view is refused so that the existing entity is not cut off from its entry.
void NetworkService::Impl::handle(const Create& m, bool) {
    if (!holdsRoom()) {
        return;
    }
    auto it = views.find(m.viewId);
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
}

// Follows the host without asking who controls the view. An id with no live copy here is skipped.
void NetworkService::Impl::handle(const Destroy& m, bool) {
    for (int id : m.viewIds) {
        auto it = views.find(id);
        if (NetworkView* v = it == views.end() ? nullptr : it->second.get()) {
            engine.destroy(&v->entity());
        }
    }
}

// Takes every live copy, whoever controls it, unlike the service's own destroyAll.
void NetworkService::Impl::handle(const DestroyAll&, bool) {
    for (const auto& [id, ref] : views) {
        if (NetworkView* v = ref.get()) {
            engine.destroy(&v->entity());
        }
    }
}

// Holding the room's copies is enough to run a call, whereas sending one needs the Joined state.
void NetworkService::Impl::handle(const Rpc& m, bool) {
    if (holdsRoom()) {
        runRpc(m);
    }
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
        // With this client as master and actor 2, views of owners 0 and 2 go, and those of owner 3
        // stay.
        if (NetworkView* v = ref.get(); v && im.controls(v->ownerActor_)) {
            im.engine.destroy(&v->entity());
        }
    }
    if (im.joined()) {
        im.send(DestroyAll{});
    }
}

// Gives null for an unknown id and also for one whose view has died but is still listed.
NetworkView* NetworkService::find(int viewId) const {
    auto it = impl_->views.find(viewId);
    return it == impl_->views.end() ? nullptr : it->second.get();
}

} // namespace net
