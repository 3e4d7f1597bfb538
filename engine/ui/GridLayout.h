// Places the active children of its object in a grid, row by row from the
// top-left: cells of cellSize, spacing between them, as many columns as fit
// the object's width (or a fixed count). With fitHeight the object grows to
// cover its rows, as a scroll list's content needs. With fillWidth there is
// one column whose cells are as wide as the object less the padding on both
// sides (rows that widen with their list). With firstHeight and one column,
// the first child, when shown, is a cell of that height (a button heading a
// list of taller rows). Sizes are layout units.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"

namespace engine {

class GridLayout : public Component {
public:
    static constexpr const char* TypeName = "GridLayout";
    static void DescribeFields(FieldList<GridLayout>& f) {
        f.Add("cellSize", &GridLayout::cellSize);
        f.Add("spacing", &GridLayout::spacing);
        f.Add("padding", &GridLayout::padding);
        f.Add("columns", &GridLayout::columns);
        f.Add("center", &GridLayout::center);
        f.Add("fitHeight", &GridLayout::fitHeight);
        f.Add("fillWidth", &GridLayout::fillWidth);
        f.Add("firstHeight", &GridLayout::firstHeight);
    }

    Vec2 GetCellSize() const { return cellSize; }
    void SetCellSize(Vec2 value) { cellSize = value; }
    Vec2 GetSpacing() const { return spacing; }
    void SetSpacing(Vec2 value) { spacing = value; }

    // Columns used for the current width.
    int ColumnCount() const;
    // Places the children now (it also happens every frame before drawing).
    void Apply();

    void Update(float deltaSeconds) override;
    void Draw(DrawList& draw) const override;

private:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Vec2 padding{0, 0};   // left and top inset
    int columns = 0;      // 0: as many as fit
    bool center = false;  // centre the columns in the width
    bool fitHeight = false;
    bool fillWidth = false;  // one column, the cells as wide as the object less the padding
    float firstHeight = 0;   // one column: the first child's cell height (0: cellSize's)
};

}  // namespace engine
