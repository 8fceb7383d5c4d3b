/*
 * Caches the nearest NetworkView, or its absence, and searches the parents again only once the
 * entity's lineage number has changed.
 */
#include "platform/net/net_behaviour.h"

#include "platform/engine/entity.h"
#include "platform/net/network_view.h"

namespace net {

NetworkView* NetBehaviour::networkView() const {
    const std::uint64_t lineage = entity().lineage();
    if (lineage != viewLineage_) {
        view_ = entity().getComponentInParent<NetworkView>();
        viewLineage_ = lineage;
    }
    return view_;
}

} // namespace net
