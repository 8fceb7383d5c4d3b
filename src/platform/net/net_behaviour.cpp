#include "platform/net/net_behaviour.h"

#include "platform/engine/entity.h"
#include "platform/net/network_view.h"

namespace net {

NetworkView* NetBehaviour::networkView() const {
    return entity().getComponentInParent<NetworkView>();
}

} // namespace net
