// The network service's connection: the link to a room host (opening, closing, batching
// what goes out, following a redirect), what arrives on it, the messages about the
// connection itself, and the events of the connection told to the observer and the
// behaviours.
#include <algorithm>

#include "platform/engine/log.h"
#include "platform/net/service_impl.h"
#include "platform/net/socket_link.h"

namespace net {

using namespace wire;

void NetworkService::Impl::open(std::unique_ptr<Link> l) {
    ++session;
    link = std::move(l);
    welcomed = false;
    outbox.clear();
}

void NetworkService::Impl::close() {
    if (link) {
        flush(); // a goodbye (leaving the room) still goes out
        link->close();
    }
    link.reset();
    welcomed = false;
    joinWhenConnected = false;
    redirected = false;
    linkServer.clear();
    outbox.clear();
    pingMs = 0;
    ++session; // whatever the old connection still has queued is dropped
}

void NetworkService::Impl::send(const Message& m) {
    if (!link) {
        return;
    }
    if (std::holds_alternative<JoinRandom>(m) || std::holds_alternative<CreateRoom>(m)) {
        lastJoin = m;
        sentBack = false;
    }
    outbox.push_back(encode(m));
    if (!engine.inFrame()) {
        flush();
    }
}

void NetworkService::Impl::flush() {
    if (!link || outbox.empty()) {
        return;
    }
    std::vector<std::vector<std::uint8_t>> pending;
    pending.swap(outbox);
    for (auto& batch : packBatches(std::move(pending))) {
        link->send(std::move(batch));
    }
}

void NetworkService::Impl::pushLocal(const Message& m) {
    inbox.push_back({session, true, encode(m)});
}

void NetworkService::Impl::linkLost(bool opened, DisconnectCause cause) {
    const bool wasOffline = offline;
    close();
    dropRoom();
    offline = false;
    state = ClientState::Disconnected;
    engine::logWarning(std::string("net: the connection ") +
                       (opened ? "was lost" : "could not be made") + " (" + causeName(cause) + ")" +
                       (wasOffline ? " in offline mode" : ""));
    // An attempt that never got through is a failed connection, not a lost one: the match
    // room only logs it and stays where it is.
    if (opened) {
        lost = cause;
        disconnected(cause, false);
    } else {
        connectFailed(cause);
    }
}

// The room a join asked for is on another server: this link closes, and a new one to that
// server greets it as this one did and claims the seat held there. The game sees one join.
void NetworkService::Impl::redirect(const Redirect& m) {
    if (offline || configuredHost || state != ClientState::Joining || !link) {
        engine::logWarning("net: a redirect to " + m.address + " ignored in state " +
                           net::stateName(state));
        return;
    }
    if (!parseSocketAddress(m.address)) {
        engine::logWarning("net: a redirect to \"" + m.address +
                           "\" not followed: not a ws:// or wss:// address");
        state = idleState();
        connectFailed(DisconnectCause::ExceptionOnConnect);
        return;
    }
    engine::logInfo("net: the room is on the server at " + m.address + ": joining there");
    announce({.kind = NetworkEvent::Kind::Redirected, .address = m.address});
    redirectedFrom = linkServer.empty() ? serverAddress : linkServer;
    redirectTicket = m.ticket;
    close();
    open(connectTo(m.address));
    linkServer = m.address;
    redirected = true;
    send(Hello{helloRegion, helloVersion, keeperPass});
    send(ClaimSeat{m.ticket, outside.nickname, outside.properties});
}

// Said to the server that sent the join on, which checks that server itself; the game still
// sees one join. A second server that does not answer is a lost connection.
void NetworkService::Impl::returnFromRedirect(DisconnectCause cause) {
    const std::string unanswered = linkServer;
    const std::string back = redirectedFrom;
    engine::logWarning("net: the server at " + unanswered + " did not answer (" + causeName(cause) +
                       "): back to " + back + " to join again");
    close();
    open(connectTo(back));
    linkServer = back == serverAddress ? std::string() : back;
    redirected = true; // welcomed already: the game sees no second lobby
    sentBack = true;
    send(Hello{helloRegion, helloVersion, keeperPass});
    send(RedirectFailed{unanswered, redirectTicket});
    outbox.push_back(encode(*lastJoin));
    if (!engine.inFrame()) {
        flush();
    }
}

void NetworkService::Impl::announce(const NetworkEvent& event) {
    if (eventObserver) {
        eventObserver(event);
    }
}

void NetworkService::Impl::connectFailed(DisconnectCause cause) {
    announce({.kind = NetworkEvent::Kind::ConnectFailed, .cause = cause});
    fire([&](NetBehaviour& b) { b.onConnectFailed(cause); });
}

void NetworkService::Impl::disconnected(DisconnectCause cause, bool byThisClient) {
    announce(
        {.kind = NetworkEvent::Kind::Disconnected, .cause = cause, .byThisClient = byThisClient});
    fire([&](NetBehaviour& b) { b.onDisconnected(cause); });
}

void NetworkService::Impl::apply(const Message& message, bool local) {
    std::visit([&](const auto& m) { handle(m, local); }, message);
}

void NetworkService::Impl::handle(const Welcome& m, bool) {
    welcomed = true;
    pingMs = m.pingMs;
    if (redirected) {
        return; // the server a join went on to: the game was welcomed already
    }
    lost.reset();
    if (state == ClientState::ConnectingToMasterServer) {
        state = idleState();
    }
    announce({.kind = NetworkEvent::Kind::Connected});
    fire([](NetBehaviour& b) { b.onConnectedToMaster(); });
    if (!offline) {
        fire([](NetBehaviour& b) { b.onJoinedLobby(); });
    }
    if (joinWhenConnected) {
        joinWhenConnected = false;
        service.joinRandomRoom();
    }
}

// From the host: a join it could not place (the servers' directory is out of reach); the
// client stays connected, outside a room. Local: a connection that could not start.
void NetworkService::Impl::handle(const ConnectFailed& m, bool local) {
    if (!local && state == ClientState::Joining) {
        state = idleState();
    }
    redirected = false;
    connectFailed(m.cause);
}

void NetworkService::Impl::handle(const Redirect& m, bool local) {
    if (!local) {
        redirect(m);
    }
}

// From the host: it closed the connection. Local: this client's own disconnect, for which
// the room was dropped in the call.
void NetworkService::Impl::handle(const Disconnected& m, bool local) {
    if (local) {
        if (state == ClientState::Disconnecting) {
            state = ClientState::Disconnected;
        }
    } else {
        close();
        dropRoom();
        offline = false;
        state = ClientState::Disconnected;
        lost = m.cause;
    }
    disconnected(m.cause, local);
}

void NetworkService::Impl::handle(const Refused& m, bool) {
    ++refusedCount;
    engine::logWarning("net: the room refused a request (" +
                       std::string(kindName(static_cast<Kind>(m.request))) + "): " + m.reason);
}

void NetworkService::Impl::handle(const Batch& m, bool local) {
    const std::uint32_t at = session;
    for (const auto& item : m.items) {
        if (!local && session != at) {
            break; // a handler closed the connection
        }
        std::optional<Message> inner = decode(item);
        if (inner && std::holds_alternative<Batch>(*inner)) {
            engine::logWarning("net: dropped a message: a batch inside a batch");
        } else if (inner) {
            apply(*inner, local);
        }
    }
}

// The frame's first slot. What has arrived is applied (events, remote calls, creations,
// destructions, other clients' transforms), so that control is up to date, and the copies
// that glide move on to this frame's time. What this client's steps and handlers do goes out
// at the frame's end (endFrame), so a copy trails its original by the network rate and the
// glide over one interval.
void NetworkService::deliverEvents() {
    Impl& im = *impl_;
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
    if (arrivals.closed && im.link.get() == source && im.session == sourceSession) {
        if (im.redirected && !arrivals.opened && !im.sentBack && im.lastJoin &&
            !im.redirectedFrom.empty()) {
            im.returnFromRedirect(arrivals.cause);
        } else {
            // A join sent on to another server that cannot be reached is a lost connection:
            // the client was connected before.
            im.linkLost((arrivals.opened && im.welcomed) || im.redirected, arrivals.cause);
        }
    }
    if (source && im.link.get() == source) {
        if (const int rt = source->roundTripMs(); rt > 0) {
            im.pingMs = rt;
        }
    }
    im.glide();
}

void NetworkService::endFrame() {
    Impl& im = *impl_;
    im.sendTransforms();
    im.flush();
}

} // namespace net
