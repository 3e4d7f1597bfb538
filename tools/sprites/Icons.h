// The interface icons: white line drawings on transparent, 128 x 128, one
// stroke weight (10 pixels, about 4 at the 48-pixel size they are shown at),
// round caps and joins, all within the same 96-pixel square in the middle.
#pragma once

#include <map>
#include <string>

#include "tools/sprites/Canvas.h"
#include "tools/sprites/Emblems.h"
#include "tools/sprites/Palette.h"

namespace sprites {

namespace icon {
constexpr float kStroke = 10;
constexpr float kSize = 128;
const Vec2 kMid{64, 64};

inline Sdf Line(std::vector<Vec2> points) {
    return Polyline(std::move(points), kStroke);
}
inline Sdf Outline(Sdf filled) {
    return Stroke(filled, kStroke);
}

// A thumb-up hand: the cuff on the left, the closed fingers as a rounded
// block, the thumb a capsule rising from it. Lines parting the fingers were
// tried and cluttered it at 32 pixels.
inline Sdf ThumbUp() {
    Sdf cuff = Rect(18, 58, 38, 106, 6);
    Sdf fingers = Rect(50, 54, 106, 106, 12);
    Sdf thumb = Segment({62, 62}, {73, 29}, 22);
    return Union(Outline(cuff), Outline(Union(fingers, thumb)));
}

inline Sdf Arrow(bool left) {
    Sdf s = Union(Line({{26, 64}, {102, 64}}), Line({{58, 32}, {26, 64}, {58, 96}}));
    return left ? s : MirrorX(s, 64);
}
}  // namespace icon

inline std::map<std::string, Sdf> IconShapes() {
    using namespace icon;
    std::map<std::string, Sdf> icons;
    icons["Back"] = Arrow(true);
    icons["Close"] = Union(Line({{32, 32}, {96, 96}}), Line({{96, 32}, {32, 96}}));
    icons["Like"] = ThumbUp();
    icons["Dislike"] = MirrorY(ThumbUp(), 64);
    // A tumbler with a straw, a little wider at the top, filled to a wavy line.
    {
        Sdf glass = Polygon({{28, 38}, {92, 38}, {84, 110}, {36, 110}});
        Sdf liquid = Intersect(Offset(glass, -kStroke),
                               [](Vec2 p) { return 70 + 3 * std::sin((p.x - 28) * 0.16f) - p.y; });
        Sdf straw = Subtract(Line({{68, 94}, {80, 26}, {100, 18}}), Offset(glass, -kStroke / 2));
        icons["Drink"] = Union({Outline(glass), liquid, straw});
    }
    icons["Tick"] = Line({{28, 66}, {52, 90}, {100, 40}});
    icons["Plus"] = Union(Line({{64, 26}, {64, 102}}), Line({{26, 64}, {102, 64}}));
    {
        Sdf lid = Line({{22, 34}, {106, 34}});
        Sdf handle = Line({{50, 34}, {52, 20}, {76, 20}, {78, 34}});
        Sdf body = Outline(Polygon({{32, 34}, {96, 34}, {90, 108}, {38, 108}}));
        Sdf ribs = Union(Line({{56, 52}, {56, 90}}), Line({{72, 52}, {72, 90}}));
        icons["Trash"] = Union({lid, handle, body, ribs});
    }
    // A pencil over a sheet: the sheet's corner is left open where it writes.
    {
        Sdf sheet = Subtract(Outline(Rect(22, 32, 92, 104, 8)), Rect(56, 16, 112, 62));
        Sdf pencil =
            Place(Outline(Polygon({{-9, -34}, {9, -34}, {9, 22}, {0, 38}, {-9, 22}})), {80, 50}, 1, kPi / 4);
        icons["Edit"] = Union(sheet, pencil);
    }
    icons["Star"] = Outline(Offset(Star({64, 68}, 46, 20, 5), -2));
    icons["Pen"] =
        Place(Outline(Polygon({{-11, -50}, {11, -50}, {11, 28}, {0, 50}, {-11, 28}})), kMid, 1, kPi / 4);
    {
        Sdf page = Outline(Rect(28, 20, 100, 108, 10));
        Sdf lines =
            Union({Line({{48, 46}, {82, 46}}), Line({{48, 64}, {82, 64}}), Line({{48, 82}, {70, 82}})});
        icons["Rules"] = Union(page, lines);
    }
    // A globe: rim, a meridian lens from pole to pole, the equator (parallels
    // as well turned it into a grey blot at 32 pixels).
    {
        const float r = 44, half = 19;
        const float d = (r * r - half * half) / (2 * half), big = d + half;
        Sdf lens = Intersect(Circle(kMid - Vec2{d, 0}, big), Circle(kMid + Vec2{d, 0}, big));
        Sdf equator = Line({{kMid.x - r, 64}, {kMid.x + r, 64}});
        icons["Language"] = Union({Outline(Circle(kMid, r)), Outline(lens), equator});
    }
    {
        Sdf ring = Outline(Circle({54, 74}, 26));
        Sdf shaft = Line({{73, 55}, {102, 26}});
        Sdf head = Line({{76, 26}, {102, 26}, {102, 52}});
        icons["Male"] = Union({ring, shaft, head});
    }
    {
        Sdf ring = Outline(Circle({64, 50}, 28));
        icons["Female"] = Union({ring, Line({{64, 78}, {64, 110}}), Line({{48, 96}, {80, 96}})});
    }
    {
        Sdf ring = Outline(Circle({64, 54}, 28));
        icons["Neutral"] = Union(ring, Line({{64, 82}, {64, 110}}));
    }
    icons["Play"] = Outline(Offset(Polygon({{42, 30}, {98, 64}, {42, 98}}), 2));
    {
        Sdf triangle = Outline(Offset(Polygon({{64, 22}, {108, 102}, {20, 102}}), 2));
        Sdf bar = Line({{64, 52}, {64, 74}});
        Sdf dot = Circle({64, 90}, kStroke * 0.65f);
        icons["Warning"] = Union({triangle, bar, dot});
    }
    {
        Sdf envelope = Outline(Rect(18, 32, 110, 96, 8));
        Sdf flap = Line({{24, 40}, {64, 70}, {104, 40}});
        icons["Contact"] = Union(envelope, flap);
    }
    // A speech bubble carrying a star: rate us.
    {
        Sdf bubble = Union(Rect(18, 20, 110, 90, 14), Polygon({{36, 84}, {60, 84}, {36, 108}}));
        Sdf star = Offset(Star({64, 56}, 24, 10, 5), 1.5f);
        icons["Rate"] = Union(Outline(bubble), star);
    }
    // A hand pointing up with its index finger, the ripple of the tap above.
    {
        Sdf finger = Rect(46, 50, 66, 100, 10);
        Sdf fist = Rect(46, 76, 100, 110, 13);
        Sdf knuckles = Union(Line({{76, 76}, {76, 86}}), Line({{89, 77}, {89, 86}}));
        Sdf ripple = Union(Arc({56, 50}, 17, -kPi * 0.4f, kPi * 0.4f, 8),
                           Arc({56, 50}, 29, -kPi * 0.32f, kPi * 0.32f, 8));
        icons["Tap"] = Union({Outline(Union(finger, fist)), knuckles, Subtract(ripple, Offset(finger, 6))});
    }
    // Three linked nodes: share.
    {
        Sdf nodes = Union(
            {Outline(Circle({36, 64}, 14)), Outline(Circle({92, 32}, 14)), Outline(Circle({92, 96}, 14))});
        Sdf links = Union(Line({{48, 57}, {80, 39}}), Line({{48, 71}, {80, 89}}));
        icons["Share"] = Union(nodes, links);
    }
    // A pennant on its pole: report a card.
    {
        Sdf pole = Line({{38, 22}, {38, 108}});
        Sdf pennant = Outline(Polygon({{38, 26}, {98, 26}, {82, 48}, {98, 70}, {38, 70}}));
        icons["Flag"] = Union(pole, pennant);
    }
    icons["Next"] = Line({{50, 28}, {86, 64}, {50, 100}});
    icons["Previous"] = Line({{78, 28}, {42, 64}, {78, 100}});
    {
        Sdf roof = Line({{18, 62}, {64, 22}, {110, 62}});
        Sdf walls = Line({{32, 58}, {32, 106}, {96, 106}, {96, 58}});
        Sdf door = Line({{56, 106}, {56, 80}, {72, 80}, {72, 106}});
        icons["Home"] = Union({roof, walls, door});
    }
    return icons;
}

// The box a shape covers, found by sampling it on the pixel grid.
struct Bounds {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
};
inline Bounds InkBounds(const Sdf& shape, int width, int height) {
    Bounds b;
    for (int y = 0; y < height * 2; ++y) {
        for (int x = 0; x < width * 2; ++x) {
            Vec2 p{(static_cast<float>(x) + 0.5f) / 2, (static_cast<float>(y) + 0.5f) / 2};
            if (shape(p) > 0) continue;
            b.x0 = std::min(b.x0, p.x);
            b.y0 = std::min(b.y0, p.y);
            b.x1 = std::max(b.x1, p.x);
            b.y1 = std::max(b.y1, p.y);
        }
    }
    return b;
}

// Icons are drawn by eye; this moves each so its ink sits in the middle,
// which keeps the padding even across the set.
inline Canvas Icon(const Sdf& shape) {
    Bounds b = InkBounds(shape, 128, 128);
    Vec2 shift{64 - (b.x0 + b.x1) / 2, 64 - (b.y0 + b.y1) / 2};
    Canvas c(128, 128);
    c.Fill([&](Vec2 p) { return shape(p - shift); }, palette::kWhite);
    return c;
}

}  // namespace sprites
