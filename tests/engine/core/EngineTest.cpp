// The frame loop as a whole: what a frame draws (tree order, inactive
// subtrees left out, the persistent root on top), and settings written at the
// end of the frame that changed them and at exit.
#include <gtest/gtest.h>

#include <functional>

#include "engine/core/TestWorld.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Settings.h"
#include "engine/render/DrawList.h"
#include "engine/render/Renderer.h"

using engine::Color;

namespace {

// Runs whole engine frames and checks them from outside: by captured pixels, by the counts of
// presented and unchanged frames, by the idle time offered to the loop, and by the settings that
// reach the disk. Fill paints its object's rectangle in one flat colour, so the pixel at a
// well-chosen point tells which object was drawn last there. The drawing tests change the tree and
// then run a frame before they look. The settings test makes two engines, one after the other on
// the same folders, to see what outlives the first.
class Fill : public engine::Component {
public:
    static constexpr const char* TypeName = "Fill";
    static void DescribeFields(engine::FieldList<Fill>& f) { f.Add("color", &Fill::color); }
    void Draw(engine::DrawList& draw) const override {
        draw.AddQuad(Owner().GetTransform().WorldQuad(), nullptr, color);
    }
    Color color;
};

// Gives "red,green,blue" in 0 to 255, with y counted from the top of the window. A failed capture
// fails the test and returns an empty string, which matches no expected colour.
std::string PixelAt(engine::Engine& e, int x, int y) {
    auto image = e.GetRenderer().Capture();
    EXPECT_TRUE(image.Ok());
    if (!image) return "";
    const uint8_t* p = image.Value().At(x, y);
    return std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]);
}

TEST(EngineTest, AFrameDrawsActiveObjectsInTreeOrderWithThePersistentRootOnTop) {
    TestWorld world;
    // Registered before the layout is loaded, since the layout names this type.
    world.engine->GetRegistry().Register<Fill>();
    world.WriteLayout("Main", R"({"name": "Canvas", "components": [{"type": "Fill", "color": [1, 0, 0, 1]}],
        "children": [{"name": "Square", "components": [{"type": "Fill", "color": [0, 1, 0, 1]}]},
                     {"name": "Hidden", "active": false, "size": [540, 960],
                      "components": [{"type": "Fill", "color": [0, 0, 1, 1]}]}]})");
    world.WriteLayout("templates/Overlay", R"({"name": "Overlay", "anchorMin": [0, 0], "anchorMax": [1, 0.1],
        "components": [{"type": "Fill", "color": [1, 1, 1, 1]}]})");
    world.LoadNow("Main");
    world.Frame();
    // Hidden would cover the whole 540 x 960 window, so green at the centre and red near the edge
    // show that it was left out.
    EXPECT_EQ(PixelAt(*world.engine, 270, 480), "0,255,0");
    EXPECT_EQ(PixelAt(*world.engine, 10, 900), "255,0,0");

    world.Scenes().Clone("templates/Overlay", &world.Scenes().Persistent());
    // Hidden comes after Square, so once active it turns the centre blue. It covers the top as
    // well, so white at y = 20 shows that the persistent root is drawn after the scene: the
    // overlay spans the top tenth, 0 to 96 px.
    world.Get("Canvas/Hidden").SetActive(true);
    world.Frame();
    EXPECT_EQ(PixelAt(*world.engine, 270, 480), "0,0,255");
    EXPECT_EQ(PixelAt(*world.engine, 270, 20), "255,255,255");
}

