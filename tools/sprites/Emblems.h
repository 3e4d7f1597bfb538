// The pack emblems, one silhouette each so that colour is never the only
// cue: 0 sun, 1 diamond, 2 waves, 3 moon with a spark, 4 leaf; and the
// star (rate-us card), pen (custom card) and linked nodes (shared cards). Each is drawn around the origin
// within a radius of about 1; Place() sizes it.
#pragma once

#include "tools/sprites/Sdf.h"

namespace sprites {

inline Sdf SunEmblem() {
    std::vector<Sdf> parts{Circle({0, 0}, 0.5f)};
    for (int i = 0; i < 8; ++i) {
        float angle = kPi * static_cast<float>(i) / 4;
        parts.push_back(Segment(Polar(0.7f, angle), Polar(0.9f, angle), 0.15f));
    }
    return Union(std::move(parts));
}

inline Sdf DiamondEmblem() {
    return Offset(Polygon({{0, -0.92f}, {0.66f, 0}, {0, 0.92f}, {-0.66f, 0}}), 0.06f);
}

inline Sdf WaveEmblem() {
    // Thin bands clipped short, then grown: the grown ends come out round.
    const float round = 0.09f;
    std::vector<Sdf> bands;
    for (int i = -1; i <= 1; ++i) {
        bands.push_back(Wave({0, 0.5f * static_cast<float>(i)}, 0.13f, 0.95f, 0.2f - 2 * round, 0.6f));
    }
    Sdf clip = Box({0, 0}, {0.86f - round, 1}, 0);
    return Offset(Intersect(Union(std::move(bands)), clip), round);
}

inline Sdf MoonEmblem() {
    Sdf crescent = Subtract(Circle({-0.08f, 0.06f}, 0.82f), Circle({0.32f, -0.26f}, 0.66f));
    Sdf spark = Offset(Star({0.5f, -0.36f}, 0.34f, 0.09f, 4), 0.02f);
    return Union(crescent, spark);
}

inline Sdf LeafEmblem() {
    // Two overlapping discs make the leaf's blade; a vein is cut along it.
    Sdf blade = Intersect(Circle({-0.5f, 0}, 1.05f), Circle({0.5f, 0}, 1.05f));
    blade = Place(blade, {0.06f, -0.06f}, 0.84f, kPi / 4);
    Sdf stem = Segment({-0.32f, 0.32f}, {-0.68f, 0.68f}, 0.13f);
    Sdf vein = Segment({-0.3f, 0.3f}, {0.4f, -0.4f}, 0.08f);
    return Subtract(Union(blade, stem), vein);
}

inline Sdf StarEmblem() {
    return Offset(Star({0, 0.06f}, 0.9f, 0.38f, 5), 0.05f);
}

// A fountain pen lying from the lower left to the upper right, nib down:
// a slim barrel, a ring, and a pointed nib with its slit and breather hole.
inline Sdf PenEmblem() {
    Sdf barrel = Box({0, -0.3f}, {0.17f, 0.56f}, 0.16f);
    Sdf ring = Box({0, 0.3f}, {0.2f, 0.05f}, 0.03f);
    Sdf grip = Polygon({{-0.15f, 0.33f}, {0.15f, 0.33f}, {0.11f, 0.53f}, {-0.11f, 0.53f}});
    Sdf nib = Offset(Polygon({{-0.17f, 0.52f}, {0.17f, 0.52f}, {0.02f, 0.98f}, {-0.02f, 0.98f}}), 0.015f);
    Sdf cuts = Union(Segment({0, 0.7f}, {0, 0.95f}, 0.035f), Circle({0, 0.66f}, 0.045f));
    Sdf pen = Union({barrel, ring, grip, Subtract(nib, cuts)});
    return Place(pen, {0, 0}, 1, kPi / 4);
}

// Three linked nodes, one handing on to two: cards passed from one group
// to another.
inline Sdf ShareEmblem() {
    const Vec2 from{-0.5f, 0}, up{0.5f, -0.55f}, down{0.5f, 0.55f};
    Sdf nodes = Union({Circle(from, 0.27f), Circle(up, 0.27f), Circle(down, 0.27f)});
    Sdf links = Union(Segment(from, up, 0.12f), Segment(from, down, 0.12f));
    return Union(nodes, links);
}

inline Sdf PackEmblem(int pack) {
    switch (pack) {
        case 0:
            return SunEmblem();
        case 1:
            return DiamondEmblem();
        case 2:
            return WaveEmblem();
        case 3:
            return MoonEmblem();
        case 4:
            return LeafEmblem();
        case -1:
            return StarEmblem();
        default:
            return PenEmblem();
    }
}

}  // namespace sprites
