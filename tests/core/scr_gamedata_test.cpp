// The catalogue loads at its first use, is cached, and a failed load is tried again.
#include <gtest/gtest.h>

#include "core/names.h"
#include "core/scr_gamedata.h"
#include "platform/engine/engine.h"
#include "platform/engine/settings.h"

namespace {

// The cached catalogue is static and outlives a single test. Clearing it beforehand makes In()
// really load, and clearing it afterwards keeps a test's catalogue from reaching the next one.
class CatalogueTest : public ::testing::Test {
protected:
    void SetUp() override { Scr_GameData::instance.reset(); }
    void TearDown() override { Scr_GameData::instance.reset(); }
};

} // namespace

TEST_F(CatalogueTest, FirstUseLoadsLaterUsesReturnTheSameObjectWithoutLoading) {
    engine::Engine e;
    // In() takes no engine, so the scope makes this one current. It is declared after the engine
    // and therefore ends first.
    engine::Engine::Scope scope(e);
    int loads = 0;
    e.resources().addAsset<Scr_GameData>(std::string(names::templates::GameSetting), [&] {
        // Counts real loads: the second In() below must return the same pointer with the count
        // still at 1.
        ++loads;
        auto d = std::make_shared<Scr_GameData>();
        d->verGame = "1.0";
        return d;
    });
    Scr_GameData* first = Scr_GameData::In();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->verGame, "1.0");
    EXPECT_EQ(Scr_GameData::In(), first);
    EXPECT_EQ(loads, 1);
}

TEST_F(CatalogueTest, MissingOrWrongAssetLeavesItEmptyAndTheNextUseTriesAgain) {
    engine::Engine e;
    engine::Engine::Scope scope(e);
    EXPECT_EQ(Scr_GameData::In(), nullptr);
    // An asset of that name but of another type is no catalogue either.
    e.resources().addAsset<int>(std::string(names::templates::GameSetting),
                                [] { return std::make_shared<int>(3); });
    // A null result is not remembered. Were the failure cached, the valid asset registered next
    // under the same name would never be picked up.
    EXPECT_EQ(Scr_GameData::In(), nullptr);
    e.resources().addAsset<Scr_GameData>(std::string(names::templates::GameSetting),
                                         [] { return std::make_shared<Scr_GameData>(); });
    Scr_GameData* loaded = Scr_GameData::In();
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->itemBox.empty() && loaded->itemJet.empty() && loaded->itemGun.empty() &&
                loaded->itemArmor.empty())
        << "a new catalogue has four empty lists";
}

TEST(StoredKeys, MissingKeysReadAsZeroOrEmpty) {
    engine::SettingsStore store;
    for (auto key : {names::keys::pointmax, names::keys::exp, names::keys::dorvscore,
                     names::keys::score_online}) {
        EXPECT_EQ(store.getInt(key), 0) << key;
    }
    EXPECT_EQ(store.getString(names::keys::audiom), "");
}
