/*
 * Runs the lobby: restores the stored name and region, connects, shows the connection's state and
 * starts the match. start reads the region into str_server, and the first update that finds no
 * connection uses it to connect. Choosing another region does not reconnect in place: setServer
 * stores it and disconnects, and onDisconnected then picks the scene to load. Play reaches
 * startMatch directly or, on some presses, only once the host page calls videocompleted.
 */
#include "scenes/connect_lobby.h"

#include "balance/balance.h"
#include "core/game_catalogue.h"
#include "core/names.h"
#include "platform/device/device.h"
#include "platform/device/host_page.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/settings.h"
#include "platform/net/network_service.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"
#include "scenes/match_start.h"

namespace {

// The drop-down's index of a stored server code; -1 for any other text.
int regionIndex(const std::string& server) {
    // These indices mirror the cases of setServer. A new region needs an entry in both, and a
    // branch in update to connect to it.
    if (server == "eu") {
        return 0;
    }
    if (server == "us") {
        return 1;
    }
    if (server == "asie") {
        return 2;
    }
    return -1;
}

} // namespace

const engine::MethodTable& Connect_Lobby::methodTable() const {
    // reLobby is reached by the timer set in setServer, videocompleted by a call from the page.
    // Both go by name, so renaming a method must leave its string as it is.
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::reLobby), &Connect_Lobby::reLobby),
        engine::fromPage("videocompleted", &Connect_Lobby::videocompleted),
    };
    return table;
}

void Connect_Lobby::start() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    net::NetworkService& service = net::NetworkService::of(e);
    service.setOfflineMode(true);
    if (ui::Label* l = dorvscore.get()) {
        l->text = kPointsCaption + std::to_string(store.getInt(names::keys::dorvscore));
    }
    if (engine::Entity* panel = panel_connecting.get()) {
        // Shown first and then hidden again if already connected, so the panel ends in the right
        // state whatever the scene set.
        panel->setActive(true);
        if (service.connected()) {
            panel->setActive(false);
        }
    }
    service.setAutomaticallySyncScene(true);
    service.setBackgroundTimeout(balance::lobby::kBackgroundTimeout);
    // The default is stored before the read below, so a first run gets "eu". Any other stored text
    // is kept, even one that regionIndex does not know.
    if (!store.hasKey(names::keys::server)) {
        store.setString(names::keys::server, "eu");
    }
    str_server = store.getString(names::keys::server);
    engine::logInfo("dropboxSV:" + str_server);
    // The list opens on the stored region, so that choosing any other one is a change.
    const int region = regionIndex(str_server);
    // An unknown code gives -1 and leaves the list untouched, as does an index past its options:
    // "asie" is 2 and needs at least three of them.
    if (ui::Dropdown* d = dropboxSV.get();
        d && region >= 0 && region < static_cast<int>(d->options.size())) {
        d->value = region;
        d->setCaption(d->options[static_cast<std::size_t>(region)]);
    }
    // A made-up name is stored at once, so the next visit shows the same one.
    if (!store.hasKey(names::keys::name)) {
        store.setString(names::keys::name, scenes::freshPlayerName(e.random()));
    }
    if (ui::TextInput* field = inputName.get()) {
        field->text = store.getString(names::keys::name);
    }
}

