/*
 * Drives the lobby scene from the settings store and the network's events. Each frame update()
 * lets connection_ decide whether to try to connect, then rewrites the status line. The callbacks
 * report back: a failure or loss records its cause and starts a wait, and joining the lobby clears
 * both. startMatch() is where a button press, the ad's answer and a finished connection meet; when
 * it comes too early it leaves waitingToPlay_ set, and onJoinedLobby() calls it again.
 */
#include "scenes/lobby.h"

#include <random>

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
#include "scenes/connection_line.h"
#include "scenes/match_start.h"
#include "scenes/player_name_rule.h"

namespace {

// The drop-down's index of a stored server code; -1 for any other text.
int regionIndex(const std::string& server) {
    // These indices mirror the cases in chooseRegion(); change both together, or the list opens on
    // one region and stores another.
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

// The seed of the lobby's waits between attempts: the clients a server dropped at once must
// not draw the same waits, and the game's own random stream is not touched.
std::uint64_t waitSeed() {
    return std::random_device{}();
}

} // namespace

Lobby::Lobby() : connection_(waitSeed()) {}

const engine::MethodTable& Lobby::methodTable() const {
    // The name scheduled here has to be the one chooseRegion() invokes and update() asks about.
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::reLobby), &Lobby::reconnect),
        engine::fromPage("videocompleted", &Lobby::startMatchAfterAd),
    };
    return table;
}

void Lobby::start() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    net::NetworkService& service = net::NetworkService::of(e);
    // Comes before the connected() test below, whose answer depends on the mode.
    service.setOfflineMode(true);
    if (ui::Label* l = pointsLabel.get()) {
        l->text = kPointsCaption + std::to_string(store.getInt(names::keys::dorvscore));
    }
    // The panel stands over the lobby while its first attempt is on its way; after a lost
    // connection the lobby shows at once, with the line that says it reconnects.
    if (engine::Entity* panel = connectingPanel.get()) {
        panel->setActive(true);
        if (service.connected() || service.lostConnection()) {
            panel->setActive(false);
        }
    }
    service.setAutomaticallySyncScene(true);
    service.setBackgroundTimeout(balance::lobby::kBackgroundTimeout);
    if (!store.hasKey(names::keys::server)) {
        store.setString(names::keys::server, "eu");
    }
    region = store.getString(names::keys::server);
    engine::logInfo("dropboxSV:" + region);
    // The list opens on the stored region, so that choosing any other one is a change.
    const int stored = regionIndex(region);
    // An unknown code gives -1 and a list that is too short fails the upper bound; either way the
    // drop-down keeps its own value. For "us" the index is 1, so at least two options are needed.
    if (ui::Dropdown* d = regionDropdown.get();
        d && stored >= 0 && stored < static_cast<int>(d->options.size())) {
        d->value = stored;
        d->setCaption(d->options[static_cast<std::size_t>(stored)]);
    }
    const std::string name = scenes::settleStoredName(store, e.random());
    if (ui::TextInput* field = nameInput.get()) {
        field->text = name;
        // Enter, or a press anywhere else, keeps what was typed.
        engine::Ref<Lobby> self(this);
        // The listener holds a Ref and looks the lobby up on each call, so an edit that ends after
        // the lobby is gone is dropped.
        field->addEndEditListener([self](const std::string&) {
            if (Lobby* lobby = self.get()) {
                lobby->keepTypedName();
            }
        });
    }
}

void Lobby::keepTypedName() {
    const ui::TextInput* field = nameInput.get();
    if (field && !field->text.empty()) {
        engine().settings().setString(names::keys::name, field->text);
    }
}

void Lobby::update() {
    engine::Engine& e = engine();
    net::NetworkService& service = net::NetworkService::of(e);
    const GameCatalogue* catalogue = GameCatalogue::current();
    // Read before keep(), which marks the first try as made; read afterwards, it would be false
    // whenever keep() returns true and the caption would not be set.
    const bool first = !connection_.triedOnce();
    // While a change of region drops the connection, the lobby that follows connects.
    const bool switching = isInvoking(names::calls::reLobby);
    if (!switching &&
        connection_.keep(service, region, catalogue ? catalogue->gameVersion : std::string(),
                         e.time().time) &&
        first) {
        if (ui::Dropdown* d = regionDropdown.get()) {
            d->setCaption(region);
        }
    }
    if (engine::Entity* panel = connectingPanel.get();
        panel && panel->activeSelf() && service.insideLobby()) {
        panel->setActive(false);
    }
    showNetworkLine();
}

void Lobby::showNetworkLine() {
    const net::NetworkService& service = net::NetworkService::of(engine());
    scenes::ConnectionFacts facts = scenes::connectionFacts(service, region, failure_);
    // connectionFacts() is not handed the retry count or the pending press, so they are added
    // here. retrying holds from the first failure until connected() or restart() resets the
    // backoff.
    facts.lost = service.lostConnection().has_value();
    facts.retrying = connection_.failures() > 0;
    facts.waitingToPlay = waitingToPlay_;
    const std::string line = scenes::connectionLine(facts);
    if (ui::Label* l = statusLabel.get()) {
        l->text = line;
    }
    if (ui::Label* l = connectingLabel.get()) {
        l->text = line;
    }
}

