// The network service's face: offline mode, connecting, rooms, players and their
// properties, and where this client connects. What the calls set going lives in the service's
// other files (service_impl.h lists them).
#include "platform/net/network_service.h"

#include "platform/engine/log.h"
#include "platform/net/service_impl.h"

namespace net {

using namespace wire;

namespace {

// Not one of the names isRegion accepts, so connectToRegion cannot be used to reach it;
// setOfflineMode alone puts it into a Hello.
constexpr const char* kOfflineRegion = "offline";

// The match is exact and case-sensitive: "eu" passes, "EU" and an empty name do not.
bool isRegion(std::string_view r) {
    return r == "eu" || r == "us" || r == "asia";
}

} // namespace

NetworkService::NetworkService(engine::Engine& engine)
    : impl_(std::make_unique<Impl>(engine, *this)) {}

// The connection is closed while Impl is still whole, before unique_ptr destroys it.
NetworkService::~NetworkService() {
    impl_->close();
}

// The engine owns the one instance. The first call adds it, and later calls find that same one, so
// callers need not keep the reference themselves.
NetworkService& NetworkService::of(engine::Engine& engine) {
    if (NetworkService* s = engine.system<NetworkService>()) {
        return *s;
    }
    return engine.addSystem<NetworkService>(engine);
}

bool NetworkService::offlineMode() const {
    return impl_->offline;
}

// Offline play runs over the same link and messages as online play, with a private RoomHost in
// this process and no ping, so most other methods need no offline branch. The result tells whether
// the mode is now as asked; asking for the mode already in force changes nothing and gives true.
bool NetworkService::setOfflineMode(bool on) {
    Impl& im = *impl_;
    if (!on) {
        if (im.offline) {
            // disconnect also clears the offline flag. When offline mode is already off it is not
            // called, so an online connection survives setOfflineMode(false).
            disconnect();
        }
        return true;
    }
    if (im.offline) {
        return true;
    }
    // The address alone decides, even before any connection has been made. After useRoomHost,
    // which clears it, offline mode is possible again.
    if (!im.serverAddress.empty()) {
        // A client deployed online: its lobby connects to the room server instead.
        engine::logInfo("net: offline mode refused: this client plays online at " +
                        im.serverAddress);
        return false;
    }
    // The offline case has returned above, so a link found here is an online one.
    if (im.link) {
        engine::logWarning(std::string("net: offline mode refused: connected online (state ") +
                           net::stateName(im.state) + ")");
        return false;
    }
    im.offline = true;
    im.open(connectInProcess(std::make_shared<RoomHost>(RoomHostDef{.pingMs = 0})));
    // There is no connecting stage offline: connected() is true as soon as this call returns,
    // though the host's answer to the Hello still arrives as an event later.
    im.state = ClientState::ConnectedToMasterServer;
    im.send(Hello{kOfflineRegion, "", ""});
    return true;
}

// Leaving still counts, because leaving a room keeps the server connection.
// ConnectingToMasterServer and Disconnecting do not: the first is not through yet, the second is
// already given up.
bool NetworkService::connected() const {
    switch (impl_->state) {
    case ClientState::ConnectedToMasterServer:
    case ClientState::JoiningLobby:
    case ClientState::JoinedLobby:
    case ClientState::Joining:
    case ClientState::Joined:
    case ClientState::Leaving:
        return true;
    default:
        return false;
    }
}

bool NetworkService::insideLobby() const {
    return impl_->state == ClientState::JoinedLobby;
}

bool NetworkService::inRoom() const {
    return impl_->joined();
}

ClientState NetworkService::state() const {
    return impl_->state;
}

std::string NetworkService::stateName() const {
    // The qualifier is needed: inside this class the plain name finds the member function, which
    // takes no argument.
    return net::stateName(impl_->state);
}

// True means only that a link was opened and the Hello handed over; success or failure comes later
// as an event. A refusal because a connection or offline mode already exists is only logged, while
// the other refusals also queue a ConnectFailed with its cause, so that code waiting for the event
// still hears of them.
bool NetworkService::connectToRegion(std::string_view region, std::string_view gameVersion) {
    Impl& im = *impl_;
    if (im.offline || im.link) {
        engine::logWarning(std::string("net: connect refused: ") +
                           (im.offline ? "offline mode is on" : "already connected"));
        return false;
    }
    if (!isRegion(region)) {
        engine::logWarning("net: connect failed: no region \"" + std::string(region) + "\"");
        im.pushLocal(ConnectFailed{DisconnectCause::InvalidRegion});
        return false;
    }
    if (!im.configuredHost && im.serverAddress.empty()) {
        engine::logWarning("net: connect failed: no room host to connect to");
        im.pushLocal(ConnectFailed{DisconnectCause::ExceptionOnConnect});
        return false;
    }
    if (gameVersion.size() > kMaxName) {
        engine::logError("net: connect failed: the game version text is too long");
        im.pushLocal(ConnectFailed{DisconnectCause::ExceptionOnConnect});
        return false;
    }
    // useRoomHost and useRoomServer each clear the other's setting, so at most one of the two is
    // normally set. A host in this process comes first.
    im.open(im.configuredHost ? connectInProcess(im.configuredHost) : connectTo(im.serverAddress));
    im.state = ClientState::ConnectingToMasterServer;
    im.helloRegion = std::string(region);
    im.helloVersion = std::string(gameVersion);
    im.send(Hello{std::string(region), std::string(gameVersion), im.keeperPass});
    return true;
}

// Takes effect at once on this side: the room is dropped and connected() turns false before the
// call returns. The Disconnected event is queued, so behaviours hear of it between frames and not
// from inside the caller's code.
void NetworkService::disconnect() {
    Impl& im = *impl_;
    if (!im.link) {
        return; // nothing to close: no event either
    }
    im.close();
    im.dropRoom();
    im.offline = false;
    im.state = ClientState::Disconnecting;
    im.pushLocal(Disconnected{DisconnectCause::DisconnectByClient});
}

std::optional<DisconnectCause> NetworkService::lostConnection() const {
    return impl_->lost;
}

bool NetworkService::waitingForRoom() const {
    // The flag counts only during a join, so one left over from an earlier attempt is not
    // reported.
    return impl_->state == ClientState::Joining && impl_->roomWaiting;
}

void NetworkService::setAutomaticallySyncScene(bool on) {
    impl_->autoSync = on;
}

bool NetworkService::automaticallySyncScene() const {
    return impl_->autoSync;
}

void NetworkService::setBackgroundTimeout(float seconds) {
    impl_->backgroundTimeout = seconds;
}

float NetworkService::backgroundTimeout() const {
    return impl_->backgroundTimeout;
}

// The name is kept in two places: `outside`, which every join request copies, and this client's
// entry in the room's player list. The others are told only while joined; a name set earlier
// travels with the join.
void NetworkService::setNickname(std::string nickname) {
    Impl& im = *impl_;
    if (nickname.size() > kMaxText) {
        engine::logWarning("net: nickname cut to " + std::to_string(kMaxText) + " bytes");
        nickname.resize(kMaxText);
    }
    im.outside.nickname = nickname;
    if (Player* self = im.findPlayer(im.localActor)) {
        self->nickname = nickname;
        if (im.joined()) {
            im.send(PlayerNickname{im.localActor, nickname});
        }
    }
}

const std::string& NetworkService::nickname() const {
    return impl_->outside.nickname;
}

// True means the join was sent or is remembered until the connection is through. The second case
// exists only here: joinRoom and createRoom refuse while still connecting.
bool NetworkService::joinRandomRoom() {
    Impl& im = *impl_;
    if (im.link && im.state == ClientState::ConnectingToMasterServer) {
        // A match started before the lobby's connection was through (a slow network): the
        // join goes out once it is.
        im.joinWhenConnected = true;
        engine::logInfo("net: the random join waits for the connection");
        return true;
    }
    // A join may start only from the idle state, so a second request cannot overlap one in
    // progress.
    if (!im.link || im.state != im.idleState()) {
        engine::logWarning(std::string("net: joinRandomRoom refused in state ") +
                           net::stateName(im.state));
        return false;
    }
    im.beginJoin();
    // The room made offline is visible, open and without a player limit (0).
    if (im.offline) {
        // Alone on the device: there is no room to find, so one is made.
        im.send(CreateRoom{"", true, true, 0, im.outside.nickname, im.outside.properties});
    } else {
        im.send(JoinRandom{im.outside.nickname, im.outside.properties});
    }
    return true;
}

// Refused offline, where the private host has no rooms of other clients; createRoom does work
// there. True means the request was sent, not that the room was found.
bool NetworkService::joinRoom(std::string_view name) {
    Impl& im = *impl_;
    if (!im.link || im.state != im.idleState() || im.offline) {
        engine::logWarning(std::string("net: joinRoom refused in state ") +
                           net::stateName(im.state) + (im.offline ? " (offline)" : ""));
        return false;
    }
    if (name.empty() || name.size() > kMaxName) {
        engine::logError("net: joinRoom refused: the room name is not usable");
        return false;
    }
    im.beginJoin();
    im.send(JoinRoom{std::string(name), im.outside.nickname, im.outside.properties});
    return true;
}

// A missing name and an empty one are sent alike, whereas joinRoom refuses an empty name.
bool NetworkService::createRoom(std::optional<std::string> name, RoomOptions options) {
    Impl& im = *impl_;
    if (!im.link || im.state != im.idleState()) {
        engine::logWarning(std::string("net: createRoom refused in state ") +
                           net::stateName(im.state));
        return false;
    }
    const std::string roomName = name.value_or("");
    // The limits are checked before beginJoin, so a refused call leaves the state untouched. A
    // maxPlayers of 0 passes and means no limit.
    if (roomName.size() > kMaxName || options.maxPlayers < 0 ||
        options.maxPlayers > kMaxRoomPlayers) {
        engine::logError("net: createRoom refused: name or player limit out of range");
        return false;
    }
    im.beginJoin();
    im.send(CreateRoom{roomName, options.isVisible, options.isOpen, options.maxPlayers,
                       im.outside.nickname, im.outside.properties});
    return true;
}

// Only asks to leave. Unlike disconnect, it does not drop the room's data itself.
void NetworkService::leaveRoom() {
    Impl& im = *impl_;
    if (!im.joined()) {
        engine::logWarning(std::string("net: leaveRoom refused in state ") +
                           net::stateName(im.state));
        return;
    }
    im.state = ClientState::Leaving;
    im.send(LeaveRoom{});
}

std::string NetworkService::roomName() const {
    return impl_->room;
}

bool NetworkService::isMasterClient() const {
    // Being joined is checked first because two actor numbers of 0 (none) would otherwise compare
    // equal and make a client without a room its master.
    return impl_->joined() && impl_->localActor == impl_->masterActor;
}

// Never null: without an entry in a room it gives `outside`. The two are different objects, so
// fetch the pointer again after joining or leaving instead of keeping it.
const Player* NetworkService::localPlayer() const {
    if (const Player* self = impl_->findPlayer(impl_->localActor)) {
        return self;
    }
    return &impl_->outside;
}

const Player* NetworkService::masterClient() const {
    return impl_->findPlayer(impl_->masterActor);
}

// The pointers lead to the service's own entries, not to copies, so use them at once rather than
// storing them.
std::vector<const Player*> NetworkService::players() const {
    std::vector<const Player*> out;
    for (const auto& [actor, p] : impl_->players) {
        out.push_back(&p);
    }
    return out;
}

std::vector<const Player*> NetworkService::otherPlayers() const {
    std::vector<const Player*> out;
    for (const auto& [actor, p] : impl_->players) {
        if (actor != impl_->localActor) {
            out.push_back(&p);
        }
    }
    return out;
}

const Player* NetworkService::nextPlayer(const Player& player) const {
    const auto& all = impl_->players;
    if (all.empty()) {
        return nullptr;
    }
    // Finds the first actor number above the given one, which need not be in the room itself. With
    // actors 1, 3 and 4: after 3 comes 4, after 4 it wraps to 1, and after 2, who has left, comes
    // 3.
    auto it = all.upper_bound(player.actorNumber);
    return it == all.end() ? &all.begin()->second : &it->second;
}

// Any joined client may ask, not just the present master. masterActor is not changed here, so
// isMasterClient gives its old answer right after the call. Naming the present master sends
// nothing and gives true.
bool NetworkService::setMasterClient(const Player& player) {
    Impl& im = *impl_;
    if (!im.joined() || !im.findPlayer(player.actorNumber)) {
        return false;
    }
    if (player.actorNumber != im.masterActor) {
        im.send(MasterChange{player.actorNumber, im.masterActor});
    }
    return true;
}

void NetworkService::setPlayerProperty(std::string_view key, int value) {
    Impl& im = *impl_;
    const std::string k(key);
    if (k.empty() || k.size() > kMaxName) {
        engine::logError("net: player property name \"" + k + "\" is not usable");
        return;
    }
    // The limit holds for new names only; with the table full, an existing property such as
    // "score" can still be changed.
    if (!im.outside.properties.count(k) && im.outside.properties.size() >= kMaxProperties) {
        engine::logError("net: more than " + std::to_string(kMaxProperties) + " player properties");
        return;
    }
    // Stored in `outside` first, since join requests take the properties from there; a value set
    // before joining thus reaches the room, and one set inside it is carried into the next.
    im.outside.properties[k] = value;
    if (Player* self = im.findPlayer(im.localActor)) {
        self->properties[k] = value;
        if (im.joined()) {
            im.send(PlayerProperty{im.localActor, k, value});
        }
    }
}

// An empty result means the property was never set, which differs from a stored 0.
std::optional<int> NetworkService::playerProperty(const Player& player,
                                                  std::string_view key) const {
    auto it = player.properties.find(std::string(key));
    if (it == player.properties.end()) {
        return std::nullopt;
    }
    return it->second;
}

int NetworkService::ping() const {
    return connected() ? impl_->pingMs : 0;
}

// True means the request was sent; the player is not removed from the list here. The master cannot
// name itself and uses leaveRoom instead.
bool NetworkService::closeConnection(const Player& player) {
    Impl& im = *impl_;
    if (!isMasterClient()) {
        engine::logWarning("net: closeConnection is for the master client");
        return false;
    }
    if (player.actorNumber == im.localActor || !im.findPlayer(player.actorNumber)) {
        engine::logWarning("net: closeConnection refused for actor " +
                           std::to_string(player.actorNumber));
        return false;
    }
    im.send(CloseConnection{player.actorNumber});
    return true;
}

void NetworkService::loadLevel(std::string_view scene) {
    Impl& im = *impl_;
    // Checked before anything is sent, so a mistyped name never reaches the other clients.
    if (!im.engine.hasScene(scene)) {
        engine::logError("net: loadLevel: no scene named \"" + std::string(scene) + "\"");
        return;
    }
    // isMasterClient is false outside a room, so there the scene loads on this client alone.
    if (im.autoSync && isMasterClient() && scene.size() <= kMaxName) {
        im.send(LoadScene{std::string(scene)});
    }
    im.engine.loadScene(scene);
}

void NetworkService::setRemoteCallObserver(RemoteCallObserver observer) {
    impl_->callObserver = std::move(observer);
}

void NetworkService::setEventObserver(NetworkEventObserver observer) {
    impl_->eventObserver = std::move(observer);
}

// Takes effect at the next connectToRegion; a link already open is left as it is.
void NetworkService::useRoomHost(std::shared_ptr<RoomHost> host) {
    impl_->configuredHost = std::move(host);
    impl_->serverAddress.clear();
}

// Beyond choosing where to connect, a non-empty address makes setOfflineMode(true) refuse from now
// on.
void NetworkService::useRoomServer(std::string address) {
    impl_->serverAddress = std::move(address);
    impl_->configuredHost.reset();
}

const std::string& NetworkService::roomServer() const {
    return impl_->serverAddress;
}

// connectToRegion copies the pass into its Hello, so it must be set before connecting.
void NetworkService::setKeeperPass(std::string pass) {
    impl_->keeperPass = std::move(pass);
}

void NetworkService::setMotion(MotionDef motion) {
    impl_->motion = motion;
}

const MotionDef& NetworkService::motion() const {
    return impl_->motion;
}

int NetworkService::refusedCount() const {
    return impl_->refusedCount;
}

std::int64_t NetworkService::bytesReceived() const {
    return impl_->bytesReceived;
}

void NetworkService::sceneUnloading() {
    // The views die with the scene's entities and unregister themselves; the room and the
    // other clients' copies are not touched.
}

} // namespace net
