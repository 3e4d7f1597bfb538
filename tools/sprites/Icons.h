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

// A thumb-up hand outline: cuff on the left, palm, thumb rising.
inline Sdf ThumbUp() {
    Sdf cuff = Rect(20, 58, 38, 106, 4);
    Sdf palm = Polygon({{48, 58},
                        {66, 22},
                        {74, 20},
                        {80, 28},
                        {76, 50},
                        {102, 50},
                        {108, 58},
                        {100, 100},
                        {92, 106},
                        {48, 106}});
    return Union(Outline(cuff), Outline(Offset(palm, 0)));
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
    // A tumbler, a little wider at the top, filled to the wave line.
    {
        Sdf glass = Polygon({{30, 22}, {98, 22}, {90, 106}, {38, 106}});
        Sdf liquid = Intersect(Offset(glass, -kStroke),
                               [](Vec2 p) { return 60 + 4 * std::sin((p.x - 30) * 0.14f) - p.y; });
        icons["Drink"] = Union(Outline(glass), liquid);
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
        Sdf sheet = Subtract(Outline(Rect(22, 30, 94, 106, 8)), Rect(58, 14, 114, 62));
        Sdf pencil =
            Place(Outline(Polygon({{-9, -40}, {9, -40}, {9, 26}, {0, 42}, {-9, 26}})), {84, 48}, 1, kPi / 4);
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
    {
        Sdf rim = Outline(Circle(kMid, 44));
        Sdf meridian = Outline(Box(kMid, {18, 44}, 18));
        Sdf equator = Line({{22, 64}, {106, 64}});
        icons["Language"] = Union({rim, Intersect(meridian, Circle(kMid, 44)), equator});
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
    // A fingertip touching, with the ripple of the tap above it.
    {
        Sdf finger = Union(Rect(54, 46, 78, 112, 12), Rect(54, 76, 104, 112, 12));
        Sdf ripple = Arc({66, 50}, 26, -kPi * 0.42f, kPi * 0.42f, 8);
        icons["Tap"] = Union(Outline(Intersect(finger, Rect(0, 0, 128, 110))), ripple);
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

inline Canvas Icon(const Sdf& shape) {
    Canvas c(128, 128);
    c.Fill(shape, palette::kWhite);
    return c;
}

}  // namespace sprites