void Connect_Lobby::update() {
    net::NetworkService& service = net::NetworkService::of(engine());
    const bool connected = service.connected();
    if (!ConnectInUpdate && !connected) {
        // Allows one attempt per component. Connecting takes many frames in which connected is
        // still false, and without this flag each of them would start another attempt.
        ConnectInUpdate = true;
        const GameCatalogue* catalogue = GameCatalogue::current();
        // Without a catalogue the version is empty.
        const std::string version = catalogue ? catalogue->gameVersion : std::string();
        if (str_server == "us") {
            service.connectToRegion("us", version);
        } else if (str_server == "asie") {
            // The stored code and the region's name differ here: "asie" connects to "asia". A code
            // outside the three makes no call.
            service.connectToRegion("asia", version);
        } else if (str_server == "eu") {
            service.connectToRegion("eu", version);
        }
        if (ui::Dropdown* d = dropboxSV.get()) {
            d->setCaption(str_server);
        }
    } else if (ConnectInUpdate && connected) {
        // Connected as asked: nothing to do.
    } else if (engine::Entity* panel = panel_connecting.get();
               panel && panel->activeSelf() && service.insideLobby()) {
        // Hides the panel if the lobby was entered without onJoinedLobby having done so.
        panel->setActive(false);
    }
    const std::string state = service.stateName();
    if (ui::Label* l = txt_status.get()) {
        l->text = state;
    }
    if (ui::Label* l = text_connecting.get()) {
        l->text = state;
    }
}

void Connect_Lobby::setServer(ui::Dropdown& arg0) {
    engine::SettingsStore& store = engine().settings();
    switch (arg0.value) {
    case 2:
        store.setString(names::keys::server, "asie");
        engine::logInfo("Re ASIE");
        break;
    case 1:
        store.setString(names::keys::server, "us");
        engine::logInfo("Re US");
        break;
    case 0:
        store.setString(names::keys::server, "eu");
        engine::logInfo("Re EU");
        break;
    // Any other index keeps the stored region, but the disconnect below still happens.
    default:
        break;
    }
    engine::logInfo("setServer");
    str_server = store.getString(names::keys::server);
    // Must be set before the disconnect, because onDisconnected reads it to tell a change of
    // region from a lost connection.
    dis_recon = true;
    net::NetworkService::of(engine()).disconnect();
    // reLobby repeats the disconnect after this delay.
    invoke(names::calls::reLobby, balance::lobby::kRegionSwitchSeconds);
}

void Connect_Lobby::reLobby() {
    net::NetworkService::of(engine()).disconnect();
}

void Connect_Lobby::onJoinedLobby() {
    if (engine::Entity* panel = panel_connecting.get()) {
        panel->setActive(false);
    }
}

void Connect_Lobby::onDisconnected(net::DisconnectCause cause) {
    engine::logInfo(std::string("lobby: disconnected (") + net::causeName(cause) + ")");
    const bool reachable = device::current().reachability() != device::Reachability::NotReachable;
    // The condition covers both parts: room_name needs a reachable network and a region change. A
    // connection lost for another reason goes to room_start even with the network up.
    engine().loadScene(reachable && dis_recon ? names::scenes::room_name
                                              : names::scenes::room_start);
}

void Connect_Lobby::Btn_Play() {
    engine::SettingsStore& store = engine().settings();
    const int presses = store.getInt(names::keys::adsadin);
    // Uses the count before this press: 0, 5 and 10 ask the page for an ad, 1 to 4 start the match
    // directly. A nonzero facebookgame setting skips the ad. Both ways add one to the count.
    if (presses % 5 == 0 && store.getInt(names::keys::facebookgame) == 0) {
        device::hostPage().evaluate("adinplayAds()");
    } else {
        startMatch();
    }
    store.setInt(names::keys::adsadin, presses + 1);
}

void Connect_Lobby::videocompleted() {
    // Finishes the press that Btn_Play handed to the page; until this call that match has not
    // started.
    startMatch();
}

void Connect_Lobby::startMatch() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    if (ui::TextInput* field = inputName.get()) {
        // An emptied field gets a fresh name, which is shown and stored like a typed one.
        if (field->text.empty()) {
            field->text = scenes::freshPlayerName(e.random());
        }
        store.setString(names::keys::name, field->text);
    }
    net::NetworkService& service = net::NetworkService::of(e);
    // Read from the store and not from the field, so a lobby without a name field still has a
    // nickname. It is set before the level loads.
    service.setNickname(store.getString(names::keys::name));
    service.loadLevel(names::scenes::room_game);
}

void Connect_Lobby::RoomCraft() {
    engine().loadScene(names::scenes::room_craft);
}
