// Fitting the screens to the window: the pack list's stretch by the screen's
// shape, the card grid's cells, re-fitting on resize, and landscape windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "app/ScreenShapes.h"
#include "app/menus/FitToWindow.h"
#include "app/menus/MenuWorld.h"
#include "app/menus/ResizeLevelScreenContent.h"
#include "app/menus/resizecard.h"
#include "engine/core/Screen.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Button.h"
#include "engine/ui/GridLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/Text.h"

namespace {

using menutest::kPacks;
using menutest::MenuWorld;

// The ancestor of kPacks that carries the horizontal half of the stretch. The content two levels
// below it carries the vertical half, so the two paths have to stay in one chain for the halves to
// combine.
constexpr const char* kScrollView = "Canvas/safearea/Pack_Container/Scroll View";

// The two scales that make up one stretch, x on the scroll view and y on its content. A tile under
// both is drawn larger by the same factor each way, so it keeps its proportions: with 1.3 it
// becomes 1.3 times as wide and 1.3 times as high.
struct Stretch {
    float scrollViewX;
    float contentY;
};

// Reads the live scales and returns a copy, so it has to be called again after each resize. The
// Level scene must be loaded first, since both lookups are dereferenced unchecked.
Stretch StretchOf(engine::Harness& h) {
    return {h.Find(kScrollView)->GetTransform().localScale.x, h.Find(kPacks)->GetTransform().localScale.y};
}

// Brings up the pack screen without going through the main menu. The setting is written before the
// scene loads, so anything that reads it on start finds 0 and not a missing key. ASSERT_TRUE needs
// a function returning void, and a failure leaves only this helper: the calling test goes on to
// its next line.
void OpenLevel(MenuWorld& world) {
    world.E().GetSettings().SetInt("AgeSelectedAdult", 0);
    ASSERT_TRUE(world.H().LoadScene("Level"));
}

// Checks the rule and then its effect. The cases lie on both sides of each change of factor by
// height over width: 1.33 and 1.4 give 1.7, 1.5 gives 1.5, 1.7 up to 2.1 give 1.3, and from 2340 /
// 1080 = 2.17 on there is no factor.
TEST(PackListStretch, FollowsTheScreensShape) {
    const struct {
        float width, height;
        // Empty means that the shape gets no stretch, which is different from a factor of 1 in
        // FactorFor's answer but looks the same on screen.
        std::optional<float> factor;
    } cases[] = {
        {1000, 1400, 1.7f},         {1536, 2048, 1.7f},         {1000, 1500, 1.5f},
        {640, 960, 1.5f},           {1000, 1700, 1.3f},         {1080, 1920, 1.3f},
        {540, 960, 1.3f},           {1080, 2160, 1.3f},         {1000, 2100, 1.3f},
        {1000, 2200, std::nullopt}, {1080, 2340, std::nullopt}, {1440, 3200, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.width)) + " x " + std::to_string(int(c.height)));
        // The pure function is asked before the scene is built, so a failure here points at the
        // choice of factor, and one further down alone points at how it is applied.
        EXPECT_EQ(ResizeLevelScreenContent::FactorFor({c.width, c.height}), c.factor);

        MenuWorld world({c.width, c.height});
        OpenLevel(world);
        const Stretch s = StretchOf(world.H());
        // Without a factor both scales have to stay at 1, so one pair of checks serves every case.
        const float factor = c.factor.value_or(1.0f);
        EXPECT_FLOAT_EQ(s.scrollViewX, factor);
        EXPECT_FLOAT_EQ(s.contentY, factor);
        EXPECT_FLOAT_EQ(world.H().Find(kScrollView)->GetTransform().localScale.y, 1.0f)
            << "only x of the view";
        EXPECT_FLOAT_EQ(world.H().Find(kPacks)->GetTransform().localScale.x, 1.0f) << "only y of the content";
        EXPECT_TRUE(world.H().IsActive("Canvas/safearea/Pack_Container"));
    }
}

