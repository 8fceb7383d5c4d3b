// The hero's state, creation, start-up and periodic housekeeping.
#include "hero/hero_controller.h"

#include <string>

#include "balance/balance.h"
#include "core/camera_follow_port.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

// Ties each name to its method. The names given to invokeRepeating, cancelInvoke and rpc must be
// the ones listed here; the table is built once and shared by all heroes.
const engine::MethodTable& HeroController::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::setafk), &HeroController::checkIdle),
        engine::scheduled(std::string(names::calls::disrobot),
                          &HeroController::cullPartsAndMeasureSpeed),
        engine::scheduled(std::string(names::calls::getSensor), &HeroController::senseSurroundings),
        engine::scheduled(std::string(names::calls::setScoreai), &HeroController::sendBotScore),
        engine::scheduled(std::string(names::calls::getMove),
                          &HeroController::chooseBotDestination),
        engine::scheduled(std::string(names::calls::creBotBuild), &HeroController::growBot),
        engine::scheduled(std::string(names::calls::setScore), &HeroController::publishScore),
        engine::remote(std::string(names::remote::aiscore), &HeroController::takeBotScore),
        engine::remote(std::string(names::remote::addkill), &HeroController::creditKill),
        engine::remote(std::string(names::remote::endgrace), &HeroController::endGrace),
    };
    return table;
}

bool HeroController::isMine() const {
    const net::NetworkView* view = networkView();
    // Without a network view the answer is false, so start then skips the buttons, the camera and
    // the bot's work.
    return view && view->isMine();
}

namespace {

// Value 0 of the creation data is the bot's name and value 1 its flag. Data with fewer than two
// values means a player's hero, and the size test keeps the index in range.
bool dataSaysBot(const net::NetworkView* view) {
    return view && view->instantiationData().size() > 1 &&
           net::toInt(view->instantiationData()[1]) != 0;
}

} // namespace

void HeroController::onNetworkInstantiate() {
    // isBot still has its default here, so testing it would treat each bot as a player. Bots get
    // the box_kill layer even on the client that controls them.
    const net::NetworkView* view = networkView();
    // The role is read from the creation data here already: start has not run yet.
    if (!isMine() || dataSaysBot(view)) {
        entity().setLayer(engine().layerFromName(names::layers::box_kill));
    }
}

