// The real game's workshop ("room_craft") for the workshop tests: a client of the game in the
// workshop scene, and helpers that act on it the way a player does, through pointer events
// that the UI delivers (taps on buttons, drags on the touch area), plus direct access to what
// the player sees (the design, the ghost, the point label).
// Header-only, for the test programs that link the game.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/names.h"
#include "hero/vehicle_block.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"
#include "platform/ui/widget.h"
#include "support/game_fixture.h"
#include "workshop/palette_button.h"
#include "workshop/touch_placement.h"
#include "workshop/workshop_controller.h"

namespace gametest {

// One part of a design: its template, its cell in the part holder and its turn about z.
struct DesignPart {
    std::string name;
    float x = 0, y = 0, rz = 0;
    bool operator==(const DesignPart&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const DesignPart& p) {
    return out << p.name << " (" << p.x << ", " << p.y << ") " << p.rz;
}

// Writes a design into the store under the keys the workshop reads.
inline void storeDesign(engine::SettingsStore& store, const std::vector<DesignPart>& parts) {
    store.setInt("slot0", static_cast<int>(parts.size()));
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string k = "slot0_" + std::to_string(i);
        store.setString(k + "name", parts[i].name);
        store.setFloat(k + "px", parts[i].x);
        store.setFloat(k + "py", parts[i].y);
        store.setFloat(k + "pz", 0);
        store.setFloat(k + "rx", 0);
        store.setFloat(k + "ry", 0);
        store.setFloat(k + "rz", parts[i].rz);
    }
}

// The design as the store holds it (the first "slot0" entries).
inline std::vector<DesignPart> storedDesign(const engine::SettingsStore& store) {
    std::vector<DesignPart> out;
    for (int i = 0; i < store.getInt("slot0"); ++i) {
        const std::string k = "slot0_" + std::to_string(i);
        out.push_back({store.getString(k + "name"), store.getFloat(k + "px"),
                       store.getFloat(k + "py"), store.getFloat(k + "rz")});
    }
    return out;
}

// `n` parts of one template in a row of cells, from (x0, y) rightwards.
inline std::vector<DesignPart> row(const std::string& name, int n, float x0, float y) {
    std::vector<DesignPart> out;
    for (int i = 0; i < n; ++i) {
        out.push_back({name, x0 + static_cast<float>(i), y, 0});
    }
    return out;
}

inline std::vector<DesignPart> operator+(std::vector<DesignPart> a,
                                         const std::vector<DesignPart>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct Workshop {
    std::unique_ptr<Client> client;

    // Opens the workshop on a fresh client; `before` prepares the settings store first. The
    // scene's start routines have run once the constructor returns (one frame).
    explicit Workshop(const std::function<void(engine::SettingsStore&)>& before = {},
                      engine::EngineDef def = {})
        : client(std::make_unique<Client>(std::move(def))) {
        if (before) {
            before(e().settings());
        }
        open();
    }

    engine::Engine& e() { return client->e(); }
    engine::SettingsStore& store() { return e().settings(); }
    void frame(const std::function<void(engine::Input&)>& script = {}) { client->frame(script); }
    void frames(int n) { client->frames(n); }
    void open() {
        e().loadSceneNow(names::scenes::room_craft);
        frame();
    }

    WorkshopController& craft() {
        auto* c = e().published<WorkshopController>();
        EXPECT_NE(c, nullptr) << "the workshop controller";
        return *c;
    }
    TouchPlacement& touch() {
        auto* t = e().published<TouchPlacement>();
        EXPECT_NE(t, nullptr) << "the touch placement";
        return *t;
    }
    engine::Entity& ghost() { return *craft().marker; }
    engine::Entity& holder() { return *craft().partHolder(); }
    engine::Entity& hero() { return *craft().hero; }

    // The design as the part holder holds it, in child order.
    std::vector<DesignPart> design() {
        std::vector<DesignPart> out;
        for (const engine::Entity* part : holder().children()) {
            const engine::Vec3 p = part->localPosition();
            out.push_back({part->name(), p.x, p.y, part->rotation().zDegrees()});
        }
        return out;
    }
    // The part at a cell of the holder, or nullptr.
    engine::Entity* partAt(float x, float y) {
        for (engine::Entity* part : holder().children()) {
            const engine::Vec3 p = part->localPosition();
            if (std::abs(p.x - x) < 1e-4f && std::abs(p.y - y) < 1e-4f) {
                return part;
            }
        }
        return nullptr;
    }

    // The centre of the widget of the active entity of that name, screen pixels.
    engine::Vec2 centreOf(std::string_view name) {
        engine::Entity* en = e().find(name);
        EXPECT_NE(en, nullptr) << name;
        const ui::Widget* w = en ? en->getComponent<ui::Widget>() : nullptr;
        return w ? w->screenRect().center() : engine::Vec2{-1, -1};
    }
    static engine::Vec2 centreOf(const engine::Entity& en) {
        const ui::Widget* w = en.getComponent<ui::Widget>();
        return w ? w->screenRect().center() : engine::Vec2{-1, -1};
    }
    // A finger down and up at a point, in one frame.
    void tapAt(engine::Vec2 at, int finger = 1) {
        frame([&](engine::Input& in) {
            in.addPointerEvent({finger, engine::PointerPhase::Down, at});
            in.addPointerEvent({finger, engine::PointerPhase::Up, at});
        });
    }
    void tap(std::string_view widgetName) { tapAt(centreOf(widgetName)); }

    // The palette buttons standing now, in the palette's order.
    std::vector<PaletteButton*> paletteButtons() {
        std::vector<PaletteButton*> out;
        for (engine::Entity* b : craft().paletteRoot->children()) {
            if (auto* item = b->getComponent<PaletteButton>(); item && !b->destroyRequested()) {
                out.push_back(item);
            }
        }
        return out;
    }
    // Chooses a part the way a player does: its kind's tab, then its palette button.
    void choose(int kind, const std::string& part) {
        static const char* tabs[4] = {"btn_BOXES", "btn_JETS", "btn_GUNS", "btn_ARMOR"};
        tap(tabs[kind]);
        frame(); // the buttons of the kind start (and show their prices)
        for (PaletteButton* b : paletteButtons()) {
            if (b->part && b->part->name() == part) {
                tapAt(centreOf(b->entity()));
                return;
            }
        }
        ADD_FAILURE() << "no palette button for " << part;
    }

    // Where drags start: on the touch area, clear of every control.
    engine::Vec2 dragStart() const {
        return {static_cast<float>(client->e().screenWidth()) / 2,
                static_cast<float>(client->e().screenHeight()) / 2};
    }
    // A finger pressed on the touch area, moved by each step in turn (one frame each, screen
    // pixels from the previous point), then lifted.
    void drag(const std::vector<engine::Vec2>& steps, int finger = 1) {
        engine::Vec2 at = dragStart();
        frame([&](engine::Input& in) {
            in.addPointerEvent({finger, engine::PointerPhase::Down, at});
        });
        for (engine::Vec2 step : steps) {
            at = at + step;
            frame([&](engine::Input& in) {
                in.addPointerEvent({finger, engine::PointerPhase::Move, at});
            });
        }
        frame([&](engine::Input& in) {
            in.addPointerEvent({finger, engine::PointerPhase::Up, at});
        });
    }

    // Puts the ghost at a cell (world units) without dragging.
    void putGhost(float x, float y) { ghost().setPosition({x, y, 0}); }
};

} // namespace gametest
