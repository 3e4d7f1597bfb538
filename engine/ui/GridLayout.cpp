// Children are anchored at the parent's top-left corner and positioned by
// their centre, so each child's own pivot and anchors are overwritten.
#include "engine/ui/GridLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Object.h"

namespace engine {

// Lays out an object's active children in rows. Update and Draw both call Apply, which asks
// ColumnCount for the number of columns, moves and resizes each child, and with fitHeight set then
// resizes the object itself. Nothing is kept between passes except cellSize.x, which fillWidth
// overwrites.
int GridLayout::ColumnCount() const {
    if (fillWidth) return 1;
    if (columns > 0) return columns;
    const float width = Owner().GetTransform().RectSize().x - padding.x;
    if (cellSize.x <= 0) return 1;
    // N cells need only N - 1 gaps, so one spacing is added to the width first: 310 left, cells of
    // 100 and spacing 5 give 315 / 105 = 3. The small addend keeps a quotient rounded just below 3
    // from dropping to 2.
    const int fit = static_cast<int>(std::floor((width + spacing.x) / (cellSize.x + spacing.x) + 1e-4f));
    return std::max(1, fit);
}

void GridLayout::Apply() {
    Object& self = Owner();
    const int cols = ColumnCount();
    const float width = self.GetTransform().RectSize().x;
    if (fillWidth) cellSize.x = std::max(0.0f, width - 2 * padding.x);
    float left = padding.x;
    if (center && !fillWidth) {
        // Measures full columns, not children, so a part-filled row still starts at the left
        // column. Width 500 with four cells of 100 and spacing 20 uses 460, so left is 20.
        const float used = static_cast<float>(cols) * cellSize.x + static_cast<float>(cols - 1) * spacing.x;
        left = (width - used) / 2;
    }
    // A heading first cell of its own height moves the rows under it.
    const bool heading = firstHeight > 0 && cols == 1 && self.ChildCount() > 0 &&
                         self.Child(0)->ActiveSelf() && !self.Child(0)->IsDestroyPending();
    // Negative when the heading is lower than a cell: 60 against 100 gives -40, which pulls up
    // each later row.
    const float shift = heading ? firstHeight - cellSize.y : 0;
    int index = 0;
    for (size_t i = 0; i < self.ChildCount(); ++i) {
        Object* child = self.Child(i);
        // Skipped children don't advance index, so they leave no hole in the grid.
        if (!child->ActiveSelf() || child->IsDestroyPending()) continue;
        const int row = index / cols;
        const int col = index % cols;
        ++index;
        const bool head = heading && i == 0;
        const float height = head ? firstHeight : cellSize.y;
        Transform& t = child->GetTransform();
        t.anchorMin = {0, 0};
        t.anchorMax = {0, 0};
        t.pivot = {0.5f, 0.5f};
        t.sizeDelta = {cellSize.x, height};
        t.anchoredPosition = {left + static_cast<float>(col) * (cellSize.x + spacing.x) + cellSize.x / 2,
                              padding.y + static_cast<float>(row) * (cellSize.y + spacing.y) +
                                  (head      ? 0
                                   : row > 0 ? shift
                                             : 0) +
                                  height / 2};
    }
    if (fitHeight) {
        // Rounds up: 7 placed children in 3 columns make 9 / 3 = 3 rows.
        const int rows = (index + cols - 1) / cols;
        const float height = padding.y + static_cast<float>(rows) * cellSize.y +
                             static_cast<float>(std::max(0, rows - 1)) * spacing.y + (rows > 0 ? shift : 0);
        Transform& t = self.GetTransform();
        const Vec2 size = t.RectSize();
        if (size.y != height) t.SetRectSize({size.x, height});
    }
}

void GridLayout::Update(float deltaSeconds) {
    (void)deltaSeconds;
    Apply();
}

void GridLayout::Draw(DrawList& draw) const {
    (void)draw;
    // Children cloned after this frame's update are placed before they are drawn.
    const_cast<GridLayout*>(this)->Apply();
}

}  // namespace engine
