// Rectangle layout and the object-to-screen mapping.
//
// Every object has a local frame in layout units whose origin is its pivot,
// x to the right and y downwards. Its rectangle spans -pivot * size to
// (1 - pivot) * size in that frame. The local frame sits in the parent's frame
// by translation (the pivot's place in the parent's rectangle), then the
// rotations (z first, then x, then y) and the scale. A parentless object sits
// in the canvas frame: origin at the window's top-left corner, one unit =
// CanvasScale() pixels, rectangle = the whole window. The chain is composed in
// three dimensions and projected orthographically by dropping z, so turning
// an object about x or y foreshortens it (and its children) by the cosine.
#include "engine/core/Transform.h"

#include <cmath>
#include <numbers>

#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"

namespace engine {
namespace {

struct Affine {
    float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    float t[3] = {0, 0, 0};

    Vec2 Apply2(float x, float y) const {
        return {m[0][0] * x + m[0][1] * y + t[0], m[1][0] * x + m[1][1] * y + t[1]};
    }
};

Affine Compose(const Affine& a, const Affine& b) {
    Affine r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
        }
        r.t[i] = a.m[i][0] * b.t[0] + a.m[i][1] * b.t[1] + a.m[i][2] * b.t[2] + a.t[i];
    }
    return r;
}

float Radians(float degrees) {
    return degrees * std::numbers::pi_v<float> / 180.0f;
}

// Rotation about z, clockwise on a y-down screen, then x, then y.
Affine Rotation(Vec3 euler) {
    const float cz = std::cos(Radians(euler.z)), sz = std::sin(Radians(euler.z));
    const float cx = std::cos(Radians(euler.x)), sx = std::sin(Radians(euler.x));
    const float cy = std::cos(Radians(euler.y)), sy = std::sin(Radians(euler.y));
    Affine rz, rx, ry;
    rz.m[0][0] = cz, rz.m[0][1] = -sz, rz.m[1][0] = sz, rz.m[1][1] = cz;
    rx.m[1][1] = cx, rx.m[1][2] = -sx, rx.m[2][1] = sx, rx.m[2][2] = cx;
    ry.m[0][0] = cy, ry.m[0][2] = sy, ry.m[2][0] = -sy, ry.m[2][2] = cy;
    return Compose(ry, Compose(rx, rz));
}

// The parent's rectangle in the parent's local frame: top-left and size.
struct ParentRect {
    Vec2 topLeft;
    Vec2 size;
};

ParentRect RectOfParent(const Transform& t) {
    const Object* parent = t.Owner().Parent();
    if (!parent) {
        const Object& owner = t.Owner();
        Vec2 size{Screen::ReferenceWidth, Screen::ReferenceHeight};
        if (const SceneManager* world = owner.World()) size = world->GetScreen().CanvasSize();
        return {{0, 0}, size};
    }
    const Transform& p = parent->GetTransform();
    const Vec2 size = p.RectSize();
    return {{-p.pivot.x * size.x, -p.pivot.y * size.y}, size};
}

// Where the pivot sits in the parent's frame.
Vec2 AnchorReference(const Transform& t, const ParentRect& rect) {
    const float fx = t.anchorMin.x + (t.anchorMax.x - t.anchorMin.x) * t.pivot.x;
    const float fy = t.anchorMin.y + (t.anchorMax.y - t.anchorMin.y) * t.pivot.y;
    return {rect.topLeft.x + fx * rect.size.x, rect.topLeft.y + fy * rect.size.y};
}

Affine LocalMatrix(const Transform& t) {
    const Vec2 ref = AnchorReference(t, RectOfParent(t));
    Affine m = Rotation(t.localEuler);
    const float s[3] = {t.localScale.x, t.localScale.y, t.localScale.z};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m.m[i][j] *= s[j];
    }
    m.t[0] = ref.x + t.anchoredPosition.x;
    m.t[1] = ref.y + t.anchoredPosition.y;
    return m;
}

// The frame the object's local matrix is expressed in, mapped to screen.
Affine ParentFrame(const Transform& t);

Affine WorldMatrix(const Transform& t) {
    return Compose(ParentFrame(t), LocalMatrix(t));
}

