// Signed distance functions for the sprite generator: every shape answers
// "how far is this point from my edge" (negative inside), in the sprite's own
// pixel units. Edges then come out smooth at any size, outlines are |d| - w/2
// of a filled shape, and a soft shadow is simply a wide ramp over d.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace sprites {

constexpr float kPi = 3.14159265358979f;

struct Vec2 {
    float x = 0, y = 0;
};
inline Vec2 operator+(Vec2 a, Vec2 b) {
    return {a.x + b.x, a.y + b.y};
}
inline Vec2 operator-(Vec2 a, Vec2 b) {
    return {a.x - b.x, a.y - b.y};
}
inline Vec2 operator*(Vec2 a, float s) {
    return {a.x * s, a.y * s};
}
inline float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
inline float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
inline float Length(Vec2 a) {
    return std::sqrt(Dot(a, a));
}
// Angle in radians, clockwise on screen (y points down).
inline Vec2 Rotated(Vec2 p, float angle) {
    float c = std::cos(angle), s = std::sin(angle);
    return {p.x * c - p.y * s, p.x * s + p.y * c};
}
inline Vec2 Polar(float radius, float angle) {
    return {radius * std::sin(angle), -radius * std::cos(angle)};
}

using Sdf = std::function<float(Vec2)>;

inline Sdf Circle(Vec2 c, float r) {
    return [=](Vec2 p) { return Length(p - c) - r; };
}

// Axis-aligned rectangle of half size h with corner radius r.
inline Sdf Box(Vec2 c, Vec2 h, float r = 0) {
    return [=](Vec2 p) {
        float qx = std::abs(p.x - c.x) - (h.x - r);
        float qy = std::abs(p.y - c.y) - (h.y - r);
        return std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f) - r;
    };
}

// Rectangle from its corners, for layouts written in edges.
inline Sdf Rect(float x0, float y0, float x1, float y1, float r = 0) {
    return Box({(x0 + x1) / 2, (y0 + y1) / 2}, {(x1 - x0) / 2, (y1 - y0) / 2}, r);
}

inline float SegmentDistance(Vec2 p, Vec2 a, Vec2 b) {
    Vec2 pa = p - a, ba = b - a;
    float len2 = Dot(ba, ba);
    float t = len2 > 0 ? std::clamp(Dot(pa, ba) / len2, 0.0f, 1.0f) : 0.0f;
    return Length(pa - ba * t);
}

// A stroke with round caps.
inline Sdf Segment(Vec2 a, Vec2 b, float width) {
    return [=](Vec2 p) { return SegmentDistance(p, a, b) - width / 2; };
}

// An open path with round caps and joins.
inline Sdf Polyline(std::vector<Vec2> points, float width) {
    return [points = std::move(points), width](Vec2 p) {
        float d = 1e9f;
        for (size_t i = 0; i + 1 < points.size(); ++i)
            d = std::min(d, SegmentDistance(p, points[i], points[i + 1]));
        return d - width / 2;
    };
}

// Exact distance to a closed polygon (any winding, may be concave).
inline Sdf Polygon(std::vector<Vec2> v) {
    return [v = std::move(v)](Vec2 p) {
        float d = Dot(p - v[0], p - v[0]);
        float s = 1;
        for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
            Vec2 e = v[j] - v[i], w = p - v[i];
            Vec2 b = w - e * std::clamp(Dot(w, e) / Dot(e, e), 0.0f, 1.0f);
            d = std::min(d, Dot(b, b));
            bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

// A regular star with n points, the first pointing up.
inline Sdf Star(Vec2 c, float outer, float inner, int n, float rotation = 0) {
    std::vector<Vec2> v;
    for (int i = 0; i < 2 * n; ++i) {
        float angle = rotation + kPi * static_cast<float>(i) / static_cast<float>(n);
        v.push_back(c + Polar(i % 2 ? inner : outer, angle));
    }
    return Polygon(std::move(v));
}

// A circular arc stroke from angle a0 to a1 (clockwise, 0 = up), round caps.
inline Sdf Arc(Vec2 c, float r, float a0, float a1, float width) {
    return [=](Vec2 p) {
        Vec2 q = p - c;
        float angle = std::atan2(q.x, -q.y);
        float span = a1 - a0;
        float rel = std::fmod(angle - a0 + 4 * kPi, 2 * kPi);
        if (rel <= span) return std::abs(Length(q) - r) - width / 2;
        float d0 = Length(p - (c + Polar(r, a0)));
        float d1 = Length(p - (c + Polar(r, a1)));
        return std::min(d0, d1) - width / 2;
    };
}

// A sine band y = amplitude * sin(2 pi x / period), of the given thickness.
inline Sdf Wave(Vec2 c, float amplitude, float period, float thickness, float phase = 0) {
    return [=](Vec2 p) {
        float k = 2 * kPi / period;
        float x = p.x - c.x;
        float f = amplitude * std::sin(k * x + phase);
        float slope = amplitude * k * std::cos(k * x + phase);
        return std::abs(p.y - c.y - f) / std::sqrt(1 + slope * slope) - thickness / 2;
    };
}

inline Sdf Union(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}
inline Sdf Union(std::vector<Sdf> parts) {
    return [parts = std::move(parts)](Vec2 p) {
        float d = 1e9f;
        for (const Sdf& s : parts) d = std::min(d, s(p));
        return d;
    };
}
inline Sdf Intersect(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
inline Sdf Subtract(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::max(a(p), -b(p)); };
}
// Grows (r > 0) or shrinks a shape; growing rounds its corners.
inline Sdf Offset(Sdf a, float r) {
    return [=](Vec2 p) { return a(p) - r; };
}
// The outline of a filled shape, centred on its edge.
inline Sdf Stroke(Sdf a, float width) {
    return [=](Vec2 p) { return std::abs(a(p)) - width / 2; };
}
// Places a shape drawn around the origin at c, scaled and turned.
inline Sdf Place(Sdf a, Vec2 c, float scale, float angle = 0) {
    return [=](Vec2 p) { return a(Rotated(p - c, -angle) * (1 / scale)) * scale; };
}
inline Sdf MirrorY(Sdf a, float y) {
    return [=](Vec2 p) { return a({p.x, 2 * y - p.y}); };
}
inline Sdf MirrorX(Sdf a, float x) {
    return [=](Vec2 p) { return a({2 * x - p.x, p.y}); };
}
// The shape repeated on a lattice of cells of the given size; odd rows shift
// by half a cell when staggered. The shape must fit in one cell. Only cells
// whose centre passes `keep` are drawn, so a pattern never shows a cut motif.
inline Sdf Repeat(Sdf a, Vec2 origin, Vec2 cell, bool staggered, std::function<bool(Vec2)> keep = nullptr) {
    return [=](Vec2 p) {
        Vec2 q = p - origin;
        float row = std::floor(q.y / cell.y + 0.5f);
        float shift = staggered && static_cast<long>(row) % 2 != 0 ? cell.x / 2 : 0;
        float col = std::floor((q.x - shift) / cell.x + 0.5f);
        Vec2 centre{col * cell.x + shift, row * cell.y};
        if (keep && !keep(origin + centre)) return std::min(cell.x, cell.y) / 2;
        return a(q - centre);
    };
}

}  // namespace sprites
