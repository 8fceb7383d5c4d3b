// The match scene "room_game": the room controller, the arena population, the arena itself
// (floor, edges, holes, decorations), the cameras and the HUD.
#include <string>

#include "ads/page_hooks.h"
#include "arena/arena_population.h"
#include "arena/arena_props.h"
#include "balance/balance.h"
#include "content/game/layers.h"
#include "content/game/scenes.h"
#include "content/game/ui_build.h"
#include "core/names.h"
#include "hero/hero_controller.h"
#include "hud/camera_fit.h"
#include "hud/camera_follower.h"
#include "hud/end_summary.h"
#include "hud/fit_width.h"
#include "hud/match_hud.h"
#include "hud/mini_map.h"
#include "hud/opening_hint.h"
#include "hud/purchase_bar.h"
#include "hud/return_countdown.h"
#include "hud/score_popup.h"
#include "platform/engine/engine.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/label.h"
#include "platform/ui/layout.h"
#include "platform/ui/raw_image.h"
#include "scenes/leave_confirmation.h"
#include "scenes/match_room.h"
#include "scores/leaderboard_client.h"
#include "scores/leaderboard_screen.h"
#include "scores/room_score_table.h"
#include "scores/score_posting.h"

namespace content_scenes {
namespace {

using engine::Engine;
using engine::Entity;
using engine::Vec2;
using ui_build::Place;

render::SpriteRenderer* sprite(Entity* e, const char* name, int order, Vec2 size,
                               render::Color c = {1, 1, 1, 1}) {
    auto* s = e->addComponent<render::SpriteRenderer>();
    s->sprite = name;
    s->order = order;
    s->size = size;
    s->color = c;
    return s;
}

} // namespace

void buildArena(Engine& e) {
    const float half = balance::kArenaHalf;
    Entity* arena = e.createEntity("Arena");
    // Floor tiles of 10 x 10 units (the tile's grid lines fall every 2.5 units).
    constexpr float kTile = 10;
    for (float x = -half; x < half; x += kTile) {
        for (float y = -half; y < half; y += kTile) {
            Entity* tile = e.createEntity("floor", arena);
            tile->setLayer(e.layerFromName(content_layers::floor));
            tile->setPosition({x + kTile / 2, y + kTile / 2, 0});
            sprite(tile, "floor", -100, {kTile, kTile});
        }
    }
    // Hazard stripes along the four edges, just outside the square the vehicles keep to.
    constexpr float kEdge = balance::kArenaWall;
    for (float t = -half - kEdge; t < half + kEdge; t += kEdge) {
        const float c = t + kEdge / 2;
        for (const Vec2 at : {Vec2{c, half + kEdge / 2}, Vec2{c, -half - kEdge / 2},
                              Vec2{half + kEdge / 2, c}, Vec2{-half - kEdge / 2, c}}) {
            Entity* edge = e.createEntity("edge", arena);
            edge->setLayer(e.layerFromName(content_layers::floor));
            edge->setPosition({at.x, at.y, 0});
            sprite(edge, "edge", -90, {kEdge, kEdge});
        }
    }
    // The arena's outline, drawn by the minimap in place of the floor.
    Entity* outline = e.createEntity("outline", arena);
    outline->setLayer(e.layerFromName(content_layers::minimap));
    auto* border = outline->addComponent<render::LineRenderer>();
    border->points = {
        {-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}, {-half, -half, 0}};
    border->width = 1.2f;
    border->color = {1.0f, 0.8f, 0.3f, 0.9f};

    // Holes: any part but the core that touches one is torn off.
    for (const balance::HoleDef& h : balance::holes) {
        Entity* hole = e.createEntity("hole", arena);
        hole->setTag(std::string(names::tags::Hole));
        hole->setLayer(e.layerFromName(content_layers::hole));
        hole->setPosition({h.x, h.y, 0});
        hole->addComponent<physics::CircleCollider>(balance::kHoleRadius);
        sprite(hole, "hole", -50, {balance::kHoleRadius * 2.4f, balance::kHoleRadius * 2.4f});
        hole->addComponent<Hole>();
    }
    // Beacons in the corners: a spinning hub sweeping a beam out to a marker.
    for (const Vec2 corner : {Vec2{-66, -66}, Vec2{66, -66}, Vec2{-66, 66}, Vec2{66, 66}}) {
        Entity* base = e.createEntity("beacon", arena);
        base->setPosition({corner.x, corner.y, 0});
        sprite(base, "burst", -40, {3, 3}, {0.5f, 0.8f, 1.0f, 0.5f});
        Entity* hub = e.createEntity("hub", base);
        hub->addComponent<TurningDecoration>();
        Entity* arm = e.createEntity("arm", hub);
        auto* line = arm->addComponent<render::LineRenderer>();
        line->width = 0.12f;
        line->color = {0.5f, 0.85f, 1.0f, 0.35f};
        line->order = -45;
        arm->addComponent<BeaconLine>();
        Entity* tip = e.createEntity("tip", arm);
        tip->setLocalPosition({6, 0, 0});
        sprite(tip, "spark", -44, {0.8f, 0.8f}, {0.6f, 0.9f, 1.0f, 0.9f});
    }
}

namespace {

constexpr int kTableRows = 5;

// The leaderboard under the match's end: its title, then the player's own row (the row
// template, first under the list) and the top ten, one row under the other.
void buildLeaderboard(Engine& e, Entity* endPanel, render::Color gold) {
    using namespace ui_build;
    Entity* area =
        group(e, endPanel, "panel_board",
              {.anchor = {0.5f, 0}, .offset = {0, 12}, .size = {520, 290}, .pivot = {0.5f, 0}});
    label(e, area, "board_title", "LEADERBOARD",
          {.anchor = {0.5f, 1}, .offset = {0, -2}, .size = {500, 28}, .pivot = {0.5f, 1}}, 20,
          gold);
    Entity* list = e.createEntity("board_list", area);
    auto* grid = list->addComponent<ui::GridLayout>();
    grid->anchorMin = grid->anchorMax = grid->pivot = {0.5f, 1};
    grid->anchoredPosition = {0, -32};
    grid->sizeDelta = {480, 256};
    grid->cellSize = {480, 21};
    grid->spacing = {0, 2};
    grid->columns = 1;
    grid->raycastTarget = false;
    Entity* row = &label(e, list, "txt_list", "", {.size = {480, 21}}, 17, {1, 1, 1, 1},
                         render::TextAlign::Left)
                       ->entity();
    row->setActive(false);
    auto* board = area->addComponent<LeaderboardScreen>();
    board->ownRow = row;
    board->rowList = list;
}

// The HUD: score and boxes top left with the room's score table below, ping, parts and the
// minimap top right, the purchase bar along the bottom, the phone's turn buttons, and the end
// panel with the leaderboard.
void buildHud(Engine& e, MatchHud& hud, MiniMap& minimap, MatchRoom& room,
              LeaveConfirmation& confirmation) {
    using namespace ui_build;
    Entity* canvasRoot = canvas(e, "HUD", 0);
    const render::Color gold{1.0f, 0.86f, 0.35f, 1};
    const render::Color soft{0.85f, 0.9f, 1.0f, 1};

    panel(e, canvasRoot, "stats_panel",
          {.anchor = {0, 1}, .offset = {16, -16}, .size = {250, 92}, .pivot = {0, 1}},
          {0.05f, 0.07f, 0.1f, 0.7f});
    label(e, canvasRoot, "score_caption", "SCORE",
          {.anchor = {0, 1}, .offset = {32, -24}, .size = {110, 24}, .pivot = {0, 1}}, 16, soft,
          render::TextAlign::Left);
    hud.scoreLabel =
        label(e, canvasRoot, "txt_score", "0",
              {.anchor = {0, 1}, .offset = {32, -46}, .size = {110, 44}, .pivot = {0, 1}}, 36, gold,
              render::TextAlign::Left);
    label(e, canvasRoot, "box_caption", "BOXES",
          {.anchor = {0, 1}, .offset = {150, -24}, .size = {100, 24}, .pivot = {0, 1}}, 16, soft,
          render::TextAlign::Left);
    // "+N" beside the score whenever it goes up.
    auto* popup = label(e, canvasRoot, "score_popup", "",
                        {.anchor = {0, 1}, .offset = {274, -50}, .size = {80, 30}, .pivot = {0, 1}},
                        22, gold, render::TextAlign::Left);
    popup->color.a = 0;
    canvasRoot->addComponent<ScorePopup>()->label = popup;
    hud.boxLabel =
        label(e, canvasRoot, "txt_box", "0",
              {.anchor = {0, 1}, .offset = {150, -46}, .size = {100, 44}, .pivot = {0, 1}}, 36,
              {1, 1, 1, 1}, render::TextAlign::Left);

    // The ping and the part counter, each with its unit or caption in a label of its own:
    // "ping:0 ms" and "parts 16/40".
    hud.pingLabel =
        label(e, canvasRoot, "txt_ping", "ping:0",
              {.anchor = {1, 1}, .offset = {-266, -16}, .size = {120, 24}, .pivot = {1, 1}}, 16,
              soft, render::TextAlign::Right);
    label(e, canvasRoot, "ping_unit", "ms",
          {.anchor = {1, 1}, .offset = {-236, -16}, .size = {26, 24}, .pivot = {1, 1}}, 16, soft,
          render::TextAlign::Left);
    label(e, canvasRoot, "parts_caption", "parts",
          {.anchor = {1, 1}, .offset = {-312, -40}, .size = {60, 30}, .pivot = {1, 1}}, 16, soft,
          render::TextAlign::Right);
    hud.partCountLabel =
        label(e, canvasRoot, "box_map", "0/0",
              {.anchor = {1, 1}, .offset = {-236, -40}, .size = {72, 30}, .pivot = {1, 1}}, 22,
              {1, 1, 1, 1}, render::TextAlign::Left);
    auto* map = e.createEntity("minimap", canvasRoot)->addComponent<ui::RawImage>();
    map->anchorMin = map->anchorMax = {1, 1};
    map->pivot = {1, 1};
    map->anchoredPosition = {-16, -16};
    map->sizeDelta = {200, 200};
    map->raycastTarget = false;
    minimap.image = map;

    auto* exit =
        button(e, canvasRoot, "btn_exit", "EXIT",
               {.anchor = {1, 1}, .offset = {-16, -226}, .size = {96, 40}, .pivot = {1, 1}}, 18);
    onClick(exit, &confirmation, &LeaveConfirmation::ask);

    // The purchase bar: key, part and button price on each; six equal shares of a bar that
    // fits the screen's width.
    Entity* bar =
        group(e, canvasRoot, "purchase_bar",
              {.anchor = {0.5f, 0}, .offset = {0, 16}, .size = {6 * 132, 64}, .pivot = {0.5f, 0}});
    bar->addComponent<FitWidth>()->maxWidth = 6 * 132;
    auto* barLooks = bar->addComponent<PurchaseBar>();
    for (int i = 0; i < 6; ++i) {
        const balance::PurchaseDef& paid = balance::purchases[static_cast<std::size_t>(i)];
        const std::string buttonName(names::inputs::btnB[i]);
        auto* b = button(e, bar, buttonName, "", {});
        barLooks->buttons[static_cast<std::size_t>(i)] = b;
        // The red cover of a refused press, under the captions (PurchaseBar shows it).
        ui::Image* cover = panel(e, &b->entity(), "refusal", {}, {0.95f, 0.22f, 0.18f, 0}, "white");
        cover->anchorMin = {0, 0};
        cover->anchorMax = {1, 1};
        cover->sizeDelta = {0, 0};
        cover->cornerRadius = 8;
        cover->raycastTarget = false;
        barLooks->flashes[static_cast<std::size_t>(i)] = cover;
        b->anchorMin = {static_cast<float>(i) / 6, 0};
        b->anchorMax = {static_cast<float>(i + 1) / 6, 1};
        b->sizeDelta = {-8, -4};
        // The part, after its key on a keyboard (PurchaseBar words it for the controls).
        auto* name = label(e, &b->entity(), buttonName + "_name", "",
                           {.offset = {0, 10}, .size = {0, 26}}, 15);
        barLooks->names[static_cast<std::size_t>(i)] = name;
        auto* price =
            label(e, &b->entity(), buttonName + "_price", std::to_string(paid.buttonPrice),
                  {.offset = {0, -13}, .size = {0, 22}}, 16, gold);
        for (ui::Label* l : {name, price}) {
            l->anchorMin.x = 0;
            l->anchorMax.x = 1;
        }
    }

    // The on-screen turn buttons for phones.
    Entity* controls = ui_build::fill(e, canvasRoot, "UICOntrol");
    controls->setTag(std::string(names::tags::UICOntrol));
    auto* turnLeft =
        button(e, controls, std::string(names::inputs::left), "",
               {.anchor = {0, 0}, .offset = {40, 100}, .size = {140, 140}, .pivot = {0, 0}}, 20,
               "ui_round");
    panel(e, &turnLeft->entity(), "icon", {.size = {70, 70}}, {1, 1, 1, 0.9f}, "arrow_left")
        ->raycastTarget = false;
    auto* turnRight =
        button(e, controls, std::string(names::inputs::right), "",
               {.anchor = {1, 0}, .offset = {-40, 100}, .size = {140, 140}, .pivot = {1, 0}}, 20,
               "ui_round");
    panel(e, &turnRight->entity(), "icon", {.size = {70, 70}}, {1, 1, 1, 0.9f}, "arrow_right")
        ->raycastTarget = false;

    // How to play, for the first seconds of the match: one line over the purchase bar, or two
    // where the screen is too narrow for one; on a phone above the turn buttons. OpeningHint
    // words it and places it.
    Entity* hint =
        group(e, canvasRoot, "hint",
              {.anchor = {0.5f, 0}, .offset = {0, 104}, .size = {1000, 64}, .pivot = {0.5f, 0}});
    hint->addComponent<FitWidth>()->maxWidth = 1000;
    auto* hintLines = hint->addComponent<OpeningHint>();
    for (int i = 0; i < 2; ++i) {
        // The lower line first: a single line stands where the hint always stood.
        auto* line = label(e, hint, i == 0 ? "hint_lower" : "hint_upper", "",
                           {.anchor = {0.5f, i == 0 ? 0.0f : 1.0f},
                            .size = {0, 32},
                            .pivot = {0.5f, i == 0 ? 0.0f : 1.0f}},
                           22, soft);
        line->anchorMin.x = 0;
        line->anchorMax.x = 1;
        (i == 0 ? hintLines->lower : hintLines->upper) = line;
    }

    // Shown by showRebuildNotice.
    Entity* rebox = &label(e, canvasRoot, "obj_Rebox", "REBUILD!",
                           {.offset = {0, 140}, .size = {400, 60}}, 40, gold)
                         ->entity();
    hud.rebuildNotice = rebox;
    rebox->setActive(false);

    // The room score table, below the score: everyone in the match by score, and under the
    // top five the player's own rank when it is lower (on a panel of its own, shown with it).
    panel(e, canvasRoot, "table_panel",
          {.anchor = {0, 1},
           .offset = {16, -116},
           .size = {250, 8 + kTableRows * 22},
           .pivot = {0, 1}},
          {0.05f, 0.07f, 0.1f, 0.55f});
    RoomScoreTable* table = canvasRoot->addComponent<RoomScoreTable>();
    table->maxRows = kTableRows;
    table->ownColor = gold;
    for (int i = 0; i < kTableRows; ++i) {
        table->rows.push_back(&label(e, canvasRoot, "table_row" + std::to_string(i), "",
                                     {.anchor = {0, 1},
                                      .offset = {26, -120 - 22.0f * i},
                                      .size = {232, 22},
                                      .pivot = {0, 1}},
                                     16, {1, 1, 1, 1}, render::TextAlign::Left)
                                   ->entity());
    }
    ui::Image* ownRow = panel(e, canvasRoot, "table_own",
                              {.anchor = {0, 1},
                               .offset = {16, -122 - kTableRows * 22.0f},
                               .size = {250, 30},
                               .pivot = {0, 1}},
                              {0.05f, 0.07f, 0.1f, 0.7f});
    label(e, &ownRow->entity(), "table_own_text", "",
          {.anchor = {0, 0.5f}, .offset = {10, 0}, .size = {232, 22}, .pivot = {0, 0.5f}}, 16, gold,
          render::TextAlign::Left);
    table->ownRow = &ownRow->entity();

    // The end panel: how the match ended above, the leaderboard below (as narrow as before, for
    // a phone held upright; a little above the middle, clear of the purchase bar).
    ui::Image* end = panel(e, canvasRoot, "panel_end", {.offset = {0, 44}, .size = {560, 600}},
                           {0.04f, 0.05f, 0.08f, 0.92f});
    Entity* endEntity = &end->entity();
    constexpr float kTop = 150; // the match's end sits this far above the middle
    auto* title = label(e, endEntity, "title", EndSummary::kDestroyedTitle,
                        {.offset = {0, kTop + 110}, .size = {480, 56}}, 44, {1.0f, 0.45f, 0.4f, 1});
    hud.endNameLabel = label(e, endEntity, "txt_nameE", "",
                             {.offset = {0, kTop + 50}, .size = {480, 36}}, 26, soft);
    // The final score in the middle; who destroyed the vehicle and how long it lived beside it.
    constexpr float kColumn = 185;
    const render::Color dim{0.7f, 0.75f, 0.85f, 1};
    auto* killerCaption = label(e, endEntity, "killer_caption", EndSummary::kDestroyedByCaption,
                                {.offset = {-kColumn, kTop + 5}, .size = {180, 24}}, 16, dim);
    auto* killer = label(e, endEntity, "txt_killer", "-",
                         {.offset = {-kColumn, kTop - 35}, .size = {180, 40}}, 20, soft);
    label(e, endEntity, "score_caption", "FINAL SCORE",
          {.offset = {0, kTop + 5}, .size = {170, 24}}, 18, soft);
    hud.endScoreLabel = label(e, endEntity, "txt_scoreE", "0",
                              {.offset = {0, kTop - 35}, .size = {170, 56}}, 48, gold);
    label(e, endEntity, "lived_caption", "LIVED",
          {.offset = {kColumn, kTop + 5}, .size = {180, 24}}, 16, dim);
    auto* lived = label(e, endEntity, "txt_lived", "0:00",
                        {.offset = {kColumn, kTop - 35}, .size = {180, 40}}, 30, soft);
    auto* summary = endEntity->addComponent<EndSummary>();
    summary->titleLabel = title;
    summary->killerCaptionLabel = killerCaption;
    summary->killerLabel = killer;
    summary->livedLabel = lived;
    // Posts the final score once the panel shows it.
    endEntity->addComponent<ScorePosting>()->scoreLabel = hud.endScoreLabel;
    buildLeaderboard(e, endEntity, gold);
    // The vehicle is gone already: this one leaves without asking.
    onClick(button(e, endEntity, "btn_leave", "LEAVE MATCH",
                   {.offset = {0, kTop - 100}, .size = {220, 50}}, 20),
            &room, &MatchRoom::exitMatch);
    label(e, endEntity, "txt_return", "", {.offset = {0, kTop - 66}, .size = {300, 18}}, 14, dim)
        ->entity()
        .addComponent<ReturnCountdown>();
    hud.endPanel = endEntity;
    endEntity->setActive(false);

    // The question before leaving the match, over everything else.
    ui::Image* question =
        panel(e, canvasRoot, "panel_leave", {.offset = {0, 40}, .size = {460, 230}},
              {0.04f, 0.05f, 0.08f, 0.96f});
    Entity* questionEntity = &question->entity();
    label(e, questionEntity, "title", "LEAVE THE MATCH?", {.offset = {0, 64}, .size = {420, 44}},
          32, gold);
    Entity* keys = &label(e, questionEntity, "keys", "Enter  leave          Esc  stay",
                          {.offset = {0, 16}, .size = {420, 28}}, 18, soft)
                        ->entity();
    onClick(button(e, questionEntity, "btn_leave_yes", "LEAVE",
                   {.offset = {-106, -58}, .size = {180, 58}}, 22),
            &confirmation, &LeaveConfirmation::leave);
    onClick(button(e, questionEntity, "btn_leave_no", "STAY",
                   {.offset = {106, -58}, .size = {180, 58}}, 22),
            &confirmation, &LeaveConfirmation::stay);
    confirmation.question = questionEntity;
    confirmation.keys = keys;
    confirmation.room = &room;
}

} // namespace

void buildRoomGame(Engine& e) {
    e.createEntity("LeaderboardClient")->addComponent<leaderboard::LeaderboardClient>();
    Entity* roomEntity = e.createEntity("ConnectAndJoinRandom");
    auto* room = roomEntity->addComponent<MatchRoom>();
    // Escape asks before leaving the match, as the EXIT control does.
    auto* confirmation = roomEntity->addComponent<LeaveConfirmation>();
    // The page hears that a match is on: no video ads now.
    roomEntity->addComponent<AdsOffHook>();
    e.createEntity("Control_Map")->addComponent<ArenaPopulation>();

    Entity* pickups = e.createEntity("BoxMapp");
    pickups->setTag(std::string(names::tags::BoxMapp));
    Entity* shots = e.createEntity("AmmMap");
    shots->setTag(std::string(names::tags::AmmMap));

    buildArena(e);

    Entity* follower = e.createEntity("CameraFollow");
    follower->setTag("MainCamera");
    follower->setPosition({0, 0, -10});
    // Near a wall the view stops at the wall's outer edge: the arena fills the screen.
    follower->addComponent<CameraFollower>()->keepInside =
        balance::kArenaHalf + balance::kArenaWall;
    auto* mainCamera = follower->addComponent<render::Camera>();
    mainCamera->orthographicSize = 15;
    follower->addComponent<CameraFit>()->authoredSize = mainCamera->orthographicSize;
    mainCamera->cullingMask &=
        ~(1u << static_cast<unsigned>(e.layerFromName(content_layers::minimap)));

    Entity* mapCameraEntity = e.createEntity("MiniMapCamera");
    mapCameraEntity->setPosition({0, 0, -10});
    auto* mapCamera = mapCameraEntity->addComponent<render::Camera>();
    mapCamera->orthographicSize = balance::kArenaHalf + 3;
    mapCamera->background = {0.03f, 0.04f, 0.06f, 1};
    // The minimap shows vehicles as markers, holes, pickups and the outline, and draws nothing
    // else: no floor, no names, no blocks, shots or debris at its scale.
    mapCamera->cullingMask = 0;
    for (const std::string_view layer :
         {content_layers::minimap, content_layers::hole, content_layers::pickup}) {
        mapCamera->cullingMask |= 1u << static_cast<unsigned>(e.layerFromName(layer));
    }
    mapCamera->background = {0.07f, 0.09f, 0.13f, 1};

    Entity* hudEntity = e.createEntity("UI_Player");
    auto* hud = hudEntity->addComponent<MatchHud>();
    auto* minimap = hudEntity->addComponent<MiniMap>();
    minimap->camera = mapCamera;
    buildHud(e, *hud, *minimap, *room, *confirmation);
}

} // namespace content_scenes