// The stretched pack list is drawn at one size on every screen: the same
// tiles, two a row, centred in the list, the rows evenly spaced and inside
// the margins, whatever factor the screen's shape gave the stretch.
TEST(PackListStretch, TheTilesLookTheSameOnEveryScreen) {
    // Sizes in layout units, not pixels. Dividing by the unit takes out the canvas scale and the
    // landscape fit, which is what lets windows of different sizes be compared with one another.
    struct Look {
        float width, height, rowGap;
    };
    // Filled by the first shape and then left alone. Later shapes are compared with that one and
    // not with their neighbour, so small differences can't add up unnoticed along the list.
    std::optional<Look> first;
    for (const auto& shape : screenshapes::All()) {
        SCOPED_TRACE(shape.what);
        MenuWorld world(shape.size);
        OpenLevel(world);
        auto& h = world.H();
        // Layout units as drawn: the canvas's scale times the landscape fit's.
        const float unit = world.E().GetScreen().CanvasScale() *
                           h.Find("Canvas/safearea")->GetComponent<FitToWindow>()->FitScale();
        std::vector<engine::Transform::Quad> tiles;
        const auto* content = h.Find(kPacks);
        // Tiles are collected in child order, which the checks below take as reading order: 0 and
        // 1 are the first row, 2 and 3 the second, 4 begins the third. Inactive children and those
        // without the "pack_" prefix are passed over, as they would shift these indices.
        for (size_t i = 0; i < content->ChildCount(); ++i) {
            const auto* tile = content->Child(i);
            if (tile->ActiveSelf() && tile->Name().rfind("pack_", 0) == 0)
                tiles.push_back(tile->GetTransform().WorldQuad());
        }
        // This has to stop the test and not just record a failure, because the lines below index
        // up to tiles[4].
        ASSERT_EQ(tiles.size(), 6u);
        // Corner 0 is the top left and corner 2 the bottom right, with y growing downwards. A tile
        // from x = 30 to x = 290 at a unit of 1.3 is therefore 260 / 1.3 = 200 units wide.
        const float width = (tiles[0].corner[2].x - tiles[0].corner[0].x) / unit;
        const float height = (tiles[0].corner[2].y - tiles[0].corner[0].y) / unit;
        const float rowGap = (tiles[2].corner[0].y - tiles[0].corner[2].y) / unit;
        // Measures the same gap in the right-hand column, but as bottom minus top, so the sign is
        // reversed: a tile ending at 300 above one starting at 320 gives -20 for a rowGap of 20.
        EXPECT_NEAR((tiles[1].corner[2].y - tiles[3].corner[0].y) / unit, -rowGap, 0.5f)
            << "rows evenly spaced";
        EXPECT_NEAR((tiles[4].corner[0].y - tiles[2].corner[2].y) / unit, rowGap, 0.5f)
            << "rows evenly spaced";
        // Centred in the list, which a phone centres in the window and a
        // landscape window shows in a column beside the title.
        const auto list = h.Find(std::string(kScrollView) + "/Viewport")->GetTransform().WorldQuad();
        // Left edge plus right edge is twice the centre, so equal sums mean equal centres. The
        // tolerance of 1 on the sums allows the centres to differ by half a pixel.
        EXPECT_NEAR(tiles[0].corner[0].x + tiles[1].corner[2].x, list.corner[0].x + list.corner[2].x, 1.0f)
            << "centred";
        // Only upright windows centre the list. Twice the window's centre is its width, hence the
        // comparison with size.x alone.
        if (shape.size.y > shape.size.x) {
            EXPECT_NEAR(list.corner[0].x + list.corner[2].x, shape.size.x, 1.0f) << "the list centred";
        }
        // The first term is the left edge of a column 540 units wide centred in the window, and 24
        // units are the margin inside it. With a unit of 1 in a window 540 wide the bound is 0 +
        // 24 = 24.
        EXPECT_GE(tiles[0].corner[0].x, (shape.size.x - 540 * unit) * 0.5f + 24 * unit)
            << "inside the margin";
        EXPECT_GE(width, 200) << "a tile readable at arm's length";
        EXPECT_LE(rowGap, 0.15f * height) << "the rows of packs stand together";
        if (!first) {
            first = Look{width, height, rowGap};
            continue;
        }
        EXPECT_NEAR(width, first->width, 0.5f);
        EXPECT_NEAR(height, first->height, 0.5f);
        EXPECT_NEAR(rowGap, first->rowGap, 0.5f);
    }
}

