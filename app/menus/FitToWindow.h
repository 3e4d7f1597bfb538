// Keeps a screen's part inside a window that is less tall than the portrait
// design (a landscape desktop window, a tablet): the part is laid out in a
// box of the design's height (960 units), at most maxWidth units wide when
// maxWidth is set, and that box is scaled down to the window's height and
// centred. In a window at least as tall as the design the part keeps the
// layout's own placement. It follows the window when it is resized.
//
// Put it on the children of a screen's root that hold its controls
// ("safearea", a field placed beside it, a panel's box); backgrounds stay
// stretched over the whole window.
//
// With landscapeHeight set, a window wider than tall lays the part out in a
// box of that height rather than the design's, so a screen whose middle
// stretches (a list) is drawn larger there: its type and targets keep a
// phone's size instead of shrinking to a third of the window's height.
// There the box is at most landscapeWidth units wide when that is set (a
// screen folded into two columns), in place of maxWidth, and it is scaled to
// the window's height even when that is a little taller than the box.
//
// With `cover` set the part keeps covering the place the layout gives it
// (a table, a dimming cover that holds a panel): only what lies inside is
// laid out as in a window of the design's height (or of landscapeHeight in a
// landscape window) and drawn smaller, and the part's own offsets from its
// anchors shrink with it.
#pragma once

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class FitToWindow : public engine::Component {
public:
    static constexpr const char* TypeName = "FitToWindow";
    static void DescribeFields(engine::FieldList<FitToWindow>& f) {
        f.Add("maxWidth", &FitToWindow::maxWidth);
        f.Add("cover", &FitToWindow::cover);
        f.Add("landscapeHeight", &FitToWindow::landscapeHeight);
        f.Add("landscapeWidth", &FitToWindow::landscapeWidth);
    }

    static constexpr float DesignHeight = 960;

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;

    // The scale the part is drawn at in a parent of this size (1 when tall enough).
    float FitScale() const { return fitScale; }

private:
    void Fit();
    void Cover(engine::Vec2 parent, float s);

    float maxWidth = 0;
    bool cover = false;
    float landscapeHeight = 0;
    float landscapeWidth = 0;
    engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    engine::Vec3 localScale{1, 1, 1};
    engine::Vec2 fittedFor{-1, -1};
    float fitScale = 1;
};
