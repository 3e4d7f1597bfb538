// Rectangle layout in the parent's rectangle, the object-to-screen mapping
// through rotated and scaled parents, and the inverse (SetWorldPosition,
// SetParent keeping the world pose).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/Screen.h"
#include "engine/core/TestWorld.h"

using engine::Object;
using engine::Vec2;

namespace {

// Each coordinate is compared to within 0.001, because sines, cosines and scale factors in float
// leave rounding errors. The text in what is added to the failure message and tells which of a
// test's several comparisons failed.
void ExpectNear(Vec2 actual, Vec2 expected, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, 1e-3) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3) << what;
}

// A 1080 x 1920 window: two pixels per layout unit.
class TransformTest : public ::testing::Test {
protected:
    TestWorld world{{1080, 1920}};
};

TEST_F(TransformTest, TheCanvasMatchesTheWindowWidthAndRectanglesFollowAnchorsPivotAndOffset) {
    EXPECT_FLOAT_EQ(world.engine->GetScreen().CanvasScale(), 2.0f);
    // The bar's anchors span the canvas's full width of 540 units, and its size of -40 is added to
    // that span: 540 - 40 = 500, which leaves 20 units on each side. Its height comes from the
    // size alone, as both anchors have y = 0.
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [
        {"name": "Bar", "anchorMin": [0, 0], "anchorMax": [1, 0], "pivot": [0.5, 0], "size": [-40, 100], "pos": [0, 10],
         "children": [{"name": "Icon", "anchor": [1, 0.5], "pivot": [1, 0.5], "size": [50, 50], "pos": [-5, 0]}]}]})");
    world.LoadNow("Main");
    const auto& canvas = world.Get("Canvas").GetTransform();
    ExpectNear(canvas.RectSize(), {540, 960}, "canvas in units");
    const auto& bar = world.Get("Canvas/Bar").GetTransform();
    ExpectNear(bar.RectSize(), {500, 100}, "stretched width minus 40");
    ExpectNear({bar.WorldPosition().x, bar.WorldPosition().y}, {540, 20},
               "pivot at the top centre, 10 units down");
    // Quad corners are in window pixels, hence the factor 2. The icon's right edge lies 5 units
    // left of the bar's right edge: 20 + 500 - 5 = 515. Its vertical centre is at 10 + 50 = 60, so
    // it runs from 35 to 85.
    const auto quad = world.Get("Canvas/Bar/Icon").GetTransform().WorldQuad();
    ExpectNear(quad.corner[0], {(20 + 500 - 5 - 50) * 2.0f, (10 + 25) * 2.0f}, "icon top-left");
    ExpectNear(quad.corner[2], {(20 + 500 - 5) * 2.0f, (10 + 75) * 2.0f}, "icon bottom-right");

    // Resizing the window re-lays out the stretched bar.
    world.engine->GetScreen().SetSize({540, 1200});
    // The reference taken before the resize must already give the new layout, with no frame run in
    // between. The scale is now 540 / 540 = 1, so the canvas is still 540 units wide and only its
    // height changes.
    ExpectNear(bar.RectSize(), {500, 100}, "same units at scale 1");
    ExpectNear(world.Get("Canvas").GetTransform().RectSize(), {540, 1200}, "taller canvas");
}

TEST_F(TransformTest, RotationScaleAndForeshorteningComposeDownTheChain) {
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [
        {"name": "Table", "size": [200, 200], "rotation": 90, "scale": 0.5,
         "children": [{"name": "Card", "size": [100, 40], "pos": [50, 0], "rotation": [0, 60, 0]}]}]})");
    world.LoadNow("Main");
    const auto& card = world.Get("Canvas/Table/Card").GetTransform();
    // Table centre at (540, 960) px; its x axis points down after 90 degrees
    // clockwise; 50 units along it at scale 0.5 and 2 px per unit = 50 px.
    ExpectNear({card.WorldPosition().x, card.WorldPosition().y}, {540, 1010}, "card pivot");
    // Only the table's turn in the plane counts here; the card's 60 degrees about y narrow its
    // width and add nothing to the z rotation.
    EXPECT_FLOAT_EQ(card.WorldRotationZ(), 90);
    // Width 100 u * cos 60 * 0.5 * 2 = 50 px, lying vertically; height 40 u = 40 px.
    const auto q = card.WorldQuad();
    // The card's half extents are 25 x 20 px. With y pointing down, a clockwise quarter turn takes
    // (x, y) to (-y, x), so the top-left offset (-25, -20) becomes (20, -25).
    ExpectNear(q.corner[0], {540 + 20, 1010 - 25}, "top-left after the turn");
    ExpectNear(q.corner[2], {540 - 20, 1010 + 25}, "bottom-right after the turn");
}

TEST_F(TransformTest, SetWorldPositionAndSetParentKeepWhatIsOnScreen) {
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [
        {"name": "A", "anchor": [0, 0], "pos": [100, 100], "rotation": 30, "scale": 2},
        {"name": "B", "anchor": [1, 1], "pos": [-100, -300], "rotation": -15, "scale": [1, 0.5]}]})");
    world.LoadNow("Main");
    Object& a = world.Get("Canvas/A");
    Object& b = world.Get("Canvas/B");
    Object& card = a.AddChild(std::make_unique<Object>("Card"));
    // 10 degrees under A's 30 give a world rotation of 40. To keep it under B, which is turned by
    // -15, the local angle has to become 55.
    card.GetTransform().localEuler.z = 10;
    card.GetTransform().SetWorldPosition({333, 444, 0});
    ExpectNear({card.GetTransform().WorldPosition().x, card.GetTransform().WorldPosition().y}, {333, 444},
               "placed under a rotated, scaled parent");

    card.SetParent(b, engine::KeepWorld::Yes);
    EXPECT_EQ(card.Parent(), &b);
    EXPECT_NEAR(card.GetTransform().WorldRotationZ(), 40, 1e-4);
    ExpectNear({card.GetTransform().WorldPosition().x, card.GetTransform().WorldPosition().y}, {333, 444},
               "same place under the new parent");
    // World scale leaves out the canvas's 2 pixels per unit: the 2 is A's own scale. B has an x
    // scale of 1, so the card must carry the 2 itself after the move.
    EXPECT_NEAR(card.GetTransform().WorldScale().x, 2, 1e-5);

    // Angles wrap into the range from 0 up to 360: -30 becomes 330, two full turns become 0, and
    // 359.5 stays as it is.
    card.GetTransform().localEuler = {-30, 720, 359.5f};
    EXPECT_EQ(card.GetTransform().LocalEulerNormalized(), (engine::Vec3{330, 0, 359.5f}));

    card.SetParent(a, engine::KeepWorld::No);
    EXPECT_EQ(card.Path(), "Canvas/A/Card");
}

}  // namespace