Affine ParentFrame(const Transform& t) {
    if (const Object* parent = t.Owner().Parent()) return WorldMatrix(parent->GetTransform());
    Affine canvas;
    const float scale = t.CanvasScale();
    for (int i = 0; i < 3; ++i) canvas.m[i][i] = scale;
    return canvas;
}

float Cross(Vec2 a, Vec2 b, Vec2 p) {
    return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

Vec3 Transform::LocalEulerNormalized() const {
    auto wrap = [](float degrees) {
        float a = std::fmod(degrees, 360.0f);
        if (a < 0) a += 360.0f;
        return a >= 360.0f ? 0.0f : a;
    };
    return {wrap(localEuler.x), wrap(localEuler.y), wrap(localEuler.z)};
}

float Transform::CanvasScale() const {
    const SceneManager* world = owner.World();
    return world ? world->GetScreen().CanvasScale() : 1.0f;
}

Vec2 Transform::RectSize() const {
    const Vec2 parentSize = RectOfParent(*this).size;
    return {(anchorMax.x - anchorMin.x) * parentSize.x + sizeDelta.x,
            (anchorMax.y - anchorMin.y) * parentSize.y + sizeDelta.y};
}

void Transform::SetRectSize(Vec2 size) {
    const Vec2 parentSize = RectOfParent(*this).size;
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * parentSize.x,
                 size.y - (anchorMax.y - anchorMin.y) * parentSize.y};
}

Vec3 Transform::WorldPosition() const {
    const Affine w = WorldMatrix(*this);
    return {w.t[0], w.t[1], 0};
}

void Transform::SetWorldPosition(Vec3 position) {
    const Affine p = ParentFrame(*this);
    const float det = p.m[0][0] * p.m[1][1] - p.m[0][1] * p.m[1][0];
    // A parent seen edge-on maps its plane onto a line: no place in it lands
    // on an arbitrary point, so the object stays where it is.
    if (std::abs(det) < 1e-12f) return;
    const float dx = position.x - p.t[0];
    const float dy = position.y - p.t[1];
    const float lx = (p.m[1][1] * dx - p.m[0][1] * dy) / det;
    const float ly = (-p.m[1][0] * dx + p.m[0][0] * dy) / det;
    const Vec2 ref = AnchorReference(*this, RectOfParent(*this));
    anchoredPosition = {lx - ref.x, ly - ref.y};
}

float Transform::WorldRotationZ() const {
    float sum = 0;
    for (const Object* o = &owner; o; o = o->Parent()) sum += o->GetTransform().localEuler.z;
    return sum;
}

Vec3 Transform::WorldScale() const {
    Vec3 product{1, 1, 1};
    for (const Object* o = &owner; o; o = o->Parent()) {
        const Vec3 s = o->GetTransform().localScale;
        product = {product.x * s.x, product.y * s.y, product.z * s.z};
    }
    return product;
}

Transform::Quad Transform::WorldQuad() const {
    const Affine w = WorldMatrix(*this);
    const Vec2 size = RectSize();
    const float left = -pivot.x * size.x, right = left + size.x;
    const float top = -pivot.y * size.y, bottom = top + size.y;
    return Quad{{w.Apply2(left, top), w.Apply2(right, top), w.Apply2(right, bottom), w.Apply2(left, bottom)}};
}

bool Transform::ContainsScreenPoint(Vec2 point) const {
    const Quad q = WorldQuad();
    // Twice the signed area: zero for a rectangle without area on screen.
    float area = 0;
    for (int i = 0; i < 4; ++i) {
        const Vec2 a = q.corner[i], b = q.corner[(i + 1) % 4];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area) < 1e-6f) return false;
    // Inside a convex quad: on the same side of all four edges. The side
    // depends on the winding, which a negative scale reverses.
    bool anyPositive = false, anyNegative = false;
    for (int i = 0; i < 4; ++i) {
        const float c = Cross(q.corner[i], q.corner[(i + 1) % 4], point);
        anyPositive = anyPositive || c > 0;
        anyNegative = anyNegative || c < 0;
    }
    return !(anyPositive && anyNegative);
}

Vec2 Transform::WorldCenter() const {
    const Quad q = WorldQuad();
    return {(q.corner[0].x + q.corner[2].x) / 2, (q.corner[0].y + q.corner[2].y) / 2};
}

}  // namespace engine
