// Sizes the cells of the grid on its own object from the grid's width: two
// card-shaped cells a row, each 0.9 of half the width left after 50 units,
// as tall as fRatio (width / height) makes them; spacing a tenth of a cell
// across and 50 down. A window that changes the grid's width re-fits it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class resizecard : public engine::Component {
public:
    static constexpr const char* TypeName = "resizecard";
    static void DescribeFields(engine::FieldList<resizecard>& f) { f.Add("fRatio", &resizecard::fRatio); }

    struct Cells {
        engine::Vec2 cellSize;
        engine::Vec2 spacing;
    };
    static Cells CellsFor(float width, float fRatio);

    resizecard() : fRatio(0.76031435f) {}

    void Started() override;
    void Update(float deltaSeconds) override;

    float Ratio() const { return fRatio; }

private:
    void Fit();

    float fRatio;
    float fittedWidth = -1;
};