// Every pack's name is set at one size, in both languages and at every
// shape: a long one ("Accros aux écrans") takes a second line rather than
// smaller type, and the descriptions stay at the size a group reads.
TEST(PackListStretch, EveryPacksNameAtOneSize) {
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(int(size.x)));
            MenuWorld world(size);
            // Replaces the English set by MenuWorld's constructor. It comes before the scene
            // loads, so the tiles are built with the language under test.
            world.E().GetLocalization().SetLanguage(language);
            OpenLevel(world);
            world.H().Step(2);
            // Pixels for one layout unit in these upright windows: 1 at 540 wide and about 1.85 at
            // 1000, where the least description size becomes 18 * 1.85 - 0.5, about 32.8 pixels.
            const float unit = size.x / 540;
            const auto* content = world.H().Find(kPacks);
            std::vector<int> sizes;
            for (size_t i = 0; i < content->ChildCount(); ++i) {
                const auto* tile = content->Child(i);
                if (!tile->ActiveSelf() || tile->Name().rfind("pack_", 0) != 0) continue;
                const auto* name = tile->Find("Name")->GetComponent<engine::Text>();
                const auto* description = tile->Find("Description")->GetComponent<engine::Text>();
                EXPECT_TRUE(name->CurrentLayout().fits) << name->GetText();
                EXPECT_TRUE(description->CurrentLayout().fits) << description->GetText();
                // Drawn sizes: the layout's pixels times the list's own scale.
                const auto quad = tile->Find("Name")->GetTransform().WorldQuad();
                // World width over the rectangle's own width gives the whole scale. The canvas
                // scale is divided out because the layout's pixel size already includes it, which
                // leaves the list's stretch. At a canvas scale of 1, a rectangle 100 wide drawn
                // 130 wide gives 1.3. The description belongs to the same tile, so the name's
                // scale serves for it too.
                const float drawnScale = (quad.corner[1].x - quad.corner[0].x) /
                                         tile->Find("Name")->GetTransform().RectSize().x /
                                         world.E().GetScreen().CanvasScale();
                EXPECT_GE(description->CurrentLayout().pixelSize * drawnScale, 18 * unit - 0.5f)
                    << description->GetText();
                // The undrawn size is enough here, as the sizes are compared only within one
                // world, where the tiles share one stretch.
                sizes.push_back(name->CurrentLayout().pixelSize);
            }
            // Makes sure that all the names were measured: with no tiles found, the loop below
            // would have nothing to compare and would pass.
            ASSERT_EQ(sizes.size(), 6u);
            for (int s : sizes) EXPECT_EQ(s, sizes.front());
        }
    }
}

// One running app is resized several times, so a fit that multiplied the current scale would show
// at once: the first step from 1.3 to 1.7 would give 2.21.
TEST(PackListStretch, AResizedWindowRefitsFromTheLayoutsScaleNotOnTopOfTheLastFit) {
    MenuWorld world({540, 960});
    OpenLevel(world);
    EXPECT_FLOAT_EQ(StretchOf(world.H()).scrollViewX, 1.3f);
    // Each row is a width, a height and the scale expected. The repeated size must stay at 1.7 and
    // not grow to 1.7 * 1.7 = 2.89. The tall window must set the scale back to 1 although it has
    // no factor of its own, and the last row returns to the starting shape.
    const float sizes[][3] = {{1000, 1400, 1.7f}, {1000, 1400, 1.7f}, {1000, 2200, 1.0f}, {540, 960, 1.3f}};
    for (const auto& s : sizes) {
        world.E().GetScreen().SetSize({s[0], s[1]});
        world.H().Step(2);
        EXPECT_FLOAT_EQ(StretchOf(world.H()).scrollViewX, s[2]) << s[0] << " x " << s[1];
        EXPECT_FLOAT_EQ(StretchOf(world.H()).contentY, s[2]) << s[0] << " x " << s[1];
    }
}

