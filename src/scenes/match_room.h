// The room controller of the match: prepares an interstitial ad, joins a random room (or
// creates one), creates the local player's hero once in the room, and handles the ways a
// match ends for this client: the exit control, leaving, losing the connection, failing to
// connect, and the application pausing. A connection this client closed itself (the match
// HUD's "getout") ends the match at once; one that was lost (the server gone, the network)
// leaves the end panel, with what the match knew, up for a few seconds first, and a match
// that starts after its connection was lost goes back at once: the lobby then reconnects.
#pragma once

#include <memory>

#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"

namespace device {
class InterstitialAd;
}

class MatchRoom : public net::NetBehaviour {
public:
    static MatchRoom* current();

    engine::Ref<engine::Entity> car;  // set in the scene; nothing reads it
    bool autoConnect = true;          // nothing reads it
    engine::Ref<engine::Entity> hero; // the local player's hero, once created

    void start() override;
    void update() override;
    void onApplicationPause(bool paused) override;
    const engine::MethodTable& methodTable() const override;

    void onJoinedLobby() override {}
    void onJoinRandomFailed() override;
    void onConnectFailed(net::DisconnectCause cause) override;
    void onJoinedRoom() override;
    void onLeftRoom() override;
    void onDisconnected(net::DisconnectCause cause) override;

    void exitMatch(); // the exit control: leave the room
    void showInterstitial();
    void returnToLobby(); // "goto_RmExit"

private:
    void disconnect();
    // The lobby, or without internet the opening scene, by a plain load.
    void leaveWithoutConnection();
    engine::Routine leaveAfterLostConnection();

    std::shared_ptr<device::InterstitialAd> interstitial_;
    bool sawDisconnection_ = false; // set, never read
    bool heroMade_ = false;         // the local hero was created in this match
};
