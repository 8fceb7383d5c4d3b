// The sprite source the backends draw from: nothing before one is installed, what the
// installed one gives, and only whole pictures.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/render/sprite_source.h"

namespace {

// Pixels are stored as four bytes each, so a whole picture holds width * height * 4 bytes. The
// fixture breaks that rule on purpose in some entries.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgba;
};

class TableSource final : public render::SpriteSource {
public:
    // The transparent comparator std::less<> lets find() take a string_view without building a
    // std::string first.
    std::map<std::string, Picture, std::less<>> pictures;

    std::optional<render::SpritePixels> findSprite(std::string_view name) const override {
        auto it = pictures.find(name);
        if (it == pictures.end()) {
            return std::nullopt;
        }
        // The pixels refer to the bytes stored in the map and are not copied, so an entry must
        // stay in place while a result is in use.
        return render::SpritePixels{it->second.width, it->second.height, it->second.rgba};
    }
};

class SpriteSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        source.pictures["dot"] = {1, 1, {1, 2, 3, 4}};
        source.pictures["wide"] = {2, 1, std::vector<std::uint8_t>(8, 200)};
        // 2 x 2 pixels need 16 bytes, and this has one too few. The next two have a byte count
        // that looks plausible, but a height of zero and a negative width.
        source.pictures["short"] = {2, 2, std::vector<std::uint8_t>(15, 9)};
        source.pictures["flat"] = {3, 0, {}};
        source.pictures["inside out"] = {-1, 1, {1, 2, 3, 4}};
    }
    // The installed source is a plain pointer held outside the fixture. It must be cleared before
    // the member it points to is destroyed, or later tests would reach a dead object.
    void TearDown() override { render::setSpriteSource(nullptr); }

    TableSource source;
};

TEST_F(SpriteSourceTest, NothingIsFoundWithoutASource) {
    render::setSpriteSource(nullptr);
    EXPECT_EQ(render::spriteSource(), nullptr);
    EXPECT_FALSE(render::findSprite("dot"));
}

TEST_F(SpriteSourceTest, TheInstalledSourceGivesItsPixels) {
    render::setSpriteSource(&source);
    EXPECT_EQ(render::spriteSource(), &source);
    const auto dot = render::findSprite("dot");
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->width, 1);
    EXPECT_EQ(dot->height, 1);
    // Comparing addresses, not contents, shows that the lookup hands the source's own bytes
    // through.
    EXPECT_EQ(dot->rgba.data(), source.pictures["dot"].rgba.data());
    const auto wide = render::findSprite("wide");
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->width, 2);
    EXPECT_EQ(wide->rgba.size(), 8u);
    EXPECT_FALSE(render::findSprite("none such"));

    render::setSpriteSource(nullptr);
    EXPECT_FALSE(render::findSprite("dot")) << "uninstalled";
}

// The table does return these three, so it is render::findSprite that has to turn them away before
// a backend reads past the end of the bytes.
TEST_F(SpriteSourceTest, PicturesThatAreNotWholeAreUnknown) {
    render::setSpriteSource(&source);
    for (const char* name : {"short", "flat", "inside out"}) {
        EXPECT_FALSE(render::findSprite(name)) << name;
    }
}

} // namespace