TEST(CardGrid, CellsAreSizedFromTheGridsWidth) {
    const auto cells = resizecard::CellsFor(1050, 0.76031435f);
    EXPECT_FLOAT_EQ(cells.cellSize.x, 450.0f);
    EXPECT_NEAR(cells.cellSize.y, 591.86, 0.01);
    EXPECT_FLOAT_EQ(cells.spacing.x, 45.0f);
    EXPECT_FLOAT_EQ(cells.spacing.y, 50.0f);

    // The pack screen's grid carries it: its cells follow its own width.
    MenuWorld world;
    OpenLevel(world);
    const auto* content = world.H().Find(kPacks);
    const float width = content->GetTransform().RectSize().x;
    const auto* grid = content->GetComponent<engine::GridLayout>();
    EXPECT_FLOAT_EQ(grid->GetCellSize().x, ((width - 50) * 0.5f) * 0.9f);
    // The layout gives its tiles a taller shape than the default.
    const float ratio = content->GetComponent<resizecard>()->Ratio();
    // Keeps the height check below meaningful: if the layout's ratio were lost and the default
    // used, width and height would still agree with each other.
    EXPECT_NE(ratio, 0.76031435f);
    EXPECT_FLOAT_EQ(grid->GetCellSize().y, grid->GetCellSize().x / ratio);
    EXPECT_EQ(grid->ColumnCount(), 2);
    // The width is expected in the log cut to a whole number, not rounded: 486.7 would be looked
    // for as 486.
    EXPECT_TRUE(world.H().LogContains(std::to_string(static_cast<int>(width))));
}

using screenshapes::ExpectInsideWindow;

// A scroll bar's handle stays on its track, whether the list fits or
// overflows, at its top and at its bottom.
TEST(ScrollBars, TheHandleStaysOnItsTrack) {
    // Moves the bar to both ends and compares the quads with half a pixel of slack. A missing
    // scroll bar ends only this lambda, and the test goes on to the next screen.
    const auto expectOnTrack = [](engine::Harness& h, const std::string& bar, const std::string& where) {
        auto* scrollbar = h.Find(bar)->GetComponent<engine::Scrollbar>();
        ASSERT_NE(scrollbar, nullptr) << bar;
        // 1 is the top of the list and 0 the bottom. The step after each change lets the handle
        // move before its quad is read.
        for (float value : {1.0f, 0.0f}) {
            scrollbar->SetValue(value);
            h.Step();
            const auto track = h.Find(bar)->GetTransform().WorldQuad();
            const auto handle = h.Find(bar + "/Handle")->GetTransform().WorldQuad();
            EXPECT_GE(handle.corner[0].y, track.corner[0].y - 0.5f) << where << " at " << value;
            EXPECT_LE(handle.corner[2].y, track.corner[2].y + 0.5f) << where << " at " << value;
        }
    };
    // Two names leave a short roster and nine a long one, so the handle is tried at different
    // lengths. The window's ratio is 2.22, a shape for which the pack list gets no stretch.
    for (int players : {2, 9}) {
        MenuWorld world({1071, 2379});
        auto& h = world.H();
        ASSERT_TRUE(h.LoadScene("MainMenu"));
        for (int i = 0; i < players; ++i)
            ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "P" + std::to_string(i)));
        expectOnTrack(h, "Canvas/safearea/players_container/Scrollbar", std::to_string(players) + " players");
        ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
        h.Step();
        ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/teen"));
        h.Step();
        expectOnTrack(h, "Canvas/safearea/Pack_Container/Scrollbar", "the pack list");
        ASSERT_TRUE(h.Tap("Canvas/safearea/settings/Tuto_btn"));
        expectOnTrack(h, "Canvas/RulesPanel/Background/Scrollbar", "the rules");
    }
}

