// Appending draw commands and keeping the clip stack.
#include "engine/render/DrawList.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "engine/render/Resources.h"
#include "engine/render/TextLayout.h"

namespace engine {

namespace {

// The overlap of two rectangles. {0, 0, 100, 100} and {80, 50, 50, 20} give {80, 50, 20, 20};
// rectangles that do not meet give a width or height of zero, never a negative one.
Rect Intersect(Rect a, Rect b) {
    float left = std::max(a.x, b.x);
    float top = std::max(a.y, b.y);
    float right = std::min(a.x + a.w, b.x + b.w);
    float bottom = std::min(a.y + a.h, b.y + b.h);
    return {left, top, std::max(0.0f, right - left), std::max(0.0f, bottom - top)};
}

}  // namespace

void DrawList::Clear() {
    commands.clear();
    clipStack.clear();
}

void DrawList::AddQuad(const Quad& quad, const Sprite* sprite, Color color, Rect uv) {
    // A fully transparent quad leaves no command, so it does not show up in Size or Keys either.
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
    // Only the address is kept, as with a quad's sprite, so the layout must outlive the playback
    // of this list.
    c.text = &layout;
    c.color = color;
}

void DrawList::PushClip(Rect screen) {
    // Each entry is already cut by the ones below it, so the top alone is the region in force and
    // a pop needs no recalculation.
    clipStack.push_back(clipStack.empty() ? screen : Intersect(clipStack.back(), screen));
    EmitClip();
}

void DrawList::PopClip() {
    assert(!clipStack.empty() && "PopClip without a PushClip");
    clipStack.pop_back();
    EmitClip();
}

// Drops several levels with a single Clip command, and adds none when the stack is already at or
// below depth.
void DrawList::PopClipsTo(size_t depth) {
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

DrawList::Key DrawList::KeyOf(const Command& command) {
    Key key;
    std::memset(&key, 0, sizeof key);  // no stray bytes for the comparison
    for (int i = 0; i < 4; ++i) {
        key.quad[2 * i] = command.quad.corner[i].x;
        key.quad[2 * i + 1] = command.quad.corner[i].y;
    }
    // Fields that the command's kind does not use are copied too. They hold their defaults, so
    // they do not make like commands differ.
    const Color& c = command.color;
    const Rect& uv = command.uv;
    const Rect& r = command.clip;
    const float color[4] = {c.r, c.g, c.b, c.a};
    const float part[4] = {uv.x, uv.y, uv.w, uv.h};
    const float region[4] = {r.x, r.y, r.w, r.h};
    std::copy_n(color, 4, key.color);
    std::copy_n(part, 4, key.uv);
    std::copy_n(region, 4, key.clip);
    key.sprite = command.sprite ? command.sprite->Id() : 0;
    key.text = command.text ? command.text->id : 0;
    key.kind = static_cast<uint32_t>(command.kind);
    key.clipped = command.clipped ? 1 : 0;
    return key;
}

// Compares bytes, not numbers: 0.0 and -0.0 count as different.
bool DrawList::Key::operator==(const Key& other) const {
    return std::memcmp(this, &other, sizeof(Key)) == 0;
}

void DrawList::Keys(std::vector<Key>& keys) const {
    keys.clear();
    keys.reserve(commands.size());
    for (const Command& command : commands) keys.push_back(KeyOf(command));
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

// Walks from the top-left corner along the top and left edges; corner 2 is not read, which is why
// the quad must be a parallelogram. For a quad at (10, 20) sized 100 by 40, the fraction {0.5, 0,
// 0.5, 1} gives the right half, from (60, 20) to (110, 60).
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
