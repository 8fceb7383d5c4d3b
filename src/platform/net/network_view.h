// The network view of a networked entity: its view id (the same on every client), who owns
// it (a player, or the room: then the master client controls it), and the data it was
// created with. is-mine is true on exactly one client: the owner's, or the master client's
// for room-owned entities.
//
// The entity's local position and rotation follow the controlling client's: the controller
// sends them when they change, at the network rate (see NetworkService::endFrame), and every
// other copy glides to them. Scale, and children without a view of their own, are not sent.
#pragma once

#include <optional>
#include <string_view>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/net/net_types.h"

namespace net {

class NetworkService;

class NetworkView final : public engine::Component {
public:
    int viewId() const { return viewId_; }
    bool isMine() const;
    bool isRoomObject() const { return ownerActor_ == 0; }
    // The owning player, or nullptr for room-owned entities (and when the owner has left).
    const Player* owner() const;
    int ownerActorNumber() const { return ownerActor_; }
    const InstantiationData& instantiationData() const { return data_; }

    // Calls a remotely callable method (by name) on every copy of this entity, the sender's
    // own included; each copy runs it between frames. The method is looked up on the
    // components of this view's entity. The sender's own copy, too, runs it at its next
    // deliverEvents (never inside this call), online and offline alike.
    void rpc(std::string_view method, RpcTarget target, std::optional<int> argument = std::nullopt);

    void onDestroy() override;

private:
    friend class NetworkService;
    NetworkService* service_ = nullptr;
    int viewId_ = 0;
    int ownerActor_ = 0;
    InstantiationData data_;
    // The local transform the room last heard for this view: from its creation, from the
    // controller's last update, or what this client sent last when it is the controller.
    engine::Vec3 heardPosition_;
    engine::Quat heardRotation_;
    // On a copy another client controls: the glide from where it was to the last update.
    bool gliding_ = false;
    engine::Vec3 glideFromPosition_;
    engine::Quat glideFromRotation_;
    double glideStart_ = 0;
    double glideSeconds_ = 0;
    double lastHeardAt_ = -1; // game time of the last update, -1 before the first
};

} // namespace net