TEST(LandscapeWindow, KeepsEveryScreenAndPanelInsideTheWindow) {
    // The last window is upright: its 4:3 shape gets the largest stretch, 1.7, so the widest pack
    // list is held inside the window as well.
    for (engine::Vec2 window : {engine::Vec2{1280, 720}, engine::Vec2{960, 540}, engine::Vec2{1536, 2048}}) {
        const std::string size = std::to_string(int(window.x)) + " x " + std::to_string(int(window.y));
        MenuWorld world(window);
        auto& h = world.H();
        ASSERT_TRUE(h.LoadScene("MainMenu"));
        ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
        ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Bob"));
        ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
        ExpectInsideWindow(*h.Find("Canvas"), window, "main menu " + size);
        // The second tap closes the language list again, so that it doesn't lie in the way of the
        // start button.
        ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
        ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn")) << size;
        h.Step();
        ExpectInsideWindow(*h.Find("Canvas"), window, "age panel " + size);
        ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/teen")) << size;
        h.Step();
        ExpectInsideWindow(*h.Find("Canvas"), window, "pack screen " + size);
        ASSERT_TRUE(h.Tap("Canvas/safearea/settings/Tuto_btn")) << size;
        ExpectInsideWindow(*h.Find("Canvas"), window, "rules panel " + size);
        // The rules must be closed first, since the next tap is there to show that play can be
        // reached on the pack screen itself.
        ASSERT_TRUE(h.Tap("Canvas/RulesPanel/Background/CloseButton")) << size;
        ASSERT_TRUE(h.Tap("Canvas/safearea/HeaderBackground/play_btn")) << size << ": play is reachable";
    }
}

// A landscape window draws the menus larger than a third of a portrait
// column: every target on the roster and the pack screen keeps a finger's
// 48 dp (the phone browser turned draws 2.6 pixels a dp).
TEST(LandscapeWindow, TheMenusKeepFingerSizedTargets) {
    const struct {
        engine::Vec2 window;
        float pixelsPerDp;
    } shapes[] = {{{2379, 1071}, 2.6f}, {{1280, 720}, 1.0f}, {{960, 540}, 1.0f}};
    for (const auto& shape : shapes) {
        MenuWorld world(shape.window);
        auto& h = world.H();
        ASSERT_TRUE(h.LoadScene("MainMenu"));
        for (const char* name : {"Ann", "Bob"}) ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", name));
        // The least side in window pixels, less half a pixel for rounding: 48 * 2.6 - 0.5 = 124.3
        // on the turned phone and 47.5 where a dp is one pixel.
        const float least = 48 * shape.pixelsPerDp - 0.5f;
        // Walks the tree with its own stack. An inactive object is dropped before its children are
        // pushed, so a hidden panel's buttons aren't measured. The root is looked up on each call,
        // which lets the same lambda serve the main menu and then the pack screen.
        const auto expectTargets = [&](const std::string& screen) {
            std::vector<const engine::Object*> open{h.Find("Canvas/safearea")};
            int seen = 0;
            while (!open.empty()) {
                const engine::Object* object = open.back();
                open.pop_back();
                if (!object->ActiveSelf()) continue;
                if (object->GetComponent<engine::Button>()) {
                    const auto q = object->GetTransform().WorldQuad();
                    EXPECT_GE(q.corner[2].x - q.corner[0].x, least) << screen << ": " << object->Path();
                    EXPECT_GE(q.corner[2].y - q.corner[0].y, least) << screen << ": " << object->Path();
                    ++seen;
                }
                for (size_t i = 0; i < object->ChildCount(); ++i) open.push_back(object->Child(i));
            }
            // Guards against an empty walk: with no buttons found, the size checks would never
            // have run and the screen would seem to pass.
            EXPECT_GE(seen, 4) << screen;
        };
        const std::string size = screenshapes::Name(shape.window);
        expectTargets("main menu " + size);
        ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn")) << size;
        h.Step();
        ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/teen")) << size;
        h.Step();
        expectTargets("pack screen " + size);
    }
}

