// Sprites by path: present, missing, and paths that try to leave the folder.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <utility>

#include "engine/render/Resources.h"

namespace engine {
namespace {

TEST(ResourcesTest, FindsShippedSpritesAndNamesMissingOnesNone) {
    Resources resources(FENDRY_SOURCE_DIR "/assets");
    EXPECT_TRUE(resources.SpriteExists("AppElements/Cards/Pack0"));
    const Sprite* pack = resources.GetSprite("AppElements/Cards/Pack0");
    ASSERT_NE(pack, nullptr);
    EXPECT_GT(pack->Width(), 0);
    EXPECT_EQ(resources.GetSprite("AppElements/Cards/Pack0"), pack) << "decoded once";

    EXPECT_FALSE(resources.SpriteExists("AppElements/Cards/Pack9"));
    EXPECT_EQ(resources.GetSprite("AppElements/Cards/Pack9"), nullptr);
}

TEST(ResourcesTest, PathsOutsideTheSpritesFolderAreMissing) {
    Resources resources(FENDRY_SOURCE_DIR "/assets");
    // The last three, once tidied up, would name something a file system could find, yet they must
    // be refused as well: a sprite answers to one spelling only.
    for (const char* path : {"../fonts/DejaVuSans", "/etc/passwd", "AppElements/../../fonts/x", "", "a//b",
                             "AppElements\\Cards\\Pack0", "./AppElements/Cards/Pack0"}) {
        EXPECT_FALSE(resources.SpriteExists(path)) << path;
        EXPECT_EQ(resources.GetSprite(path), nullptr) << path;
    }
}

TEST(ResourcesTest, FontsOpenPerFaceAndSize) {
    Resources resources(FENDRY_SOURCE_DIR "/assets");
    EXPECT_NE(resources.GetFont(FontFace::Regular, 20), nullptr);
    EXPECT_NE(resources.GetFont(FontFace::Bold, 20), nullptr);
    // Equal pointers here would mean the face was left out of what picks the font.
    EXPECT_NE(resources.GetFont(FontFace::Regular, 20), resources.GetFont(FontFace::Bold, 20));
    // A missing asset folder must not fail in the constructor; it shows as a null font on the
    // first request.
    Resources nowhere("/nonexistent-assets");
    EXPECT_EQ(nowhere.GetFont(FontFace::Regular, 20), nullptr);
}

// Whether a picture hides what lies under it decides how it may be drawn.
TEST(ResourcesTest, OpaqueSpritesAreThoseWithoutAnyTransparentPixel) {
    Resources resources(FENDRY_SOURCE_DIR "/assets");
    const std::pair<const char*, bool> cases[] = {
        {"UI/Background", true}, {"UI/Table", true}, {"UI/Circle", false}, {"UI/Shadow", false}};
    for (const auto& [path, opaque] : cases) {
        const Sprite* sprite = resources.GetSprite(path);
        ASSERT_NE(sprite, nullptr) << path;
        EXPECT_EQ(sprite->Opaque(), opaque) << path;
    }
}

// Every size of a font reads the one copy of its file, which outlives the
// sizes that close when more than kOpenFonts are open.
TEST(ResourcesTest, AFontReopensAfterItsSizeWasClosed) {
    Resources resources(FENDRY_SOURCE_DIR "/assets");
    for (int size = 10; size < 10 + static_cast<int>(Resources::kOpenFonts) + 3; ++size) {
        EXPECT_NE(resources.GetFont(FontFace::Regular, size), nullptr) << size;
        EXPECT_NE(resources.GetFont(FontFace::Bold, size), nullptr) << size;
    }
    TTF_Font* again = resources.GetFont(FontFace::Regular, 10);
    ASSERT_NE(again, nullptr);
    int w = 0, h = 0;
    EXPECT_EQ(TTF_SizeUTF8(again, "Round 4", &w, &h), 0);
    EXPECT_GT(w, 0);
}

}  // namespace
}  // namespace engine
