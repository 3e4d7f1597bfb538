/*
 * Recomputes a grid's cell size and spacing whenever the width of its object differs from the last
 * one fitted.
 */
#include "app/menus/resizecard.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Log.h"
#include "engine/ui/GridLayout.h"

resizecard::Cells resizecard::CellsFor(float width, float ratio) {
    // A width of 1050 and a ratio of 0.75 give cells 450 x 600 with spacing 45 x 50.
    const float c = ((width - 50.0f) * 0.5f) * 0.9f;
    return {{c, c / ratio}, {c / 10.0f, 50.0f}};
}

void resizecard::Started() {
    Fit();
}

void resizecard::Update(float) {
    if (Owner().GetTransform().RectSize().x != fittedWidth) Fit();
}

void resizecard::Fit() {
    const float w = Owner().GetTransform().RectSize().x;
    // Stored before the grid check, so a missing grid is not retried every frame.
    fittedWidth = w;
    char line[32];
    std::snprintf(line, sizeof line, "%g", w);
    GetEngine().GetLog().Write(line);
    auto* grid = Owner().GetComponent<engine::GridLayout>();
    if (!grid) return;
    const Cells cells = CellsFor(w, fRatio);
    grid->SetCellSize(cells.cellSize);
    grid->SetSpacing(cells.spacing);
}
