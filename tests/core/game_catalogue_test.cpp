// The catalogue loads at its first use, is cached, and a failed load is tried again.
#include <gtest/gtest.h>

#include "core/game_catalogue.h"
#include "core/names.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"

namespace {

// The cached catalogue is static and outlives a test's engine. Clearing it on both sides of a test
// means that no test starts with a catalogue from an earlier one, which would keep its loader from
// running, and that none is left behind afterwards.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { GameCatalogue::cached.reset(); }
    void TearDown() override { GameCatalogue::cached.reset(); }
};

} // namespace

TEST_F(CatalogueTest, FirstUseLoadsLaterUsesReturnTheSameObjectWithoutLoading) {
    engine::Engine e;
    engine::Engine::Scope scope(e);
    int loads = 0;
    // The loader counts its own runs, so the test can tell a cached answer from a second load that
    // happens to give equal data.
    e.resources().addAsset<GameCatalogue>(std::string(names::templates::GameSetting), [&] {
        ++loads;
        auto d = std::make_shared<GameCatalogue>();
        d->gameVersion = "1.0";
        return d;
    });
    GameCatalogue* first = GameCatalogue::current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->gameVersion, "1.0");
    EXPECT_EQ(GameCatalogue::current(), first);
    EXPECT_EQ(loads, 1);
}

TEST_F(CatalogueTest, MissingOrWrongAssetLeavesItEmptyAndTheNextUseTriesAgain) {
    engine::Engine e;
    engine::Engine::Scope scope(e);
    // Nothing is registered under the name yet, so the load fails; that null result must not be
    // remembered.
    EXPECT_EQ(GameCatalogue::current(), nullptr);
    // An asset of that name but of another type is no catalogue either.
    e.resources().addAsset<int>(std::string(names::templates::GameSetting),
                                [] { return std::make_shared<int>(3); });
    EXPECT_EQ(GameCatalogue::current(), nullptr);
    // Registering the same name again takes the place of the int asset. The next call can succeed
    // only if neither of the two failures before it was cached.
    e.resources().addAsset<GameCatalogue>(std::string(names::templates::GameSetting),
                                          [] { return std::make_shared<GameCatalogue>(); });
    GameCatalogue* loaded = GameCatalogue::current();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->boxParts.empty() && loaded->jetParts.empty() && loaded->gunParts.empty() &&
                loaded->armorParts.empty())
        << "a new catalogue has four empty lists";
}

TEST(StoredKeys, MissingKeysReadAsZeroOrEmpty) {
    engine::SettingsStore store;
    // The store is new and nothing was written to it, so these reads show the defaults.
    for (auto key : {names::keys::pointmax, names::keys::exp, names::keys::dorvscore,
                     names::keys::score_online}) {
        EXPECT_EQ(store.getInt(key), 0) << key;
    }
    EXPECT_EQ(store.getString(names::keys::audiom), "");
}
