#include "app/menus/FoldInLandscape.h"

#include <algorithm>
#include <limits>

#include "engine/core/Object.h"

namespace {
constexpr float kFootGap = 24;  // between a column's list and the part at its foot

struct Box {
    engine::Vec2 min, size;
};

// Where a part lies in its parent's rectangle, from its placement.
Box BoxIn(engine::Vec2 parent, engine::Vec2 anchorMin, engine::Vec2 anchorMax, engine::Vec2 pivot,
          engine::Vec2 position, engine::Vec2 sizeDelta) {
    const engine::Vec2 size{(anchorMax.x - anchorMin.x) * parent.x + sizeDelta.x,
                            (anchorMax.y - anchorMin.y) * parent.y + sizeDelta.y};
    const engine::Vec2 at{parent.x * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x) + position.x,
                          parent.y * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y) + position.y};
    return {{at.x - pivot.x * size.x, at.y - pivot.y * size.y}, size};
}

engine::Vec2 ParentSize(const engine::Object& object) {
    const engine::Object* parent = object.Parent();
    return parent ? parent->GetTransform().RectSize() : engine::Vec2{};
}
}  // namespace

namespace {
FoldInLandscape::Placement Capture(const engine::Transform& t) {
    return {t.anchorMin, t.anchorMax, t.pivot, t.anchoredPosition, t.sizeDelta, t.localScale};
}
}  // namespace

void FoldInLandscape::Created() {
    own = Capture(Owner().GetTransform());
    Fold();
}

void FoldInLandscape::Started() {
    Fold();
}

void FoldInLandscape::Update(float) {
    // The owner's own rectangle follows the window (a cover refits it), and
    // the parts are placed in it: fold again when either changes.
    const engine::Vec2 parent = ParentSize(Owner());
    const engine::Vec2 size = resize ? parent : Owner().GetTransform().RectSize();
    const engine::Vec2 current = Owner().GetTransform().sizeDelta;
    // A size set by the code (on either axis) is the new unfolded size.
    if (resize && current.x != setSize.x) own.sizeDelta.x = current.x;
    if (resize && current.y != setSize.y) own.sizeDelta.y = current.y;
    // Folded in halves, a part shown or hidden at the second column's foot moves its list's end.
    const bool followShown = skipHidden || (halves && folded);
    if (size != foldedFor || current != setSize || (followShown && ActiveParts() != activeWhenFolded) ||
        parts.size() < Owner().ChildCount())
        Fold();
}

std::vector<bool> FoldInLandscape::ActiveParts() const {
    std::vector<bool> active(Owner().ChildCount());
    for (size_t i = 0; i < active.size(); ++i) active[i] = Owner().Child(i)->ActiveSelf();
    return active;
}

