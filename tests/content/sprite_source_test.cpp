// The generated art as the backends' sprite source: every sprite it knows, with its own
// pixels, and nothing else.
#include <gtest/gtest.h>

#include "content/art/sprite_source.h"
#include "content/art/sprites.h"
#include "platform/render/sprite_source.h"

namespace {

TEST(ArtSpriteSource, GivesEveryArtSpriteAndNothingElse) {
    art::installSpriteSource();
    ASSERT_NE(render::spriteSource(), nullptr);
    for (const std::string& name : art::spriteNames()) {
        SCOPED_TRACE(name);
        const art::Image* img = art::findSprite(name);
        ASSERT_NE(img, nullptr);
        const auto px = render::findSprite(name);
        ASSERT_TRUE(px);
        EXPECT_EQ(px->width, img->width);
        EXPECT_EQ(px->height, img->height);
        EXPECT_EQ(px->rgba.data(), img->rgba.data());
        EXPECT_EQ(px->rgba.size(), img->rgba.size());
    }
    EXPECT_FALSE(render::findSprite("no such sprite"));
    render::setSpriteSource(nullptr);
}

} // namespace
