// The lobby "room_name": the points gathered so far, the name field, the region drop-down,
// the play button, the workshop button and the switch "MY DESIGN", the sound switch and the
// rating button in one column over the arena (it fits a 1280 x 720 window and a phone held
// either way), the network state, and the panel shown while connecting.
#include <cmath>
#include <string>

#include "ads/page_hooks.h"
#include "ads/placeholders.h"
#include "ads/rating_button.h"
#include "ads/sound_switch.h"
#include "balance/balance.h"
#include "content/game/menu_backdrop.h"
#include "content/game/scenes.h"
#include "content/game/ui_build.h"
#include "core/game_config.h"
#include "platform/device/device.h"
#include "platform/engine/engine.h"
#include "platform/ui/button.h"
#include "platform/ui/dropdown.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/text_input.h"
#include "scenes/design_switch.h"
#include "scenes/lobby.h"
#include "scenes/player_name_rule.h"
#include "scenes/quit_on_escape_or_back.h"
#include "scenes/upright_fit.h"

namespace content_scenes {
namespace {

using engine::Engine;
using engine::Entity;
using ui_build::Place;

const render::Color kGold{1.0f, 0.86f, 0.35f, 1};
const render::Color kSoft{0.85f, 0.9f, 1.0f, 1};
const render::Color kMuted{0.62f, 0.68f, 0.78f, 1};

// The width of the column's controls, reference pixels.
constexpr float kColumn = 440;

ui::Label* caption(Engine& e, Entity* parent, const std::string& name, const std::string& text,
                   float y) {
    return ui_build::label(e, parent, name, text, {.offset = {0, y}, .size = {kColumn, 22}}, 16,
                           kMuted, render::TextAlign::Left);
}

// A square button showing an icon.
ui::Button* iconButton(Engine& e, Entity* parent, const std::string& name, const char* icon,
                       Place place) {
    ui::Button* b = ui_build::button(e, parent, name, "", place);
    ui_build::panel(e, &b->entity(), "icon", {.size = place.size * 0.7f}, {1, 1, 1, 1}, icon)
        ->raycastTarget = false;
    return b;
}

bool storePageSet() {
    const config::GameConfig& c = config::get();
    return !(device::current().platform() == device::Platform::IPhone ? c.iosStoreUrl
                                                                      : c.androidStoreUrl)
                .empty();
}

// The switch "MY DESIGN": its caption, with a round light on its left that shows the choice.
void buildDesignSwitch(Engine& e, Entity* owner, Entity* parent, Place place) {
    using namespace ui_build;
    auto* toggle = button(e, parent, "btn_mydesign", "", place, 20, "ui_button_wide");
    toggle->pressedSprite = "ui_button_wide_pressed";
    constexpr float kLight = 14, kPad = 12;
    ui::Image* light =
        panel(e, &toggle->entity(), "light",
              {.anchor = {0, 0.5f}, .offset = {kPad + kLight / 2, 0}, .size = {kLight, kLight}},
              {1, 1, 1, 1}, "white");
    light->cornerRadius = kLight / 2;
    light->raycastTarget = false;
    ui::Label* text = label(e, &toggle->entity(), "text", DesignSwitch::kCaption,
                            {.offset = {(kPad + kLight) / 2, 0},
                             .size = {place.size.x - kPad - kLight - 8, place.size.y}},
                            18, {1, 1, 1, 1});
    text->bold = true;
    text->raycastTarget = false;
    auto* choice = owner->addComponent<DesignSwitch>();
    choice->button = toggle;
    choice->light = light;
    engine::Ref<DesignSwitch> ref(choice);
    toggle->addListener([ref] {
        if (DesignSwitch* d = ref.get()) {
            d->toggle();
        }
    });
}

} // namespace

void buildRoomName(Engine& e) {
    using namespace ui_build;
    Entity* root = buildMenuBackdrop(e);
    root->addComponent<UprightFit>()->uprightWidth = 600; // the column's 560 and a margin
    Entity* lobbyEntity = e.createEntity("Connect_Lobby");
    auto* lobby = lobbyEntity->addComponent<Lobby>();
    engine::Ref<Lobby> lobbyRef(lobby);

    auto* title =
        label(e, root, "title", "ARENA", {.offset = {0, 256}, .size = {600, 84}}, 72, kGold);
    title->bold = true;

    ui::Image* board = panel(e, root, "panel", {.offset = {0, -50}, .size = {560, 520}},
                             {0.07f, 0.09f, 0.14f, 0.88f}, "white");
    board->cornerRadius = 18;
    Entity* column = &board->entity();

    lobby->pointsLabel =
        label(e, column, "dorvscore", "", {.offset = {0, 222}, .size = {kColumn, 30}}, 22, kGold);

    caption(e, column, "name_caption", "YOUR NAME", 182);
    auto* name = e.createEntity("inputName", column)->addComponent<ui::TextInput>();
    name->sizeDelta = {kColumn, 60};
    name->anchoredPosition = {0, 142};
    name->fontSize = 28;
    name->characterLimit = balance::lobby::kNameLimit;
    name->accepts = scenes::isPlayerName;
    name->placeholder = "Type your name";
    lobby->nameInput = name;

    caption(e, column, "region_caption", "REGION", 96);
    auto* region = e.createEntity("dropboxSV", column)->addComponent<ui::Dropdown>();
    region->sizeDelta = {kColumn, 60};
    region->anchoredPosition = {0, 56};
    region->options = {"eu", "us", "asia"};
    region->fontSize = 26;
    region->addListener([lobbyRef](ui::Dropdown& d) {
        if (Lobby* l = lobbyRef.get()) {
            l->chooseRegion(d);
        }
    });
    lobby->regionDropdown = region;

    auto* play = button(e, column, std::string(kPlayButton), "PLAY",
                        {.offset = {0, -30}, .size = {kColumn, 72}}, 32, "ui_button_gold");
    play->pressedSprite = "ui_button_gold_pressed";
    ui::Label* playCaption = play->entity().getComponentInChildren<ui::Label>();
    playCaption->bold = true;
    playCaption->color = {0.1f, 0.09f, 0.12f, 1};
    play->addListener([lobbyRef] {
        if (Lobby* l = lobbyRef.get()) {
            l->play();
        }
    });

    // The row under play: the workshop button and the switch "MY DESIGN" beside it, then the
    // sound switch and, when the game has a store page here, the rating button, square at the
    // right end.
    const bool rated = storePageSet();
    constexpr float kRow = -122, kSquare = 60, kGap = 12;
    const float squares = rated ? 2 : 1;
    const float wideWidth = kColumn - squares * (kSquare + kGap) - kGap;
    const float designWidth = std::round(wideWidth * 0.5f);
    const float craftWidth = wideWidth - designWidth;
    auto* craft =
        button(e, column, "btn_craft", "WORKSHOP",
               {.offset = {-kColumn / 2 + craftWidth / 2, kRow}, .size = {craftWidth, kSquare}},
               rated ? 21 : 24, "ui_button_wide");
    craft->pressedSprite = "ui_button_wide_pressed";
    craft->addListener([lobbyRef] {
        if (Lobby* l = lobbyRef.get()) {
            l->openWorkshop();
        }
    });
    buildDesignSwitch(e, lobbyEntity, column,
                      {.offset = {-kColumn / 2 + craftWidth + kGap + designWidth / 2, kRow},
                       .size = {designWidth, kSquare}});
    auto square = [&](float fromRight) {
        return Place{.offset = {kColumn / 2 - kSquare / 2 - fromRight * (kSquare + kGap), kRow},
                     .size = {kSquare, kSquare}};
    };
    auto* mute = lobbyEntity->addComponent<SoundSwitch>();
    engine::Ref<SoundSwitch> muteRef(mute);
    const Place soundPlace = square(rated ? 1 : 0);
    auto* soundOn = iconButton(e, column, "btn_sound_on", "icon_sound_on", soundPlace);
    auto* soundOff = iconButton(e, column, "btn_sound_off", "icon_sound_off", soundPlace);
    soundOn->addListener([muteRef] {
        if (SoundSwitch* m = muteRef.get()) {
            m->mute();
        }
    });
    soundOff->addListener([muteRef] {
        if (SoundSwitch* m = muteRef.get()) {
            m->unmute();
        }
    });
    mute->buttons = {&soundOn->entity(), &soundOff->entity()};

    auto* rating = lobbyEntity->addComponent<RatingButton>();
    if (rated) {
        auto* rate = iconButton(e, column, "btn_rate", "icon_star", square(0));
        engine::Ref<RatingButton> rateRef(rating);
        rate->addListener([rateRef] {
            if (RatingButton* r = rateRef.get()) {
                r->openStorePage();
            }
        });
    }

    // The network line has a row of its own under its caption: the longest lines (a failure's
    // cause while the lobby tries again) take the column's whole width.
    caption(e, column, "status_caption", "NETWORK", -204);
    lobby->statusLabel =
        label(e, column, "txt_status", "", {.offset = {0, -230}, .size = {kColumn, 22}}, 16, kSoft,
              render::TextAlign::Left);

    // Shown while connecting: over everything, it takes the presses meant for the lobby.
    auto* connecting = e.createEntity("panel_connecting", root)->addComponent<ui::Image>();
    connecting->anchorMin = {0, 0};
    connecting->anchorMax = {1, 1};
    connecting->sizeDelta = {0, 0};
    connecting->color = {0.02f, 0.03f, 0.05f, 0.85f};
    Entity* connectingEntity = &connecting->entity();
    label(e, connectingEntity, "title", "CONNECTING", {.offset = {0, 24}, .size = {600, 50}}, 40,
          kGold);
    lobby->connectingLabel = label(e, connectingEntity, "text_connecting", "",
                                   {.offset = {0, -28}, .size = {600, 30}}, 20, kSoft);
    lobby->connectingPanel = connectingEntity;

    lobbyEntity->addComponent<QuitOnEscapeOrBack>();
    // The page hears that the game is in its menus: video ads may show; the banner and the
    // removal of ads stand here.
    lobbyEntity->addComponent<AdsOnHook>();
    lobbyEntity->addComponent<BannerAdPlaceholder>();
    lobbyEntity->addComponent<RemoveAdsPlaceholder>();
}

} // namespace content_scenes
