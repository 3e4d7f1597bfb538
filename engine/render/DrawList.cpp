// Appending draw commands and keeping the clip stack.
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {

// Records a frame as one flat command vector. Clip changes go into that same vector, so a
// command's position alone decides which region applies to it. The stack stores regions already
// intersected with their parents, so popping only has to emit the new top again. The quad helpers
// share one corner order: top-left, top-right, bottom-right, bottom-left.
Rect Intersect(Rect a, Rect b) {
    float left = std::max(a.x, b.x);
    float top = std::max(a.y, b.y);
    float right = std::min(a.x + a.w, b.x + b.w);
    float bottom = std::min(a.y + a.h, b.y + b.h);
    // Disjoint regions get zero size, not a negative one: spans 0..10 and 20..30 give left 20,
    // right 10, width 0.
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

}  // namespace

void DrawList::Clear() {
    commands.clear();
    clipStack.clear();
}

void DrawList::AddQuad(const Quad& quad, const Sprite* sprite, Color color, Rect uv) {
    if (color.a <= 0) return;
    Command& c = commands.emplace_back();
    c.kind = Command::Kind::Quad;
    c.quad = quad;
    c.sprite = sprite;
    c.color = color;
    c.uv = uv;
}

void DrawList::AddRect(Rect rect, Color color) {
    AddQuad(QuadOf(rect), nullptr, color);
}

void DrawList::AddText(const Quad& quad, const TextLayout& layout, Color color) {
    if (color.a <= 0) return;
    Command& c = commands.emplace_back();
    c.kind = Command::Kind::Text;
    c.quad = quad;
    // Only the address is kept, so the layout must outlive playback of the list.
    c.text = &layout;
    c.color = color;
}

void DrawList::PushClip(Rect screen) {
    clipStack.push_back(clipStack.empty() ? screen : Intersect(clipStack.back(), screen));
    EmitClip();
}

void DrawList::PopClip() {
    assert(!clipStack.empty() && "PopClip without a PushClip");
    clipStack.pop_back();
    EmitClip();
}

void DrawList::PopClipsTo(size_t depth) {
    // At or below the depth nothing is emitted, so a subtree without clips adds no command;
    // dropping several levels adds just one.
    if (clipStack.size() <= depth) return;
    clipStack.resize(depth);
    EmitClip();
}

void DrawList::EmitClip() {
    Command& c = commands.emplace_back();
    c.kind = Command::Kind::Clip;
    c.clipped = !clipStack.empty();
    if (c.clipped) c.clip = clipStack.back();
}

DrawList::Quad DrawList::QuadOf(Rect r) {
    return Quad{{{r.x, r.y}, {r.x + r.w, r.y}, {r.x + r.w, r.y + r.h}, {r.x, r.y + r.h}}};
}

Rect DrawList::BoundsOf(const Quad& q) {
    float left = q.corner[0].x, right = left, top = q.corner[0].y, bottom = top;
    for (const Vec2& p : q.corner) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

// Corner 2 is never read, which is why only parallelograms map exactly. On an upright quad at x
// 10, 100 wide, a fraction with x 0.5 and w 0.5 spans 60 to 110.
DrawList::Quad DrawList::SubQuad(const Quad& q, Rect f) {
    const Vec2 origin = q.corner[0];
    const Vec2 across{q.corner[1].x - origin.x, q.corner[1].y - origin.y};
    const Vec2 down{q.corner[3].x - origin.x, q.corner[3].y - origin.y};
    auto at = [&](float u, float v) {
        return Vec2{origin.x + across.x * u + down.x * v, origin.y + across.y * u + down.y * v};
    };
    return Quad{{at(f.x, f.y), at(f.x + f.w, f.y), at(f.x + f.w, f.y + f.h), at(f.x, f.y + f.h)}};
}

}  // namespace engine
