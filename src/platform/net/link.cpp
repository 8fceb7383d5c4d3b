#include "platform/net/link.h"

#include "platform/engine/log.h"
#include "platform/net/room_host.h"
#include "platform/net/socket_link.h"

namespace net {

namespace {

class InProcessLink final : public Link {
public:
    explicit InProcessLink(std::shared_ptr<RoomHost> host) : host_(std::move(host)) {
        // The sink may outlive the link inside the host's table for the rest of a call: it
        // reaches the queue through a weak pointer.
        std::weak_ptr<Queue> weak = queue_;
        connection_ = host_->attach([weak](std::vector<std::uint8_t> bytes) {
            if (auto q = weak.lock()) {
                q->push_back(std::move(bytes));
            }
        });
    }
    ~InProcessLink() override { close(); }

    void send(std::vector<std::uint8_t> bytes) override {
        if (host_) {
            host_->receive(connection_, bytes);
        }
    }
    Arrivals take() override {
        if (host_) {
            host_->tick(); // no server loop here: the host's timed work runs as clients take
        }
        Arrivals a;
        a.messages.swap(*queue_);
        a.opened = true;
        return a;
    }
    void close() override {
        if (host_) {
            host_->detach(connection_);
            host_.reset();
        }
        queue_->clear();
    }

private:
    using Queue = std::vector<std::vector<std::uint8_t>>;
    std::shared_ptr<RoomHost> host_;
    std::shared_ptr<Queue> queue_ = std::make_shared<Queue>();
    int connection_ = 0;
};

// Where no transport was installed: the attempt fails at once.
class FailedLink final : public Link {
public:
    void send(std::vector<std::uint8_t>) override {}
    Arrivals take() override {
        Arrivals a;
        if (!reported_) {
            reported_ = true;
            a.closed = true;
            a.cause = DisconnectCause::ExceptionOnConnect;
        }
        return a;
    }
    void close() override { reported_ = true; }

private:
    bool reported_ = false;
};

} // namespace

std::unique_ptr<Link> connectInProcess(std::shared_ptr<RoomHost> host) {
    return std::make_unique<InProcessLink>(std::move(host));
}

std::unique_ptr<Link> connectTo(const std::string& address) {
    const std::optional<SocketAddress> parsed = parseSocketAddress(address);
    if (!parsed) {
        engine::logWarning("net: \"" + address +
                           "\" is no room server address (ws://... or wss://...)");
        return std::make_unique<FailedLink>();
    }
    return makeSocketLink(*parsed);
}

} // namespace net
