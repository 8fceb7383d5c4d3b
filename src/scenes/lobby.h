// The lobby's component: shows the points gathered over all matches, keeps the player's name
// and server region, keeps the network service connected (offline mode, as configured) and
// shows how it stands in words, and starts a match ("room_game") or the workshop ("room_craft"). On
// the web, with "facebookgame" 0, every fifth press of play asks the host page for an ad instead;
// the page answers with the message "videocompleted", which starts the match.
#pragma once

#include <string>

#include "platform/engine/object.h"
#include "platform/net/net_behaviour.h"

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

private:
    void startMatchAfterAd(); // "videocompleted", called by the host page
    // Steps a to d of the play button: a name (made when the field is empty), stored and used
    // as the nickname, then the room-synchronised load of the match.
    void startMatch();

    bool connectAsked_ = false; // the connection to the region has been asked for
    // Why the last attempt to connect failed (shown in the status line); None once connected.
    net::DisconnectCause failure_ = net::DisconnectCause::None;
};
