// Sprites by path: present, missing, and paths that try to leave the folder.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace engine