// In a landscape window the pack grid fills the screen's column (the play
// button's width), as it does on a phone.
TEST(LandscapeWindow, ThePackGridFillsItsColumn) {
    for (engine::Vec2 window : {engine::Vec2{1280, 720}, engine::Vec2{2379, 1071}, engine::Vec2{540, 960}}) {
        SCOPED_TRACE(screenshapes::Name(window));
        MenuWorld world(window);
        OpenLevel(world);
        world.H().Step(2);
        const auto play =
            world.H().Find("Canvas/safearea/HeaderBackground/play_btn")->GetTransform().WorldQuad();
        const auto* content = world.H().Find(kPacks);
        // The bounds start inside out, so the first tile sets both. If no tile matched, right -
        // left would be negative, -1280 in the first window, and the check below would fail.
        float left = window.x, right = 0;
        for (size_t i = 0; i < content->ChildCount(); ++i) {
            const auto* tile = content->Child(i);
            if (!tile->ActiveSelf() || tile->Name().rfind("pack_", 0) != 0) continue;
            const auto q = tile->GetTransform().WorldQuad();
            left = std::min(left, q.corner[0].x);
            right = std::max(right, q.corner[2].x);
        }
        // Allows a tenth for margins: beside a play button 400 pixels wide the tiles must span at
        // least 360.
        EXPECT_GE(right - left, 0.9f * (play.corner[2].x - play.corner[0].x));
    }
}

// The menus in a landscape window, in the language whose texts run longest
// and in English, keep a phone's type and targets: the daily warning, the
// main menu (whose roster shows more than a couple of its rows beside the
// title), a player's panel, the age panel, the pack screen and its panels.
class LandscapeMenus : public ::testing::TestWithParam<engine::Vec2> {};