void FoldInLandscape::Fold() {
    const engine::Vec2 parent = ParentSize(Owner());
    auto& ownT = Owner().GetTransform();
    ownT.sizeDelta = own.sizeDelta;
    // Parts added since (a mark cloned in) keep the placement they came with.
    while (parts.size() < Owner().ChildCount())
        parts.push_back(Capture(Owner().Child(parts.size())->GetTransform()));
    const size_t count = std::min(parts.size(), Owner().ChildCount());
    const auto kept = [&](size_t i) {
        return std::find(keep.begin(), keep.end(), Owner().Child(i)->Name()) != keep.end();
    };
    for (size_t i = 0; i < count; ++i) {
        if (kept(i)) continue;
        auto& t = Owner().Child(i)->GetTransform();
        t.anchorMin = parts[i].anchorMin;
        t.anchorMax = parts[i].anchorMax;
        t.pivot = parts[i].pivot;
        t.anchoredPosition = parts[i].anchoredPosition;
        t.sizeDelta = parts[i].sizeDelta;
        t.localScale = parts[i].localScale;
    }
    folded = parent.x > parent.y;
    activeWhenFolded = ActiveParts();
    setSize = ownT.sizeDelta;
    if (!folded) {
        foldedFor = resize ? parent : ownT.RectSize();
        return;
    }

    const engine::Vec2 area = ownT.RectSize();
    if (halves) {
        FoldInHalves(area, count);
        foldedFor = area;
        return;
    }
    std::vector<Box> boxes(count);
    std::vector<int> column(count, -1);  // -1: stays, 0: first column, 1: second
    constexpr float far = std::numeric_limits<float>::max();
    engine::Vec2 low[2] = {{far, far}, {far, far}}, high[2] = {{-far, -far}, {-far, -far}};
    for (size_t i = 0; i < count; ++i) {
        const Placement& p = parts[i];
        if (skipHidden && !activeWhenFolded[i]) continue;
        if (p.anchorMin.y != p.anchorMax.y && !resize) continue;
        if (p.anchorMin.y != p.anchorMax.y && p.anchorMax.y - p.anchorMin.y >= 1) continue;
        if (kept(i)) continue;
        const std::string& name = Owner().Child(i)->Name();
        boxes[i] = BoxIn(area, p.anchorMin, p.anchorMax, p.pivot, p.anchoredPosition, p.sizeDelta);
        const int c = std::find(second.begin(), second.end(), name) != second.end() ? 1 : 0;
        column[i] = c;
        low[c] = {std::min(low[c].x, boxes[i].min.x), std::min(low[c].y, boxes[i].min.y)};
        high[c] = {std::max(high[c].x, boxes[i].min.x + boxes[i].size.x),
                   std::max(high[c].y, boxes[i].min.y + boxes[i].size.y)};
    }
    if (low[0].x == far || low[1].x == far) {
        foldedFor = resize ? parent : area;
        return;
    }
    const float k = stack ? std::max(grow, 0.1f) : 1.0f;
    if (stack) {
        // The second column's parts in the layout's order, one under the other.
        float y = low[1].y;
        float width = 0;
        for (size_t i = 0; i < count; ++i) {
            if (column[i] != 1) continue;
            boxes[i].size = {boxes[i].size.x * k, boxes[i].size.y * k};  // as drawn
            boxes[i].min.y = y;
            y += boxes[i].size.y + gap;
            width = std::max(width, boxes[i].size.x);
        }
        high[1].y = y - gap;
        // Centred on the column's width.
        for (size_t i = 0; i < count; ++i)
            if (column[i] == 1) boxes[i].min.x = low[1].x + (width - boxes[i].size.x) * 0.5f;
        high[1].x = low[1].x + width;
    }
    // A panel's column is the panel itself: its margins stay around the parts.
    if (resize) {
        const float top = std::min(low[0].y, low[1].y), bottom = area.y - std::max(high[0].y, high[1].y);
        for (int c = 0; c < 2; ++c) {
            low[c] = {0, low[c].y - top};
            high[c] = {area.x, high[c].y + bottom};
        }
    }
    const engine::Vec2 extent[2] = {{high[0].x - low[0].x, high[0].y - low[0].y},
                                    {high[1].x - low[1].x, high[1].y - low[1].y}};
    const engine::Vec2 folds{extent[0].x + gap + extent[1].x, std::max(extent[0].y, extent[1].y)};
    engine::Vec2 origin{0, 0};
    if (resize) {
        // A panel anchored at a point: it takes the folded size.
        ownT.sizeDelta = {own.sizeDelta.x + folds.x - area.x, own.sizeDelta.y + folds.y - area.y};
        setSize = ownT.sizeDelta;
    } else {
        // The two columns centred in the owner, clear of what stands at its
        // left edge (the screen's back button) where there is room.
        origin = {std::max((area.x - folds.x) * 0.5f, std::min(minLeft, area.x - folds.x)),
                  (area.y - folds.y) * 0.5f};
    }
    const float left[2] = {origin.x, origin.x + extent[0].x + gap};
    for (size_t i = 0; i < count; ++i) {
        const int c = column[i];
        if (c < 0) continue;
        const Box& b = boxes[i];
        const engine::Vec2 at{left[c] + b.min.x - low[c].x,
                              origin.y + (folds.y - extent[c].y) * 0.5f + b.min.y - low[c].y};
        auto& t = Owner().Child(i)->GetTransform();
        const float scale = c == 1 ? k : 1.0f;
        t.anchorMin = {0, 0};
        t.anchorMax = {0, 0};
        t.sizeDelta = {b.size.x / scale, b.size.y / scale};
        t.localScale = {parts[i].localScale.x * scale, parts[i].localScale.y * scale, parts[i].localScale.z};
        t.anchoredPosition = {at.x + t.pivot.x * b.size.x, at.y + t.pivot.y * b.size.y};
    }
    foldedFor = resize ? parent : area;
}