// A frame that draws what is on screen already is not drawn again, and the
// screen keeps its picture; any change of a command, the background or the
// size is drawn in the frame that makes it.
TEST(EngineTest, AFrameThatChangesNothingIsNotDrawnAgainAndKeepsThePicture) {
    TestWorld world;
    world.engine->GetRegistry().Register<Fill>();
    world.WriteLayout("Main", R"({"name": "Canvas", "components": [{"type": "Fill", "color": [1, 0, 0, 1]}],
        "children": [{"name": "Square", "anchorMin": [0.25, 0.25], "anchorMax": [0.75, 0.75],
                      "components": [{"type": "Fill", "color": [0, 1, 0, 1]}]}]})");
    world.LoadNow("Main");
    engine::Engine& e = *world.engine;
    world.Frame();
    const auto shown = e.PresentedFrames();
    const auto unchanged = e.UnchangedFrames();
    for (int i = 0; i < 5; ++i) world.Frame();
    EXPECT_EQ(e.PresentedFrames(), shown);
    EXPECT_EQ(e.UnchangedFrames(), unchanged + 5);
    EXPECT_EQ(PixelAt(e, 270, 480), "0,255,0") << "the screen keeps its picture";
    EXPECT_EQ(PixelAt(e, 10, 10), "255,0,0");

    struct Change {
        const char* what;
        std::function<void()> make;
        int x, y;
        const char* pixel;
    };
    // The rows run in order on one world and build on each other: the square turns blue, then goes
    // and bares the red canvas, then the canvas goes too.
    const Change changes[] = {
        {"a colour",
         [&] {
             world.Get("Canvas/Square").GetComponent<Fill>()->color = {0, 0, 1, 1};
         },
         270, 480, "0,0,255"},
        {"an object hidden", [&] { world.Get("Canvas/Square").SetActive(false); }, 270, 480, "255,0,0"},
        {"the background",
         [&] {
             // The canvas fills the window and would hide the new background.
             world.Get("Canvas").SetActive(false);
             e.GetRenderer().background = {1, 1, 1, 1};
         },
         270, 480, "255,255,255"},
    };
    for (const Change& change : changes) {
        const auto before = e.PresentedFrames();
        change.make();
        world.Frame();
        EXPECT_EQ(e.PresentedFrames(), before + 1) << change.what;
        EXPECT_EQ(PixelAt(e, change.x, change.y), change.pixel) << change.what;
        world.Frame();
        EXPECT_EQ(e.PresentedFrames(), before + 1) << change.what << ": drawn once";
    }

    // Drawn every frame when asked (the frame benchmarks).
    e.SetPresentUnchanged(true);
    // Nothing has changed since the loop's last frame, so both frames below would otherwise leave
    // the count as it is.
    const auto before = e.PresentedFrames();
    world.Frame();
    world.Frame();
    EXPECT_EQ(e.PresentedFrames(), before + 2);
}

// How long the real-time loop may sleep after a frame that changed nothing:
// not at all while a task runs frame by frame, until a delay ends, and no
// more than a tenth of a second otherwise.
TEST(EngineTest, AnIdleLoopSleepsOnlyUntilATaskIsDue) {
    TestWorld world;
    world.engine->GetRegistry().Register<Fill>();
    world.WriteLayout("Main",
                      R"({"name": "Canvas", "components": [{"type": "Fill", "color": [1, 0, 0, 1]}]})");
    world.LoadNow("Main");
    engine::Engine& e = *world.engine;
    world.Frame();
    EXPECT_EQ(e.IdleSeconds(), 0) << "the first frame was drawn";
    // This frame repeats the picture and no task is waiting, so the upper limit of 0.1 s applies.
    world.Frame();
    EXPECT_DOUBLE_EQ(e.IdleSeconds(), 0.1);

    bool late = false;
    // The flag is a parameter, which the coroutine frame keeps. A captured reference would live in
    // the temporary lambda, gone after this statement.
    e.StartDetached([](bool& done) -> engine::Task {
        co_await engine::Delay(0.05f);
        done = true;
    }(late));
    // 0.05 - 0.01 leaves 0.04 s, less than the 0.1 s limit. The next frame's 0.04 s completes the
    // delay.
    world.Frame(0.01f);
    EXPECT_NEAR(e.IdleSeconds(), 0.04, 1e-4) << "until the delay ends";
    world.Frame(0.04f);
    EXPECT_TRUE(late);

    bool stop = false;
    e.StartDetached([](bool& stop) -> engine::Task {
        while (!stop) co_await engine::NextFrame{};
    }(stop));
    world.Frame();
    EXPECT_EQ(e.IdleSeconds(), 0) << "a task runs every frame";
    stop = true;
    // One frame lets the task see the flag and end; the next passes without it.
    world.Frame();
    world.Frame();
    EXPECT_GT(e.IdleSeconds(), 0);
}

TEST(EngineTest, SettingsAreWrittenAtTheEndOfTheFrameThatChangedThemAndAtExit) {
    TempFolder folder;
    // Gives each engine the same two folders but an HTTP client of its own.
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
        EXPECT_TRUE(files.Exists(engine::Settings::kFileName));
        // Set after the last frame, so only the engine's destruction at the end of this block can
        // write it.
        first.GetSettings().SetString("writerID", "1234567890123456789");
    }
    engine::Engine second(options());
    EXPECT_EQ(second.GetSettings().GetInt("todaygamecount"), 3);
    // All 19 digits must come back. The value lies beyond 2^53, where a double no longer holds
    // every whole number.
    EXPECT_EQ(second.GetSettings().GetString("writerID"), "1234567890123456789");
    EXPECT_EQ(&engine::Engine::Current(), &second);
}

}  // namespace
