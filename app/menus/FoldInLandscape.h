// Folds a screen's tall column of parts into two columns side by side when
// the part is placed in a rectangle wider than tall (a landscape window): the
// parts named in `second` go to a right-hand column, the others stay in the
// left one, each column centred on the other's height. The column is drawn
// at a phone's size instead of being shrunk to a third of the window's
// height. In a portrait rectangle every part keeps the layout's placement.
//
// With `resize` set the owner is the column (a panel with its own
// background): it takes the folded size. Otherwise the column is the
// parts of the owner that are anchored at a point (a screen's
// cover with its backdrop stretched over it), and the two columns are centred
// in the owner. Parts stretched over the owner's height stay as they are.
// With `stack` the second column's parts stand one under the other, `gap`
// apart, rather than as far apart as the portrait column had them, and
// drawn `grow` times larger (buttons beside a card, smaller than it).
// With `halves` the owner (a card stretched over the screen) is cut in two
// halves side by side, each part laid out in its half as in the whole, and a
// second-column part stretched over the height (a list) spans the first
// column's parts from top to bottom, or from where the layout starts it when
// other second-column parts stand above it. With `alignTops` the second
// column's parts rise together until the topmost stands level with the first
// column's (a row of buttons beside a screen's title, over its list). A
// second-column part anchored at the bottom stands at that column's foot,
// under its list, while it is shown. With `listGap` the list starts that far
// under the second column's parts above it, not where the layout starts it.
// With `skipHidden` hidden parts take no room and the fold follows parts
// shown or hidden; it follows a panel's size set by the code too (a notice
// that grows by a button's row).
#pragma once

#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Fields.h"
#include "engine/core/Math.h"

class FoldInLandscape : public engine::Component {
public:
    static constexpr const char* TypeName = "FoldInLandscape";
    static void DescribeFields(engine::FieldList<FoldInLandscape>& f) {
        f.Add("second", &FoldInLandscape::second);
        f.Add("gap", &FoldInLandscape::gap);
        f.Add("resize", &FoldInLandscape::resize);
        f.Add("stack", &FoldInLandscape::stack);
        f.Add("keep", &FoldInLandscape::keep);
        f.Add("skipHidden", &FoldInLandscape::skipHidden);
        f.Add("halves", &FoldInLandscape::halves);
        f.Add("split", &FoldInLandscape::split);
        f.Add("grow", &FoldInLandscape::grow);
        f.Add("minLeft", &FoldInLandscape::minLeft);
        f.Add("clear", &FoldInLandscape::clear);
        f.Add("alignTops", &FoldInLandscape::alignTops);
        f.Add("listGap", &FoldInLandscape::listGap);
    }

    void Created() override;
    void Started() override;
    void Update(float deltaSeconds) override;

    bool Folded() const { return folded; }

    struct Placement {
        engine::Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
        engine::Vec3 localScale;
    };

private:
    void Fold();
    void FoldInHalves(engine::Vec2 area, size_t count);

    std::vector<std::string> second;
    std::vector<std::string> keep;  // parts placed by the code (a card in flight): left alone
    bool stack = false;             // the second column's parts one under the other, gap apart
    float clear = 0;                // with halves: a part centred in its column keeps this far from its sides
    float minLeft = 0;              // without resize: the columns start at least this far from the left
    float grow = 1;                 // with stack: the second column's parts drawn this much larger
    float split = 0.5f;             // with halves: the first column's share of the width
    bool halves = false;            // each column half the owner's width, parts placed in it as in the whole
    bool alignTops = false;         // with halves: the second column's top level with the first's
    float listGap = -1;             // with halves, when >= 0: a list starts this far under the parts above it
    bool skipHidden = false;        // hidden parts take no room (else they keep theirs, to be shown)
    float gap = 40;
    bool resize = false;
    Placement own;
    std::vector<Placement> parts;
    std::vector<bool> ActiveParts() const;

    engine::Vec2 foldedFor{-1, -1};
    engine::Vec2 setSize{-1, -1};  // the owner's size as last set here
    std::vector<bool> activeWhenFolded;
    bool folded = false;
};
