// Clients of the real game that start where the game starts (the opening scene) or in the
// lobby, and the ways a person acts there: a click on a widget by its entity name, typing.
// Header-only, for the test programs that link the game.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "content/game/game_content.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/ui/widget.h"
#include "scenes/lobby.h"
#include "scenes/match_start.h"
#include "support/game_fixture.h"

namespace gametest {

// The lobby's component of a client in the lobby, or nullptr.
inline Lobby* lobbyOf(Client& c) {
    engine::Entity* e = c.e().find("Connect_Lobby");
    return e ? e->getComponent<Lobby>() : nullptr;
}

// A client as the game starts: in the opening scene, before its first frame.
inline std::unique_ptr<Client> atOpening(std::uint64_t seed = 1) {
    auto c = std::make_unique<Client>(seed);
    c->e().loadSceneNow(content::firstScene());
    return c;
}

// Opens the lobby as after the opening scene (with its counters) and runs its first frame.
inline void enterLobby(Client& c) {
    scenes::resetOpeningCounters(c.e().settings());
    c.e().loadSceneNow(names::scenes::room_name);
    c.frame();
}

// A client in the lobby after its first frame, as after the opening scene.
inline std::unique_ptr<Client> inLobby(std::uint64_t seed = 1) {
    auto c = std::make_unique<Client>(seed);
    enterLobby(*c);
    return c;
}

// Presses and releases the mouse in the middle of the active widget of that entity name, in
// one frame; false when there is no such widget on screen.
inline bool click(Client& c, std::string_view entityName) {
    engine::Entity* e = c.e().find(entityName);
    const auto* w = e && e->activeInHierarchy() ? e->getComponent<ui::Widget>() : nullptr;
    if (!w) {
        return false;
    }
    const engine::Vec2 at = w->screenRect().center();
    c.frame([at](engine::Input& in) {
        in.setMousePosition(at);
        in.addPointerEvent({0, engine::PointerPhase::Down, at});
        in.addPointerEvent({0, engine::PointerPhase::Up, at});
    });
    return true;
}

// Types text in one frame (it goes to the focused text field, if any).
inline void type(Client& c, const std::string& text) {
    c.frame([&text](engine::Input& in) { in.addTypedText(text); });
}

} // namespace gametest
