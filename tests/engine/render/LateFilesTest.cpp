// Files that arrive after the start (assets/later.txt, the browser's second
// download): they count as there, give nothing until written, are not
// remembered as missing, and what was made without them is made again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/render/Resources.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Image.h"

namespace fs = std::filesystem;

namespace engine {
namespace {

// An assets folder with the shipped fonts and one sprite of its own; the
// card art and the symbol font listed in later.txt, not there yet.
class LateAssets {
public:
    LateAssets() {
        fs::create_directories(Assets() / "sprites" / "Cards");
        fs::create_directories(Assets() / "fonts");
        fs::create_directories(Assets() / "layouts");
        for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"})
            fs::copy_file(fs::path(FENDRY_SOURCE_DIR "/assets/fonts") / font, Assets() / "fonts" / font);
        fs::copy_file(Shipped("UI/Rounded"), Assets() / "sprites" / "Here.png");
        std::ofstream(Assets() / "later.txt")
            << fs::file_size(Shipped("AppElements/Cards/Pack0")) << " sprites/Cards/Late.png\n"
            << fs::file_size(kSymbols) << " fonts/Symbola.ttf\n";
    }
    fs::path Assets() const { return temp.Path() / "assets"; }
    static fs::path Shipped(const std::string& sprite) {
        return fs::path(FENDRY_SOURCE_DIR "/assets/sprites") / (sprite + ".png");
    }
    // As the page does once its download is in.
    void Arrive() const {
        fs::copy_file(Shipped("AppElements/Cards/Pack0"), Assets() / "sprites" / "Cards" / "Late.png");
        fs::copy_file(kSymbols, Assets() / "fonts" / "Symbola.ttf");
    }
    static constexpr const char* kSymbols = "/usr/share/fonts/truetype/ancient-scripts/Symbola_hint.ttf";

private:
    TempFolder temp{"fendry-late"};
};

TEST(LateFilesTest, ALateFileCountsAsThereGivesNothingUntilWrittenAndIsNotRememberedMissing) {
    if (!fs::exists(LateAssets::kSymbols))
        GTEST_SKIP() << "no " << LateAssets::kSymbols << " (fonts-symbola)";
    LateAssets files;
    Resources resources(files.Assets());
    EXPECT_NE(resources.GetSprite("Here"), nullptr);
    EXPECT_EQ(resources.GetSprite("Gone"), nullptr);
    EXPECT_FALSE(resources.WaitingForFiles()) << "a sprite that is simply missing is not waited for";

    EXPECT_TRUE(resources.SpriteExists("Cards/Late")) << "the choice among variants is the whole download's";
    EXPECT_EQ(resources.GetSprite("Cards/Late"), nullptr);
    EXPECT_TRUE(resources.WaitingForFiles());
    EXPECT_EQ(resources.GetSymbolFont(20), nullptr) << "not the system's symbol font in its place";
    const uint64_t before = resources.Generation();

    files.Arrive();
    resources.FilesArrived();
    EXPECT_FALSE(resources.WaitingForFiles());
    EXPECT_NE(resources.Generation(), before);
    const Sprite* late = resources.GetSprite("Cards/Late");
    ASSERT_NE(late, nullptr);
    EXPECT_GT(late->Width(), 0);
    EXPECT_NE(resources.GetSymbolFont(20), nullptr);
    EXPECT_EQ(resources.GetSprite("Gone"), nullptr);
    EXPECT_FALSE(resources.WaitingForFiles());
}

// Every label is laid out with the symbol font at hand; only one with a
// character the face lacks may wait for it (the main menu waits for nothing).
TEST(LateFilesTest, OnlyATextTheFaceCannotDrawWholeWaitsForTheSymbolFont) {
    struct Case {
        const char* text;
        bool waits;
    };
    const Case cases[] = {
        {"Play", false},           {"Zo\u00eb & Andr\u00e9 \u2013 caf\u00e9", false},
        {"Ann \U0001F600", false},  // among the face's own emoticons
        {"Ann \U0001F525", true},  {"\U0001F389\uFE0F Ben", true},
    };
    for (const Case& c : cases) {
        LateAssets files;
        Resources resources(files.Assets());
        const TextLayout laid = LayoutText(resources, c.text, {400, 100}, TextStyle{});
        EXPECT_FALSE(laid.lines.empty()) << c.text;
        EXPECT_EQ(resources.WaitingForFiles(), c.waits) << c.text;
    }
}

TEST(LateFilesTest, AnImageShownBeforeItsSpriteArrivedDrawsItOnceItIs) {
    LateAssets files;
    std::ofstream(files.Assets() / "layouts" / "Test.json") << R"({"name": "Canvas", "children": [
      {"name": "Art", "size": [200, 300], "components": [{"type": "Image", "sprite": "Cards/Late"}]}]})";
    // Only the sprite is late here.
    std::ofstream(files.Assets() / "later.txt") << "1 sprites/Cards/Late.png\n";
    TempFolder data("fendry-late-data");
    EngineOptions options;
    options.assetsDir = files.Assets();
    options.dataDir = data.Path();
    options.quietLog = true;
    options.randomSeed = 1;
    Engine engine(options);
    ASSERT_TRUE(engine.GetScenes().LoadNow("Test").Ok());
    engine.RunFrames(2, 1.0f / 60.0f);
    Object* art = engine.GetScenes().Find("Canvas/Art");
    ASSERT_NE(art, nullptr);
    const Image& image = *art->GetComponent<Image>();
    EXPECT_FALSE(image.HasSprite());
    EXPECT_TRUE(engine.GetResources().WaitingForFiles());

    fs::copy_file(LateAssets::Shipped("AppElements/Cards/Pack0"),
                  files.Assets() / "sprites" / "Cards" / "Late.png");
    engine.GetResources().FilesArrived();
    const auto presented = engine.PresentedFrames();
    engine.RunFrames(1, 1.0f / 60.0f);
    EXPECT_TRUE(image.HasSprite());
    EXPECT_GT(engine.PresentedFrames(), presented) << "the frame with the picture is shown";
}

}  // namespace
}  // namespace engine
