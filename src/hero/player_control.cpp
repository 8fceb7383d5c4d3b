// The hero's state, creation, start-up and periodic housekeeping.
#include "hero/player_control.h"

#include <string>

#include "balance/balance.h"
#include "core/camera_follow_port.h"
#include "core/match_hud_port.h"
#include "core/names.h"
#include "hero/scr_box.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/engine/port_registry.h"
#include "platform/net/network_service.h"
#include "platform/net/network_view.h"
#include "platform/render/camera.h"
#include "platform/ui/button.h"
#include "platform/ui/label.h"

// Repeating calls and remote calls name their method by text, and this table ties each name to its
// method, so a new one needs an entry here. It is built on first use and shared by all heroes.
const engine::MethodTable& Player_Control::methodTable() const {
    static const engine::MethodTable table{
        engine::scheduled(std::string(names::calls::setafk), &Player_Control::setafk),
        engine::scheduled(std::string(names::calls::disrobot), &Player_Control::disrobot),
        engine::scheduled(std::string(names::calls::getSensor), &Player_Control::getSensor),
        engine::scheduled(std::string(names::calls::setScoreai), &Player_Control::setScoreai),
        engine::scheduled(std::string(names::calls::getMove), &Player_Control::getMove),
        engine::scheduled(std::string(names::calls::creBotBuild), &Player_Control::creBotBuild),
        engine::scheduled(std::string(names::calls::setScore), &Player_Control::setScore),
        engine::remote(std::string(names::remote::aiscore), &Player_Control::aiscore),
        engine::remote(std::string(names::remote::addkill), &Player_Control::addkill),
    };
    return table;
}

// A hero without a view is nobody's: start() then gives it no purchase buttons, HUD binding or
// score sharing.
bool Player_Control::isMine() const {
    const net::NetworkView* view = networkView();
    return view && view->isMine();
}

namespace {

// In the creation data, element 0 is a bot's name and a nonzero element 1 marks the bot; shorter
// data means a player's hero. The size test also covers the reading of element 0 in start().
bool dataSaysBot(const net::NetworkView* view) {
    return view && view->instantiationData().size() > 1 &&
           net::toInt(view->instantiationData()[1]) != 0;
}

} // namespace

void Player_Control::onNetworkInstantiate() {
    // The layer changes for this client's own hero and, on every client, for each bot; another
    // player's hero keeps the layer it was created with.
    const net::NetworkView* view = networkView();
    // The role is read from the creation data here already: start has not run yet.
    if (!isMine() || dataSaysBot(view)) {
        entity().setLayer(engine().layerFromName(names::layers::box_kill));
    }
}