// One walk through the menus for each language, every panel closed before the next control is
// tapped. The order matters, as each tap depends on the screen the one before it left open.
TEST_P(LandscapeMenus, EveryMenuScreenKeepsAPhonesSizes) {
    const engine::Vec2 window = GetParam();
    for (const char* language : {"French", "English"}) {
        SCOPED_TRACE(std::string(language) + " at " + screenshapes::Name(window));
        MenuWorld world(window);
        auto& h = world.H();
        world.E().GetLocalization().SetLanguage(language);
        // Has to come before the scene loads. MenuWorld stores today's date at start, which counts
        // as having read the warning, and this removes it.
        world.ShowDailyWarning();
        ASSERT_TRUE(h.LoadScene("MainMenu"));
        h.Step(2);
        const float canvas = world.E().GetScreen().CanvasScale();
        // The size check covers only the named part, while the window check covers the whole
        // canvas, so whatever else is showing must fit too.
        const auto expectSizes = [&](const std::string& screen, const std::string& root) {
            SCOPED_TRACE(screen);
            const engine::Object* part = h.Find(root);
            ASSERT_NE(part, nullptr) << root;
            screenshapes::ExpectPhoneSizes(*part, canvas, window);
            screenshapes::ExpectInsideWindow(*h.Find("Canvas"), window, screen);
        };
        ASSERT_TRUE(h.IsActive("Canvas/Warning"));
        expectSizes("daily warning", "Canvas/Warning");
        ASSERT_TRUE(h.Tap("Canvas/Warning/Background/ok_btn"));
        h.Step();
        // A very long name and one with an accent and emoji stand among short ones, to strain the
        // rows' text. Four players also give the roster more rows than the two it must show whole.
        for (const char* name :
             {"Ann", "Marie-Christine de la Fontaine", "Zo\u00E9 \U0001F389\U0001F600", "Bob"}) {
            const auto typed = h.Type("Canvas/safearea/FieldNewPlayer", name);
            ASSERT_TRUE(typed) << typed.ErrorText();
        }
        h.Step(2);
        expectSizes("main menu", "Canvas/safearea");
        // The roster beside the title, scrolled to the newest player, shows
        // at least two whole player rows (the add row not counted).
        const auto viewport =
            h.Find("Canvas/safearea/players_container/Scroll View/Viewport")->GetTransform().WorldQuad();
        const auto rows = world.Rows();
        // A row counts only if both its top and its bottom lie within the viewport, give or take
        // half a pixel. In a viewport from 100 to 300, a row from 99.6 to 160 counts and one from
        // 280 to 340 doesn't.
        const auto whole = std::count_if(rows.begin(), rows.end(), [&](const engine::Object* row) {
            const auto quad = row->GetTransform().WorldQuad();
            return quad.corner[0].y >= viewport.corner[0].y - 0.5f &&
                   quad.corner[2].y <= viewport.corner[2].y + 0.5f;
        });
        EXPECT_GE(whole, 2) << "the roster's whole rows shown";
        // The name field stands clear of the roster.
        EXPECT_FALSE(screenshapes::Overlap(*h.Find("Canvas/safearea/FieldNewPlayer"),
                                           *h.Find("Canvas/safearea/players_container")));
        ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
        expectSizes("language list", "Canvas/safearea");
        ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
        // The first name, scrolled into sight, opens that player's panel.
        h.Find("Canvas/safearea/players_container/Scroll View")
            ->GetComponent<engine::ScrollView>()
            ->SetPosition(1);
        h.Step();
        // Rows share no fixed path, so the first is taken from the list as it stands now. The tap
        // goes through the hit test, which is why the list was scrolled to its top and stepped
        // first.
        world.TapObject(*world.Rows().front()->Find("Text"));
        expectSizes("player panel", "Canvas/PlayerEditPanel");
        ASSERT_TRUE(h.Tap("Canvas/PlayerEditPanel/Background/CloseButton"));
        h.Step();

        ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
        h.Step();
        expectSizes("age panel", "Canvas/AgePanel");
        ASSERT_TRUE(h.Tap("Canvas/AgePanel/Background/adult"));
        h.Step(2);
        expectSizes("pack screen", "Canvas/safearea");
        ASSERT_TRUE(h.Tap("Canvas/safearea/settings/Tuto_btn"));
        expectSizes("rules panel", "Canvas/RulesPanel");
        ASSERT_TRUE(h.Tap("Canvas/RulesPanel/Background/CloseButton"));
        h.Step();
        ASSERT_TRUE(h.Tap("Canvas/safearea/settings/TableRules_btn"));
        ASSERT_TRUE(h.Tap("Canvas/TableRulesPanel/Background/SipCap/Value"));  // a cap: its longest text
        expectSizes("table rules panel", "Canvas/TableRulesPanel");
    }
}

// Each window becomes a test of its own, so one failing shape doesn't hide the others. The last
// argument names them, and GoogleTest needs those names to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Shapes, LandscapeMenus,
                         ::testing::Values(engine::Vec2{1280, 720}, engine::Vec2{960, 540},
                                           engine::Vec2{2379, 1071}),
                         [](const auto& info) { return screenshapes::Name(info.param); });

