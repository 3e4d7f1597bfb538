// A scroll list of ten rows in a 300-pixel viewport: its position runs from
// 1 at the top to 0 at the bottom, drags from a row scroll it, the scroll
// bar follows and leads, and rows outside the viewport are neither drawn
// nor tappable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Renderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Scrollbar.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

// The layout built here puts ten rows of 100 pixels in a viewport that spans y 100 to 400, and the
// numbers expected in the tests follow from that. The fixture loads it, runs a frame and records
// the positions the list reports in `heard` and the rows tapped in `tapped`. The tests then move
// the list by code, drag, wheel or scroll bar and compare its position, the bar and where the
// content lies.
std::string ListLayout() {
    std::string rows;
    for (int i = 0; i < 10; ++i) {
        if (i) rows += ",";
        rows += R"({"name": "Row)" + std::to_string(i) +
                R"(", "components": [{"type": "Image"}, {"type": "Button"}]})";
    }
    // The content hangs from the top edge of the viewport with its pivot at the top, so the height
    // that fitHeight gives it grows downwards. The heights written here for the content and the
    // handle are only starting values: the tests expect 1000 pixels and a share of 0.3.
    return R"({
  "name": "Canvas",
  "children": [
    {"name": "Scroll View", "anchor": [0, 0], "pivot": [0, 0], "pos": [20, 100], "size": [300, 300],
     "components": [{"type": "ScrollView", "content": "Scroll View/Viewport/Content",
                     "viewport": "Scroll View/Viewport", "scrollbar": "Scrollbar"}],
     "children": [
       {"name": "Viewport", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
        "components": [{"type": "Mask"}],
        "children": [
          {"name": "Content", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [0, 10],
           "components": [{"type": "GridLayout", "cellSize": [300, 100], "columns": 1, "fitHeight": true}],
           "children": [)" +
           rows + R"(]}
        ]}
     ]},
    {"name": "Scrollbar", "anchor": [0, 0], "pivot": [0, 0], "pos": [330, 100], "size": [20, 300],
     "components": [{"type": "Scrollbar", "handle": "Scrollbar/Handle"}],
     "children": [
       {"name": "Handle", "anchorMin": [0, 0], "anchorMax": [1, 0.2], "size": [0, 0],
        "components": [{"type": "Image"}]}
     ]}
  ]
})";
}

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Scene(ListLayout());
        world.Frame();
        list = &world.Get<ScrollView>("Canvas/Scroll View");
        bar = &world.Get<Scrollbar>("Canvas/Scrollbar");
        // Added after the first frame, so `heard` holds nothing from the loading of the scene.
        list->AddListener([this](float p) { heard.push_back(p); });
        for (int i = 0; i < 10; ++i) {
            // The index is captured by value: the listener outlives the loop variable and must
            // report its own row.
            world.Get<Button>("Canvas/Scroll View/Viewport/Content/Row" + std::to_string(i))
                .AddListener([this, i] { tapped.push_back(i); });
        }
    }

    // Corner 0 is read as the top edge and corner 3 as the bottom one, with y growing downwards.
    Transform::Quad ContentQuad() {
        return world.Get("Canvas/Scroll View/Viewport/Content").GetTransform().WorldQuad();
    }

    UiWorld world;
    ScrollView* list = nullptr;
    Scrollbar* bar = nullptr;
    std::vector<float> heard;
    std::vector<int> tapped;
};

TEST_F(ScrollViewTest, PositionRunsFromTopToBottom) {
    EXPECT_FLOAT_EQ(list->GetPosition(), 1);
    // Ten rows make 1000 pixels, less the 300 of the viewport.
    EXPECT_FLOAT_EQ(list->ScrollRange(), 700);
    EXPECT_NEAR(ContentQuad().corner[0].y, 100, 0.01) << "top of the content at the top of the viewport";

    list->SetPosition(0);
    EXPECT_NEAR(ContentQuad().corner[3].y, 400, 0.01)
        << "bottom of the content at the bottom of the viewport";
    // No frame has run since SetPosition, so the list must move its bar at once. The size is 300 /
    // 1000, which makes a handle of 90 pixels on the track of 300.
    EXPECT_FLOAT_EQ(bar->GetValue(), 0);
    EXPECT_NEAR(bar->GetSize(), 0.3f, 1e-5);
    const auto handle = world.Get("Canvas/Scrollbar/Handle").GetTransform().WorldQuad();
    EXPECT_NEAR(handle.corner[3].y, 400, 0.01) << "handle at the bottom of the track";
    EXPECT_NEAR(handle.corner[3].y - handle.corner[0].y, 90, 0.01) << "handle shows the visible share";

    // The list is at 0 already, so the clamped value is no change and `heard` keeps its single
    // entry. Moving the bar must not come back as a report either.
    list->SetPosition(-3);
    EXPECT_FLOAT_EQ(list->GetPosition(), 0) << "clamped";
    EXPECT_EQ(heard, std::vector<float>{0}) << "only changes are reported";
}