void Lobby::hideConnectingPanel() {
    if (engine::Entity* panel = connectingPanel.get()) {
        panel->setActive(false);
    }
}

// Stores the code for the chosen index and reads region back from the store, so an index outside 0
// to 2 leaves the old region standing. A live connection or an attempt on its way is dropped, and
// onDisconnected() then loads the next scene; with neither, this lobby stays and connects anew.
void Lobby::chooseRegion(ui::Dropdown& dropdown) {
    keepTypedName(); // the lobby is loaded again for the new region
    engine::SettingsStore& store = engine().settings();
    switch (dropdown.value) {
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
    default:
        break;
    }
    engine::logInfo("setServer");
    region = store.getString(names::keys::server);
    // Set before disconnect() because onDisconnected() reads it: were it false, a disconnection by
    // this client would load the opening scene instead of the lobby.
    regionChanged = true;
    net::NetworkService& service = net::NetworkService::of(engine());
    if (!service.connected() && service.state() != net::ClientState::ConnectingToMasterServer) {
        // Nothing to drop: the lobby was between attempts. It tries the new region at once.
        connection_.restart(engine().time().time);
        return;
    }
    service.disconnect();
    invoke(names::calls::reLobby, balance::lobby::kRegionSwitchSeconds);
}

void Lobby::reconnect() {
    net::NetworkService::of(engine()).disconnect();
}

void Lobby::onConnectedToMaster() {
    // Only the shown cause is cleared. The backoff keeps its count and the attempt stays under way
    // until onJoinedLobby(), so a failure between the two still counts on from the earlier ones.
    failure_ = net::DisconnectCause::None;
}

void Lobby::onJoinedLobby() {
    failure_ = net::DisconnectCause::None;
    hideConnectingPanel();
    connection_.connected();
    // startMatch() checks readiness again and clears waitingToPlay_ itself, so the press stays
    // pending if the service is still not ready.
    if (waitingToPlay_) {
        engine::logInfo("lobby: connected; the match starts");
        startMatch();
    }
}

void Lobby::onConnectFailed(net::DisconnectCause cause) {
    failure_ = cause;
    engine::logInfo(std::string("lobby: no connection (") + net::causeName(cause) + ")");
    hideConnectingPanel();
    // This also ends the attempt; without it keep() would take the attempt as still under way and
    // start no other.
    connection_.attemptFailed(engine().time().time);
}

void Lobby::onDisconnected(net::DisconnectCause cause) {
    engine::logInfo(std::string("lobby: disconnected (") + net::causeName(cause) + ")");
    if (!regionChanged && cause != net::DisconnectCause::DisconnectByClient) {
        // The server went, or the network: the lobby stays and connects again by itself.
        engine::logInfo("lobby: connection lost \u2014 reconnecting");
        failure_ = cause;
        hideConnectingPanel();
        connection_.attemptFailed(engine().time().time);
        return;
    }
    // Reached after a change of region or a disconnection this client asked for. Only a region
    // change with the network reachable loads the lobby again; the other cases go to the opening
    // scene.
    const bool reachable = device::current().reachability() != device::Reachability::NotReachable;
    engine().loadScene(reachable && regionChanged ? names::scenes::room_name
                                                  : names::scenes::room_start);
}

void Lobby::play() {
    engine::SettingsStore& store = engine().settings();
    const int presses = store.getInt(names::keys::adsadin);
    // The count is read before it grows, so stored counts of 0, 5 and 10 ask for an ad. The match
    // does not start here then: it waits for the page's answer in startMatchAfterAd(). A
    // "facebookgame" other than 0 skips the ad.
    if (presses % 5 == 0 && store.getInt(names::keys::facebookgame) == 0) {
        device::hostPage().evaluate("adinplayAds()");
    } else {
        startMatch();
    }
    store.setInt(names::keys::adsadin, presses + 1);
}

void Lobby::startMatchAfterAd() {
    startMatch();
}

void Lobby::startMatch() {
    engine::Engine& e = engine();
    engine::SettingsStore& store = e.settings();
    if (ui::TextInput* field = nameInput.get()) {
        if (field->text.empty()) {
            field->text = scenes::freshPlayerName(e.random());
        }
        store.setString(names::keys::name, field->text);
    }
    net::NetworkService& service = net::NetworkService::of(e);
    // The name is stored before this test, so a press that has to wait has already kept it. The
    // later call from onJoinedLobby() reads the field afresh and picks up edits made meanwhile.
    if (!readyToPlay()) {
        if (!waitingToPlay_) {
            engine::logInfo("lobby: the match starts once connected");
        }
        waitingToPlay_ = true;
        return;
    }
    waitingToPlay_ = false;
    // Taken from the store, so it is set even without a name field, and before the load, because
    // the match scene joins a room as it starts.
    service.setNickname(store.getString(names::keys::name));
    service.loadLevel(names::scenes::room_game);
}

bool Lobby::readyToPlay() const {
    const net::NetworkService& service = net::NetworkService::of(engine());
    // Online, a connection alone is not enough: the server's lobby must have been joined as well.
    return service.offlineMode() ? service.connected() : service.insideLobby();
}

void Lobby::openWorkshop() {
    keepTypedName();
    engine().loadScene(names::scenes::room_craft);
}