// Turns the same running menu to landscape and back, without loading the scene again, so the
// component found at the start can be asked again at the end. The return must undo everything the
// landscape fit moved or scaled.
TEST(LandscapeWindow, TurningTheWindowRefitsTheMenu) {
    MenuWorld world({540, 960});
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    auto* fit = world.H().Find("Canvas/safearea")->GetComponent<FitToWindow>();
    EXPECT_FLOAT_EQ(fit->FitScale(), 1.0f);
    world.E().GetScreen().SetSize({1280, 720});
    world.H().Step(2);
    ExpectInsideWindow(*world.H().Find("Canvas"), {1280, 720}, "turned to landscape");
    world.E().GetScreen().SetSize({540, 960});
    world.H().Step(2);
    EXPECT_FLOAT_EQ(fit->FitScale(), 1.0f);
    const auto start = world.H().Find("Canvas/safearea/gamestart_btn")->GetTransform().WorldQuad();
    // At a scale of 1 the button keeps 24 units clear on each side of the 540, so it runs from 24
    // to 540 - 24 = 516.
    EXPECT_NEAR(start.corner[0].x, 24, 0.5f) << "back to the layout's own placement";
    EXPECT_NEAR(start.corner[2].x, 516, 0.5f);
}

// Beside the title the resume offer takes the foot of the roster's column
// while it is shown, and gives the roster its height back once hidden.
TEST(LandscapeWindow, TheResumeOfferStandsUnderTheRosterWhileShown) {
    // Follows the roster's lower edge through three states: offer hidden, shown and hidden again.
    // The offer is switched directly on its object, so no saved game is needed.
    MenuWorld world({1280, 720});
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    h.Step(2);
    engine::Object* resume = h.Find("Canvas/safearea/resume_btn");
    const engine::Object* roster = h.Find("Canvas/safearea/players_container");
    const auto bottom = [](const engine::Object& o) { return o.GetTransform().WorldQuad().corner[2].y; };
    // Read once, while the offer is hidden, and kept as the fixed line that all three states are
    // measured against.
    const float foot = bottom(*h.Find("Canvas/safearea/footer_container"));
    EXPECT_NEAR(bottom(*roster), foot, 0.5f) << "hidden, the offer takes no room";
    resume->SetActive(true);
    h.Step(2);
    EXPECT_FALSE(screenshapes::Overlap(*roster, *resume)) << "the roster runs under the offer";
    // Stricter than the overlap check, which two boxes side by side would also pass: the roster
    // has to end above the offer's top edge.
    EXPECT_LT(bottom(*roster), resume->GetTransform().WorldQuad().corner[0].y);
    EXPECT_NEAR(bottom(*resume), foot, 0.5f) << "the offer level with the footer";
    resume->SetActive(false);
    h.Step(2);
    EXPECT_NEAR(bottom(*roster), foot, 0.5f) << "the roster's height given back";
}

}  // namespace

namespace {

// The footer's rate and contact labels read on one line at every shape, in
// both languages, never set below the smallest type.
TEST(MainMenuFooter, ItsLabelsStayOnOneLineAtEveryShape) {
    // The shared shapes are copied so that the turned phone's window can be added for this test
    // alone.
    std::vector<engine::Vec2> windows;
    for (const auto& shape : screenshapes::All()) windows.push_back(shape.size);
    windows.push_back({2379, 1071});
    for (const engine::Vec2 window : windows) {
        for (const char* language : {"French", "English"}) {
            SCOPED_TRACE(std::string(language) + " at " + screenshapes::Name(window));
            MenuWorld world(window);
            world.E().GetLocalization().SetLanguage(language);
            ASSERT_TRUE(world.H().LoadScene("MainMenu"));
            world.H().Step(2);
            const float canvas = world.E().GetScreen().CanvasScale();
            for (const char* path : {"Canvas/safearea/footer_container/rate_btn/Label",
                                     "Canvas/safearea/footer_container/contactus_btn/Label"}) {
                const engine::Object* label = world.H().Find(path);
                ASSERT_NE(label, nullptr) << path;
                const auto& laid = label->GetComponent<engine::Text>()->CurrentLayout();
                // Both checks are needed, because a text that wraps onto a second line can still
                // fit its box.
                EXPECT_EQ(laid.lines.size(), 1u) << path << " wraps";
                EXPECT_TRUE(laid.fits) << path;
                screenshapes::ExpectPhoneSizes(*label, canvas, window);
            }
        }
    }
}

}  // namespace
