// The frame loop as a whole: what a frame draws (tree order, inactive
// subtrees left out, the persistent root on top), and settings written at the
// end of the frame that changed them and at exit.
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Settings.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

using engine::Color;

namespace {

// Paints its object's whole world rectangle in one flat colour, so a single pixel tells which
// object was drawn last there.
class Fill : public engine::Component {
public:
    static constexpr const char* TypeName = "Fill";
    static void DescribeFields(engine::FieldList<Fill>& f) { f.Add("color", &Fill::color); }
    void Draw(engine::DrawList& draw) const override {
        draw.AddQuad(Owner().GetTransform().WorldQuad(), nullptr, color);
    }
    Color color;
};

// Gives the pixel as "r,g,b" in bytes from 0 to 255, leaving alpha out. A failed capture is
// recorded as a test failure and returns "", which matches no expected colour.
std::string PixelAt(engine::Engine& e, int x, int y) {
    auto image = e.GetRenderer().Capture();
    EXPECT_TRUE(image.Ok());
    if (!image) return "";
    const uint8_t* p = image.Value().At(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(EngineTest, AFrameDrawsActiveObjectsInTreeOrderWithThePersistentRootOnTop) {
    TestWorld world;
    world.engine->GetRegistry().Register<Fill>();
    world.WriteLayout("Main", R"({"name": "Canvas", "components": [{"type": "Fill", "color": [1, 0, 0, 1]}],
        "children": [{"name": "Square", "components": [{"type": "Fill", "color": [0, 1, 0, 1]}]},
                     {"name": "Hidden", "active": false, "size": [540, 960],
                      "components": [{"type": "Fill", "color": [0, 0, 1, 1]}]}]})");
    world.WriteLayout("templates/Overlay", R"({"name": "Overlay", "anchorMin": [0, 0], "anchorMax": [1, 0.1],
        "components": [{"type": "Fill", "color": [1, 1, 1, 1]}]})");
    world.LoadNow("Main");
    world.Frame();
    // The centre of the 540 x 960 window lies on both Canvas and Square; green shows that the
    // child is drawn after its parent. Hidden is as large as the window and would turn both pixels
    // blue if it were drawn.
    EXPECT_EQ(PixelAt(*world.engine, 270, 480), "0,255,0");
    EXPECT_EQ(PixelAt(*world.engine, 10, 900), "255,0,0");

    world.Scenes().Clone("templates/Overlay", &world.Scenes().Persistent());
    world.Get("Canvas/Hidden").SetActive(true);
    world.Frame();
    EXPECT_EQ(PixelAt(*world.engine, 270, 480), "0,0,255");
    // The overlay's anchors cover a tenth of the height, 96 of 960 pixels, so y 20 is inside them.
    // White wins over the now active Hidden because the persistent root is drawn after the scene.
    EXPECT_EQ(PixelAt(*world.engine, 270, 20), "255,255,255");
}

TEST(EngineTest, SettingsAreWrittenAtTheEndOfTheFrameThatChangedThemAndAtExit) {
    TempFolder folder;
    // Each call gives a fresh HTTP client but the same folders, so the second engine reads what
    // the first one wrote.
    auto options = [&folder] {
        engine::EngineOptions o;
        o.assetsDir = folder.Path() / "assets";
        o.dataDir = folder.Path() / "data";
        o.quietLog = true;
        o.http = std::make_shared<FakeHttpClient>();
        return o;
    };
    std::filesystem::create_directories(folder.Path() / "data");
    {
        engine::Engine first(options());
        first.GetSettings().SetInt("todaygamecount", 3);
        first.RunFrame(0.016f);
        engine::DataFolder files(folder.Path() / "data");
        // Checked while the first engine is still alive, so the file must come from the frame and
        // not from the shutdown.
        EXPECT_TRUE(files.Exists(engine::Settings::kFileName));
        // No frame follows this change, so only the destruction of first at the end of the block
        // can save it.
        first.GetSettings().SetString("writerID", "1234567890123456789");
    }
    engine::Engine second(options());
    EXPECT_EQ(second.GetSettings().GetInt("todaygamecount"), 3);
    EXPECT_EQ(second.GetSettings().GetString("writerID"), "1234567890123456789");
    EXPECT_EQ(&engine::Engine::Current(), &second);
}

}  // namespace
