// The network behaviour kind: components that receive the network service's events (between
// frames, in the frame's first slot) and the creation handler of networked entities.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/net/net_types.h"

namespace net {

class NetworkView;

class NetBehaviour : public engine::Component {
public:
    // The network view on this entity (or its nearest ancestor), or nullptr. Kept while the
    // entity's lineage holds (no re-parenting, no component added or freed up the chain).
    NetworkView* networkView() const;

    // Runs on each client as its copy is created, inside the creating call on the creator.
    virtual void onNetworkInstantiate() {}

    virtual void onConnectedToMaster() {}
    virtual void onJoinedLobby() {}
    virtual void onJoinedRoom() {}
    virtual void onLeftRoom() {}
    virtual void onDisconnected(DisconnectCause) {}
    virtual void onJoinRandomFailed() {}
    virtual void onConnectFailed(DisconnectCause) {}
    virtual void onMasterClientSwitched(const Player&) {}
    virtual void onPlayerLeftRoom(const Player&) {}

private:
    mutable NetworkView* view_ = nullptr;
    mutable std::uint64_t viewLineage_ = 0; // the entity's lineage when view_ was found
};

} // namespace net
