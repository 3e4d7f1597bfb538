// Grid placement: rows from the top-left, as many columns as fit unless
// fixed, inactive children skipped, and a height that covers the rows.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/GridLayout.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

std::string Grid(const std::string& fields, int children) {
    std::string kids;
    for (int i = 0; i < children; ++i) {
        if (i) kids += ",";
        kids += R"({"name": "C)" + std::to_string(i) + R"(")" + (i == 1 ? R"(, "active": false)" : "") + "}";
    }
    return R"({"name": "Canvas", "children": [
      {"name": "Grid", "anchor": [0, 0], "pivot": [0, 0], "pos": [10, 20], "size": [330, 50],
       "components": [{"type": "GridLayout", )" +
           fields + R"(}], "children": [)" + kids + "]}]}";
}

TEST(GridLayoutTest, PlacesActiveChildrenInRowsOfCells) {
    struct Case {
        const char* name;
        std::string fields;
        // Centre of the fourth active child (C4, since C1 is inactive), and the grid's height.
        Vec2 fourth;
        float height;
        float cellWidth = 100;
    };
    const Case cases[] = {
        // 330 wide: three columns of 100 with 10 between.
        {"columns that fit",
         R"("cellSize": [100, 50], "spacing": [10, 20], "fitHeight": true)",
         {10 + 50, 20 + 70 + 25},
         120},
        {"fixed columns",
         R"("cellSize": [100, 50], "spacing": [10, 20], "columns": 2, "fitHeight": true)",
         {10 + 110 + 50, 20 + 70 + 25},
         3 * 50 + 2 * 20},
        {"centred",
         R"("cellSize": [100, 50], "spacing": [0, 0], "columns": 2, "center": true)",
         {10 + 65 + 150, 20 + 50 + 25},
         50},
        {"padding",
         R"("cellSize": [100, 50], "padding": [5, 7], "spacing": [10, 0])",
         {10 + 5 + 50, 20 + 7 + 50 + 25},
         50},
        // One column as wide as the grid less the padding on both sides, whatever cellSize says.
        {"filling the width",
         R"("cellSize": [100, 50], "padding": [5, 7], "spacing": [10, 4], "columns": 3, "center": true,
            "fillWidth": true, "fitHeight": true)",
         {10 + 5 + 160, 20 + 7 + 3 * 54 + 25},
         7 + 5 * 50 + 4 * 4,
         320},
        // A heading first cell of its own height: the rows under it follow it.
        {"a heading first cell",
         R"("cellSize": [100, 50], "padding": [5, 7], "spacing": [10, 4], "fillWidth": true, "fitHeight": true,
            "firstHeight": 30)",
         {10 + 5 + 160, 20 + 7 + 30 + 4 + 2 * 54 + 25},
         7 + 30 + 4 * 50 + 4 * 4,
         320},
    };
    for (const Case& c : cases) {
        UiWorld world;
        world.Scene(Grid(c.fields, 6));
        world.Frame();
        const Vec2 centre = world.Get("Canvas/Grid/C4").GetTransform().WorldCenter();
        EXPECT_NEAR(centre.x, c.fourth.x, 0.01) << c.name;
        EXPECT_NEAR(centre.y, c.fourth.y, 0.01) << c.name;
        EXPECT_NEAR(world.Get("Canvas/Grid").GetTransform().RectSize().y, c.height, 0.01) << c.name;
        EXPECT_NEAR(world.Get("Canvas/Grid/C0").GetTransform().RectSize().x, c.cellWidth, 0.01) << c.name;
    }
}

TEST(GridLayoutTest, CellSizeSetInCodeTakesEffectBeforeTheNextDraw) {
    UiWorld world;
    world.Scene(Grid(R"("cellSize": [100, 50])", 3));
    world.Frame();
    GridLayout& grid = world.Get<GridLayout>("Canvas/Grid");
    grid.SetCellSize({160, 40});
    grid.SetSpacing({10, 50});
    world.Frame();
    EXPECT_EQ(grid.ColumnCount(), 2);
    // C2 is the second active child: second column of the first row.
    EXPECT_NEAR(world.Get("Canvas/Grid/C2").GetTransform().WorldCenter().x, 10 + 170 + 80, 0.01);
}

}  // namespace
}  // namespace engine