// The role comes first, because the scheduling further down depends on ai. A bot's controlling
// client sets up the bot's periodic work, a player's client sets up buttons, HUD and camera, and
// the remaining copies get only the checks that every copy runs.
void Player_Control::start() {
    engine::Engine& e = engine();
    cam = render::Camera::main(e);
    startedAt_ = e.time().time;
    invokeRepeating(names::calls::setafk, balance::heroCadence.idleCheck.first,
                    balance::heroCadence.idleCheck.every);

    const bool inWorkshop = e.sceneName() == names::scenes::room_craft;
    // In the workshop the name canvas is hidden, and the role, the name and the repeated distance
    // check are passed over, so ai keeps the value it had.
    if (inWorkshop && ui_canvas) {
        ui_canvas->setActive(false);
    } else {
        const net::NetworkView* view = networkView();
        if (dataSaysBot(view)) {
            ai = true;
            player_rotate = balance::hero.botRotate;
            // Each copy draws its own starting score, so the copies may differ until the
            // controlling client's first setScoreai call overwrites them.
            player_score = e.random().range(0, balance::bots.startScoreMax);
            player_name = net::toText(view->instantiationData()[0]);
        } else {
            ai = false;
            const net::Player* owner = view ? view->owner() : nullptr;
            player_name = owner ? owner->nickname : std::string();
            invokeRepeating(names::calls::disrobot, balance::heroCadence.nearCheck.first,
                            balance::heroCadence.nearCheck.every);
        }
        if (ui::Label* label = txt_name.get()) {
            label->text = player_name;
        }
    }

    // Sensing is scheduled on every copy, not just on the controlling client.
    invokeRepeating(names::calls::getSensor, balance::heroCadence.sensing.first,
                    balance::heroCadence.sensing.every);
    if (isMine() && ai) {
        invokeRepeating(names::calls::setScoreai, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    }
    if (isMine() && !ai) {
        for (int i = 0; i < 6; ++i) {
            engine::Entity* button = e.find(names::inputs::btnB[i]);
            ui::Button* widget = button ? button->getComponent<ui::Button>() : nullptr;
            if (!widget) {
                engine::logWarning("hero: no purchase button " +
                                   std::string(names::inputs::btnB[i]));
                continue;
            }
            // The listener holds an engine reference instead of a plain pointer, since a button
            // can outlive the hero; a press after that does nothing. Button i buys choice i + 1,
            // so choices run from 1 to 6.
            engine::Ref<Player_Control> self(this);
            widget->addListener([self, choice = i + 1] {
                if (Player_Control* pc = self.get()) {
                    pc->buy(choice);
                }
            });
        }
        if (MatchHudPort* hud = engine::findPort<MatchHudPort>(e)) {
            hud->bindHero(entity());
        }
        refreshPartCounter();
        if (CameraFollowPort* follower = engine::findPort<CameraFollowPort>(e)) {
            follower->follow(entity());
            // Hung at the origin of the camera rig, this entity moves with the camera and not with
            // the hero.
            if (engine::Entity* make = e.instantiate(names::templates::Make, {}, {})) {
                make->setParent(&follower->cameraRig(), false);
                make->setLocalPosition({});
            }
        }
        invokeRepeating(names::calls::setScore, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    } else if (isMine() && ai) {
        scheduleBotWork(false);
    }
}

// The calls a bot's controlling client runs for it; "setScoreai" is scheduled apart in the
// start routine, before the local hero's steps, and is taken over with the others.
void Player_Control::scheduleBotWork(bool withScore) {
    if (withScore) {
        invokeRepeating(names::calls::setScoreai, balance::heroCadence.scoreShare.first,
                        balance::heroCadence.scoreShare.every);
    }
    invokeRepeating(names::calls::getMove, balance::heroCadence.botGoal.first,
                    balance::heroCadence.botGoal.every);
    invokeRepeating(names::calls::creBotBuild, balance::heroCadence.botGrowth.first,
                    balance::heroCadence.botGrowth.every);
}

// A bot's control can pass to another client when the master changes. Each copy compares what it
// now controls with what it has running, so the same code serves the client that gains the bot and
// the one that loses it, and a repeated notice schedules nothing twice. A bot that has not started
// yet is left to start(), which tests isMine() itself.
void Player_Control::onMasterClientSwitched(const net::Player&) {
    if (!ai || !started()) {
        return; // a player's hero stays with its player
    }
    const bool mine = isMine();
    // setScoreai stands for all three bot calls, which are started and cancelled together;
    // stopping only some of them would make this test misleading.
    const bool scheduled = isInvoking(names::calls::setScoreai);
    if (mine && !scheduled) {
        scheduleBotWork(true);
    } else if (!mine && scheduled) {
        for (std::string_view call :
             {names::calls::setScoreai, names::calls::getMove, names::calls::creBotBuild}) {
            cancelInvoke(call);
        }
    }
    // The core and each part are told in any case, even on a client that neither gained nor lost
    // the bot.
    if (auto* core = getComponent<ScrBox>()) {
        core->controlChanged();
    }
    if (box) {
        for (engine::Entity* child : box->children()) {
            if (auto* part = child->getComponent<ScrBox>()) {
                part->controlChanged();
            }
        }
    }
}

void Player_Control::refreshPartCounter() const {
    MatchHudPort* hud = engine::findPort<MatchHudPort>(engine());
    if (!hud || !box) {
        return;
    }
    hud->showPartCount(box->childCount(), max_box);
}

// Compares the hero with the previous check: if neither its place nor angel_move has changed, the
// master client closes the owner's connection. Every copy runs the check, but only the master's
// acts on it. A change of angle alone is enough to count as active, and a view without an owner
// has no connection to close.
void Player_Control::setafk() {
    const engine::Vec3 here = entity().position();
    if (distance(here, afk_position) < 0.00001f && afk_angle == angel_move) {
        net::NetworkService& service = net::NetworkService::of(engine());
        const net::NetworkView* view = networkView();
        const net::Player* owner = view ? view->owner() : nullptr;
        if (service.isMasterClient() && owner) {
            service.closeConnection(*owner);
        }
        return;
    }
    afk_position = here;
    afk_angle = angel_move;
}

void Player_Control::disrobot() {
    engine::Engine& e = engine();
    const engine::Vec3 here = entity().position();
    // Only the part holder is switched off beyond cullDistance. The hero itself stays active, so
    // this check goes on running and can switch the parts on again when the camera comes near.
    if (CameraFollowPort* follower = engine::findPort<CameraFollowPort>(e); follower && box) {
        box->setActive(distance(follower->cameraRig().position(), here) <=
                       balance::hero.cullDistance);
    }
    const float dt = e.time().deltaTime;
    dispSpeed = dt > 0 ? (here - lastPosition).length() / dt : 0.0f;
    lastPosition = here;
}

// Done after the frame's updates, so that a turn the hero made in them does not leave the name
// tilted.
void Player_Control::lateUpdate() {
    if (!engine().drawsFrames()) {
        return; // the name only has to stand upright in a drawn frame
    }
    if (engine::Entity* canvas = ui_canvas.get()) {
        canvas->setRotation(engine::Quat::identity());
    }
}

// This runs for any hero that goes, bots included, so the entity is passed along with the score to
// show which one it was.
void Player_Control::onDestroy() {
    // The HUD keeps the final score of the local player's hero after the hero is gone.
    if (MatchHudPort* hud = engine::findPort<MatchHudPort>(engine())) {
        hud->heroGone(entity(), player_score);
    }
}
