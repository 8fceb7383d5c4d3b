// What an engine finds by type: its systems and the single-instance components published to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/engine.h"

using engine::Engine;

namespace {

// Records which systems took part in a frame.
class CountingSystem : public engine::EngineSystem {
public:
    // Keeps a reference to the log, so the log has to outlive the engine that owns the system. The
    // test declares it first for that reason.
    CountingSystem(std::vector<std::string>& log, std::string name)
        : log_(log), name_(std::move(name)) {}
    void deliverEvents() override { log_.push_back(name_); }

private:
    std::vector<std::string>& log_;
    std::string name_;
};
class OtherSystem final : public CountingSystem {
public:
    using CountingSystem::CountingSystem;
};

struct Hud final : engine::Component {};
struct Board final : engine::Component {};

} // namespace

TEST(Systems, FoundByTheirOwnTypeTheLatestOfATypeWinsAndEveryOneRuns) {
    std::vector<std::string> log;
    Engine e;
    EXPECT_EQ(e.system<CountingSystem>(), nullptr);
    CountingSystem& first = e.addSystem<CountingSystem>(log, "first");
    OtherSystem& other = e.addSystem<OtherSystem>(log, "other");
    // "other" is also a CountingSystem and was added later, yet it is not returned: the lookup
    // goes by the exact type and not by base classes.
    EXPECT_EQ(e.system<CountingSystem>(), &first);
    EXPECT_EQ(e.system<OtherSystem>(), &other);

    CountingSystem& second = e.addSystem<CountingSystem>(log, "second");
    EXPECT_EQ(e.system<CountingSystem>(), &second);
    EXPECT_EQ(e.system<OtherSystem>(), &other);
    e.runFrame(1 / 60.f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "other", "second"}))
        << "every system runs, in the order added";
}

TEST(Published, FoundByTypeUntilReplacedDestroyedOrTheSceneGoes) {
    Engine e;
    e.registerScene("next", [](Engine&) {});
    Hud* hud = e.createEntity("hud")->addComponent<Hud>();
    Board* board = e.createEntity("board")->addComponent<Board>();
    // Adding a component does not publish it; that takes the explicit call below.
    EXPECT_EQ(e.published<Hud>(), nullptr);
    e.publish(hud);
    e.publish(board);
    EXPECT_EQ(e.published<Hud>(), hud);
    EXPECT_EQ(e.published<Board>(), board);

    Hud* newer = e.createEntity("hud 2")->addComponent<Hud>();
    // Replaces the earlier Hud only. The entry for Board is kept apart by type and must not
    // change.
    e.publish(newer);
    EXPECT_EQ(e.published<Hud>(), newer);
    EXPECT_EQ(e.published<Board>(), board);

    e.destroy(&newer->entity());
    e.runFrame(1 / 60.f);
    // The first Hud is still alive, but the lookup does not fall back to it once its successor is
    // gone.
    EXPECT_EQ(e.published<Hud>(), nullptr) << "a published component that is gone reads empty";
    EXPECT_EQ(e.published<Board>(), board);

    e.loadSceneNow("next");
    EXPECT_EQ(e.published<Board>(), nullptr) << "what the old scene published goes with it";
}