// Settles the role first, since the later steps depend on isBot: a controlled player's hero gets
// buttons, design, HUD and camera, a controlled bot its scheduled work. Other copies get only the
// checks common to them.
void HeroController::start() {
    engine::Engine& e = engine();
    camera_ = render::Camera::main(e);
    startedAt_ = e.time().time;
    invokeRepeating(names::calls::setafk, balance::heroCadence.idleCheck.first,
                    balance::heroCadence.idleCheck.every);

    const bool inWorkshop = e.sceneName() == names::scenes::room_craft;
    // In the workshop the name is hidden and the role is left alone: no grace, no name and no
    // culling call are set up.
    if (inWorkshop && nameCanvas) {
        nameCanvas->setActive(false);
    } else {
        const net::NetworkView* view = networkView();
        if (dataSaysBot(view)) {
            isBot = true;
            baseTurnRate = balance::hero.botTurnRate;
            // Each copy draws its own number, so copies may differ until the controlling client's
            // first "aiscore" call arrives.
            score = e.random().range(0, balance::bots.startScoreMax);
            playerName = net::toText(view->instantiationData()[0]);
        } else {
            isBot = false;
            // Only a player's hero gets a grace; a bot's graceUntil_ stays 0.
            graceUntil_ = startedAt_ + balance::spawnGrace.seconds;
            const net::Player* owner = view ? view->owner() : nullptr;
            playerName = owner ? owner->nickname : std::string();
            // Scheduled for players' heroes alone, so a bot's parts are not hidden by distance
            // through this call.
            invokeRepeating(names::calls::disrobot, balance::heroCadence.nearCheck.first,
                            balance::heroCadence.nearCheck.every);
        }
        if (ui::Label* label = nameLabel.get()) {
            label->text = playerName;
        }
    }

    invokeRepeating(names::calls::getSensor, balance::heroCadence.sensing.first,
                    balance::heroCadence.sensing.every);
    if (isMine() && isBot) {
        // Scheduled apart from the other bot calls, which is why scheduleBotWork is called with
        // false below: true would schedule it a second time.
        invokeRepeating(names::calls::setScoreai, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    }
    if (isMine() && !isBot) {
        for (int i = 0; i < 6; ++i) {
            engine::Entity* button = e.find(names::inputs::btnB[i]);
            ui::Button* widget = button ? button->getComponent<ui::Button>() : nullptr;
            if (!widget) {
                engine::logWarning("hero: no purchase button " +
                                   std::string(names::inputs::btnB[i]));
                // A missing button costs only its own choice; the remaining ones are still
                // connected.
                continue;
            }
            // The button may outlive the hero, so the listener holds a Ref and does nothing once
            // the hero is gone. The choice is captured by value, as i changes: button index 0
            // gives choice 1.
            engine::Ref<HeroController> self(this);
            widget->addListener([self, choice = i + 1] {
                if (HeroController* pc = self.get()) {
                    pc->pressPurchaseButton(choice);
                }
            });
        }
        // The design must be placed before the count is taken, so that partsAtStart_ includes its
        // parts. The HUD is bound before the counter is first shown.
        placeDesign();
        partsAtStart_ = partHolder ? partHolder->childCount() : 0;
        if (MatchHudPort* hud = engine::findPort<MatchHudPort>(e)) {
            hud->bindHero(entity());
        }
        refreshPartCounter();
        if (CameraFollowPort* follower = engine::findPort<CameraFollowPort>(e)) {
            follower->follow(entity());
            if (engine::Entity* make = e.instantiate(names::templates::Make, {}, {})) {
                // Hung on the camera rig at its origin, so it moves along with the camera and not
                // with the hero.
                make->setParent(&follower->cameraRig(), false);
                make->setLocalPosition({});
            }
        }
        invokeRepeating(names::calls::setScore, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    } else if (isMine() && isBot) {
        scheduleBotWork(false);
    }
}

// The calls a bot's controlling client runs for it; "setScoreai" is scheduled apart in the
// start routine, before the local hero's steps, and is taken over with the others.
void HeroController::scheduleBotWork(bool withScore) {
    if (withScore) {
        invokeRepeating(names::calls::setScoreai, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    }
    invokeRepeating(names::calls::getMove, balance::heroCadence.botGoal.first,
                    balance::heroCadence.botGoal.every);
    invokeRepeating(names::calls::creBotBuild, balance::heroCadence.botGrowth.first,
                    balance::heroCadence.botGrowth.every);
}

void HeroController::onMasterClientSwitched(const net::Player&) {
    // A bot that has not started yet is left out, because start itself checks isMine and schedules
    // what is due.
    if (!isBot || !started()) {
        return; // a player's hero stays with its player
    }
    const bool mine = isMine();
    // The score call stands for all three bot calls, which are started and cancelled together.
    // Comparing it with the ownership makes a repeated notice harmless: nothing is scheduled
    // twice.
    const bool scheduled = isInvoking(names::calls::setScoreai);
    if (mine && !scheduled) {
        // Start did not schedule the score call on this client, as the bot was not its own then,
        // so it is included here.
        scheduleBotWork(true);
    } else if (!mine && scheduled) {
        for (std::string_view call :
             {names::calls::setScoreai, names::calls::getMove, names::calls::creBotBuild}) {
            cancelInvoke(call);
        }
    }
    // The core sits on the hero's own entity and not in the part holder, so it is told separately
    // from the parts.
    if (auto* core = getComponent<VehicleBlock>()) {
        core->controlChanged();
    }
    if (partHolder) {
        for (engine::Entity* child : partHolder->children()) {
            if (auto* part = child->getComponent<VehicleBlock>()) {
                part->controlChanged();
            }
        }
    }
}

// Does nothing without a HUD or a part holder. The count is read from the holder's children, so
// designed and grown parts count alike.
void HeroController::refreshPartCounter() const {
    MatchHudPort* hud = engine::findPort<MatchHudPort>(engine());
    if (!hud || !partHolder) {
        return;
    }
    hud->showPartCount(partHolder->childCount(), maxParts);
}

void HeroController::checkIdle() {
    const engine::Vec3 here = entity().position();
    // Idle means both the place and the aim match the last stored ones; a change of either stores
    // new values and starts the comparison afresh. Every client runs the check, but only the
    // master may close the connection.
    if (distance(here, idlePosition) < 0.00001f && idleAimAngle == aimAngle) {
        net::NetworkService& service = net::NetworkService::of(engine());
        const net::NetworkView* view = networkView();
        const net::Player* owner = view ? view->owner() : nullptr;
        if (service.isMasterClient() && owner) {
            service.closeConnection(*owner);
        }
        return;
    }
    idlePosition = here;
    idleAimAngle = aimAngle;
}

void HeroController::cullPartsAndMeasureSpeed() {
    engine::Engine& e = engine();
    const engine::Vec3 here = entity().position();
    if (CameraFollowPort* follower = engine::findPort<CameraFollowPort>(e);
        follower && partHolder) {
        // Hides the holder, and so all parts at once, while the core stays active and keeps
        // running these checks. A hero exactly at the cull distance is still shown.
        partHolder->setActive(distance(follower->cameraRig().position(), here) <=
                              balance::hero.cullDistance);
    }
    const float dt = e.time().deltaTime;
    measuredSpeed = dt > 0 ? (here - lastPosition_).length() / dt : 0.0f;
    lastPosition_ = here;
}

void HeroController::lateUpdate() {
    if (!engine().drawsFrames()) {
        return; // the name only has to stand upright in a drawn frame
    }
    if (engine::Entity* canvas = nameCanvas.get()) {
        // Done in the late update, after the frame's updates have turned the vehicle, so the name
        // does not tilt with it.
        canvas->setRotation(engine::Quat::identity());
    }
}

void HeroController::onDestroy() {
    // The HUD keeps the final score of the local player's hero after the hero is gone.
    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(engine())) {
        // Called for any hero that goes, on every copy; the entity is passed along so that the HUD
        // can tell which one it was.
        hud->heroGone(entity(), score);
    }
}
