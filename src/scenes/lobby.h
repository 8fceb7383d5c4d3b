// The lobby's component: shows the points gathered over all matches, keeps the player's name
// and server region, keeps the network service connected (offline mode, as configured) and
// shows how it stands in words, and starts a match ("room_game") or the workshop ("room_craft"). On
// the web, with "facebookgame" 0, every fifth press of play asks the host page for an ad instead;
// the page answers with the message "videocompleted", which starts the match.
//
// Online, a room server that does not answer, or a connection that is lost, never strands the
// player: the lobby says so ("connection lost — reconnecting") and tries again by itself with
// growing waits (see LobbyConnection) until the server answers; play and the region list keep
// working meanwhile: a press of play waits for the connection and the match starts once it is
// made, a new region starts the connection over at once.
#pragma once

#include <string>

#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"
#include "scenes/lobby_connection.h"

namespace ui {
class Dropdown;
class Label;
class TextInput;
} // namespace ui

class Lobby : public net::NetBehaviour {
public:
    // The caption of the points label, before the stored "dorvscore".
    static constexpr const char* kPointsCaption = "TOBRA UNLOCK | POINT : ";

    engine::Ref<ui::TextInput> nameInput;
    engine::Ref<engine::Entity> connectingPanel;
    engine::Ref<ui::Label> connectingLabel;
    engine::Ref<ui::Label> statusLabel;
    engine::Ref<ui::Label> pointsLabel;
    engine::Ref<ui::Dropdown> regionDropdown; // index 0 eu, 1 us, 2 asia
    std::string region;                       // "eu", "us" or "asie"; empty until the start step
    bool regionChanged = false;               // set when the player changed the server

    Lobby();

    void start() override;
    void update() override;
    const engine::MethodTable& methodTable() const override;

    // The region drop-down's choice: stored, and the connection made again in its region.
    void chooseRegion(ui::Dropdown& dropdown);
    void reconnect(); // "reLobby"
    void onConnectedToMaster() override;
    void onConnectFailed(net::DisconnectCause cause) override;
    void onJoinedLobby() override;
    void onDisconnected(net::DisconnectCause cause) override;
    void play(); // the play button
    void openWorkshop();
    // The name in the field, stored as the player's name (an empty field keeps the stored
    // one), so that what was typed outlives the end of the editing, a change of region (which
    // loads the lobby again) and a visit to the workshop.
    void keepTypedName();
    // Play was pressed while the connection was not there yet: the match starts once it is.
    bool waitingToPlay() const { return waitingToPlay_; }

private:
    void startMatchAfterAd(); // "videocompleted", called by the host page
    // Steps a to d of the play button: a name (made when the field is empty), stored and used
    // as the nickname, then the room-synchronised load of the match.
    void startMatch();
    // A press of play when online and not yet in the server's lobby: the match starts once
    // the connection is made (onJoinedLobby).
    bool readyToPlay() const;
    void hideConnectingPanel();
    void showNetworkLine();

    scenes::LobbyConnection connection_;
    bool waitingToPlay_ = false; // play was pressed before the connection was made
    // Why the last attempt to connect failed, or the connection was lost (shown in the status
    // line); None once connected.
    net::DisconnectCause failure_ = net::DisconnectCause::None;
};