void FoldInLandscape::FoldInHalves(engine::Vec2 area, size_t count) {
    // Each part laid out in its column as the layout lays it out in the
    // whole; the first column takes `split` of the width.
    const float share = std::clamp(split, 0.1f, 0.9f);
    const engine::Vec2 columns[2] = {{(area.x - gap) * share, area.y},
                                     {(area.x - gap) * (1 - share), area.y}};
    std::vector<Box> boxes(count);
    std::vector<int> column(count, -1);
    float top = area.y, bottom = 0;  // the first column's parts' reach
    float secondTop = area.y;        // the top of the second column's parts placed at a point
    for (size_t i = 0; i < count; ++i) {
        const Placement& p = parts[i];
        const std::string& name = Owner().Child(i)->Name();
        if (std::find(keep.begin(), keep.end(), name) != keep.end()) continue;
        column[i] = std::find(second.begin(), second.end(), name) != second.end() ? 1 : 0;
        const engine::Vec2 half = columns[column[i]];
        boxes[i] = BoxIn(half, p.anchorMin, p.anchorMax, p.pivot, p.anchoredPosition, p.sizeDelta);
        // A part centred in its column stays clear of the corners' buttons;
        // one wider than its column is cut to it.
        const float room = p.anchorMin.x == 0.5f && p.anchorMax.x == 0.5f ? half.x - 2 * clear : half.x;
        if (boxes[i].size.x > room) {
            boxes[i].min.x = (half.x - room) * 0.5f;
            boxes[i].size.x = room;
        }
        if (!Owner().Child(i)->ActiveSelf() && skipHidden) continue;
        if (column[i] == 0) {
            top = std::min(top, boxes[i].min.y);
            bottom = std::max(bottom, boxes[i].min.y + boxes[i].size.y);
        } else if (p.anchorMin.y == p.anchorMax.y) {
            secondTop = std::min(secondTop, boxes[i].min.y);
        }
    }
    const float rise = alignTops && secondTop < area.y && bottom > top ? secondTop - top : 0;
    // A second-column part anchored at the bottom (an offer shown now and
    // then) stands at the foot of the column, level with the first column's
    // bottom, and the column's list ends above it; hidden, it takes no room.
    const auto stretched = [&](size_t i) { return parts[i].anchorMin.y != parts[i].anchorMax.y; };
    bool hasList = false;
    for (size_t i = 0; i < count; ++i) hasList = hasList || (column[i] == 1 && stretched(i));
    std::vector<bool> footed(count, false);
    float foot = bottom;
    for (size_t i = 0; i < count && hasList && bottom > top; ++i) {
        if (column[i] != 1 || stretched(i) || parts[i].anchorMin.y != 1) continue;
        footed[i] = true;
        if (!Owner().Child(i)->ActiveSelf()) continue;
        boxes[i].min.y = foot - boxes[i].size.y;
        foot = boxes[i].min.y - kFootGap;
    }
    for (size_t i = 0; i < count; ++i) {
        if (column[i] < 0) continue;
        Box b = boxes[i];
        // A list stretched over the height takes the second column's whole
        // height, from the first column's top to its bottom.
        if (column[i] == 1 && stretched(i) && bottom > top) {
            // ...below the second column's parts that stand above it (a field to add a row).
            float from = top;
            for (size_t j = 0; j < count; ++j) {
                const bool above = column[j] == 1 && j != i && parts[j].anchorMin.y == parts[j].anchorMax.y &&
                                   boxes[j].min.y + boxes[j].size.y <= boxes[i].min.y;
                if (!above || (!Owner().Child(j)->ActiveSelf() && skipHidden)) continue;
                // ...right under them when asked, else where the layout starts it.
                const float start =
                    listGap >= 0 ? boxes[j].min.y + boxes[j].size.y - rise + listGap : boxes[i].min.y - rise;
                from = std::max(from, start);
            }
            b.min.y = from;
            b.size.y = std::max(foot - from, 0.0f);
        } else if (column[i] == 1 && !footed[i]) {
            b.min.y -= rise;
        }
        if (column[i] == 1) b.min.x += columns[0].x + gap;
        auto& t = Owner().Child(i)->GetTransform();
        t.anchorMin = {0, 0};
        t.anchorMax = {0, 0};
        t.sizeDelta = b.size;
        t.anchoredPosition = {b.min.x + t.pivot.x * b.size.x, b.min.y + t.pivot.y * b.size.y};
    }
}
