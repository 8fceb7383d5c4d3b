/*
 * Answers ownership questions for a view and passes its remote calls on through the service's
 * internals; without a service, ownership comes out as false or null and a call is only logged.
 */
#include "platform/net/network_view.h"

#include "platform/engine/log.h"
#include "platform/net/service_impl.h"

namespace net {

bool NetworkView::isMine() const {
    return service_ && viewId_ != 0 && service_->impl_->controls(ownerActor_);
}

const Player* NetworkView::owner() const {
    // Actor 0 stands for the room, so there is no player to look up.
    if (!service_ || ownerActor_ == 0) {
        return nullptr;
    }
    return service_->impl_->findPlayer(ownerActor_);
}

void NetworkView::rpc(std::string_view method, RpcTarget, std::optional<int> argument) {
    if (!service_ || viewId_ == 0) {
        engine::logError("net: remote call \"" + std::string(method) + "\" on " + entity().name() +
                         ", which is not networked");
        return;
    }
    service_->impl_->sendRpc(*this, method, argument);
}

void NetworkView::onDestroy() {
    if (service_) {
        service_->impl_->unregisterView(*this);
    }
}

} // namespace net