TEST_F(ScrollViewTest, DraggingARowScrollsTheListAndIsNoTap) {
    // The drag starts on Row0 and moves up by 140, so the position is 1 - 140 / 700.
    world.In().Drag({170, 180}, {0, -140});
    world.Frame();
    EXPECT_NEAR(list->GetPosition(), 0.8f, 1e-4) << "140 of 700 pixels";
    EXPECT_NEAR(bar->GetValue(), list->GetPosition(), 1e-5);
    EXPECT_NEAR(ContentQuad().corner[0].y, 100 - 140, 0.01);
    EXPECT_TRUE(tapped.empty());
    ASSERT_FALSE(heard.empty());
    EXPECT_NEAR(heard.back(), 0.8f, 1e-4);

    world.In().Drag({170, 180}, {0, 1000});
    world.Frame();
    EXPECT_FLOAT_EQ(list->GetPosition(), 1) << "cannot pass the top";
}

TEST_F(ScrollViewTest, TheWheelOverARowScrollsTheListWithinItsEnds) {
    const float contentTop = ContentQuad().corner[0].y;
    // Two notches move the content by 120, to a position of about 0.83.
    world.In().Wheel({170, 250}, -2);  // towards the user: show what lies below
    world.Frame();
    EXPECT_NEAR(ContentQuad().corner[0].y, contentTop - 120, 0.01) << "60 units a notch";
    EXPECT_NEAR(bar->GetValue(), list->GetPosition(), 1e-5);
    EXPECT_TRUE(tapped.empty());

    world.In().Wheel({170, 250}, 50);
    world.Frame();
    EXPECT_FLOAT_EQ(list->GetPosition(), 1) << "cannot pass the top";

    // The list stands at the top and this turn would scroll it down, so a position still at 1
    // shows that the wheel did not reach it.
    world.In().Wheel({500, 250}, -2);  // beside the list
    world.Frame();
    EXPECT_FLOAT_EQ(list->GetPosition(), 1);
}

TEST_F(ScrollViewTest, TheScrollBarLeadsTheList) {
    bar->SetValue(0.25f);
    EXPECT_FLOAT_EQ(list->GetPosition(), 0.25f);
    EXPECT_NEAR(ContentQuad().corner[0].y, 100 - 0.75f * 700, 0.01);

    // Dragging the handle down half its travel (210 pixels of track left free).
    bar->SetValue(1);
    // At value 1 the handle spans y 100 to 190, so the drag has to start in there to take hold of
    // it.
    world.In().Drag({340, 130}, {0, 105});
    world.Frame();
    EXPECT_NEAR(bar->GetValue(), 0.5f, 1e-4);
    EXPECT_NEAR(list->GetPosition(), 0.5f, 1e-4);
}

TEST_F(ScrollViewTest, RowsOutsideTheViewportAreNotTappedNorDrawn) {
    world.In().Tap({170, 550});  // Row4 lies here, below the viewport
    world.Frame();
    EXPECT_TRUE(tapped.empty());
    world.In().Tap({170, 250});  // Row1, in view
    world.Frame();
    EXPECT_EQ(tapped, std::vector<int>{1});

    auto frame = world.engine->GetRenderer().Capture();
    ASSERT_TRUE(frame.Ok());
    const uint8_t* inside = frame.Value().At(170, 250);
    // Row3 spans y 400 to 500, so without the mask it would be painted at this point.
    const uint8_t* outside = frame.Value().At(170, 450);
    EXPECT_EQ(inside[0], 255) << "a row in view is drawn";
    EXPECT_EQ(outside[0], 0) << "a row below the viewport is clipped";
}

TEST_F(ScrollViewTest, RowsAddedLaterLengthenTheList) {
    Object& content = world.Get("Canvas/Scroll View/Viewport/Content");
    // The copy is an eleventh row: 1100 - 300 gives a range of 800. The frame lets the grid place
    // it before the range is read.
    world.engine->GetScenes().Clone(*content.Child(0), &content);
    world.Frame();
    EXPECT_FLOAT_EQ(list->ScrollRange(), 800);
    list->SetPosition(0);
    EXPECT_NEAR(ContentQuad().corner[3].y, 400, 0.01);
}

}  // namespace
}  // namespace engine
