// Draws the game's flat artwork (card backs, pack icons, flags, widget
// shapes) into assets/sprites/ as PNG files. Every shape is a signed
// distance function, sampled 4 x 4 times per pixel for smooth edges, so the
// pictures are reproducible and small.
//
//   build/bin/make_sprites [assets/sprites]
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/Bitmap.h"

namespace {

struct Rgba {
    float r, g, b, a;
};

// Distance from p to the shape; negative inside.
using Shape = std::function<float(float x, float y)>;

Shape RoundedRect(float cx, float cy, float halfW, float halfH, float radius) {
    return [=](float x, float y) {
        float qx = std::abs(x - cx) - (halfW - radius);
        float qy = std::abs(y - cy) - (halfH - radius);
        float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
        return outside + std::min(std::max(qx, qy), 0.0f) - radius;
    };
}

Shape Circle(float cx, float cy, float radius) {
    return [=](float x, float y) { return std::hypot(x - cx, y - cy) - radius; };
}

Shape Ring(float cx, float cy, float radius, float thickness) {
    return [=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - radius) - thickness / 2; };
}

// A regular star with n points.
Shape Star(float cx, float cy, float outer, float inner, int points) {
    return [=](float x, float y) {
        const float pi = 3.14159265f;
        float angle = std::atan2(x - cx, -(y - cy));
        float sector = 2 * pi / static_cast<float>(points);
        float a = std::fmod(std::fmod(angle, sector) + sector, sector) - sector / 2;
        float r = std::hypot(x - cx, y - cy);
        // Edge of the star: a straight line between an outer and an inner tip.
        float px = r * std::cos(a);
        float py = r * std::abs(std::sin(a));
        float ax = outer, ay = 0;
        float bx = inner * std::cos(sector / 2), by = inner * std::sin(sector / 2);
        float ex = bx - ax, ey = by - ay;
        float cross = (px - ax) * ey - (py - ay) * ex;
        return cross / std::hypot(ex, ey);
    };
}

Shape Diamond(float cx, float cy, float halfW, float halfH) {
    return [=](float x, float y) {
        return (std::abs(x - cx) / halfW + std::abs(y - cy) / halfH - 1) * std::min(halfW, halfH) * 0.7f;
    };
}

Shape Band(float x0, float y0, float x1, float y1) {
    return [=](float x, float y) { return std::max({x0 - x, x - x1, y0 - y, y - y1}); };
}

Shape Intersect(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), b(x, y)); };
}

Shape Subtract(Shape a, Shape b) {
    return [=](float x, float y) { return std::max(a(x, y), -b(x, y)); };
}

class Canvas {
public:
    Canvas(int w, int h) : image(w, h, 4) {}

    void Fill(const Shape& shape, Rgba c) {
        constexpr int kSamples = 4;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                int inside = 0;
                for (int sy = 0; sy < kSamples; ++sy) {
                    for (int sx = 0; sx < kSamples; ++sx) {
                        float px = static_cast<float>(x) + (static_cast<float>(sx) + 0.5f) / kSamples;
                        float py = static_cast<float>(y) + (static_cast<float>(sy) + 0.5f) / kSamples;
                        if (shape(px, py) <= 0) ++inside;
                    }
                }
                if (inside > 0) Blend(x, y, c, c.a * static_cast<float>(inside) / (kSamples * kSamples));
            }
        }
    }

    bool Save(const std::filesystem::path& file) const {
        auto saved = engine::SavePng(image, file);
        if (!saved) std::fprintf(stderr, "make_sprites: %s\n", saved.ErrorText().c_str());
        return saved.Ok();
    }

    int W() const { return image.width; }
    int H() const { return image.height; }

private:
    void Blend(int x, int y, Rgba c, float alpha) {
        uint8_t* p = image.At(x, y);
        float da = p[3] / 255.0f;
        float outA = alpha + da * (1 - alpha);
        auto mix = [&](uint8_t dst, float src) {
            if (outA <= 0) return uint8_t{0};
            float v = (src * alpha + dst / 255.0f * da * (1 - alpha)) / outA;
            return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
        };
        p[0] = mix(p[0], c.r);
        p[1] = mix(p[1], c.g);
        p[2] = mix(p[2], c.b);
        p[3] = static_cast<uint8_t>(std::lround(outA * 255));
    }

    engine::Bitmap image;
};

Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

const Rgba kWhite{1, 1, 1, 1};
const Rgba kInk{0.12f, 0.12f, 0.16f, 1};

// A card back: a rounded card in the pack's colour, a lighter frame and a
// lattice of small diamonds; the soft variant uses pastel tones.
Canvas CardBack(Rgba colour, bool soft) {
    const int w = 300, h = 420;
    Canvas c(w, h);
    Rgba base = soft ? Mix(colour, kWhite, 0.55f) : Mix(colour, kInk, 0.35f);
    Rgba light = soft ? Mix(colour, kWhite, 0.8f) : colour;
    c.Fill(RoundedRect(w / 2.0f, h / 2.0f, w / 2.0f - 2, h / 2.0f - 2, 28), base);
    auto frame = Subtract(RoundedRect(w / 2.0f, h / 2.0f, w / 2.0f - 18, h / 2.0f - 18, 18),
                          RoundedRect(w / 2.0f, h / 2.0f, w / 2.0f - 26, h / 2.0f - 26, 12));
    c.Fill(frame, light);
    auto inner = RoundedRect(w / 2.0f, h / 2.0f, w / 2.0f - 34, h / 2.0f - 34, 8);
    for (int row = 0; row < 9; ++row) {
        for (int col = 0; col < 6; ++col) {
            float x = 55 + col * 38.0f + (row % 2) * 19.0f;
            float y = 60 + row * 38.0f;
            c.Fill(Intersect(inner, Diamond(x, y, 9, 13)), Mix(light, base, 0.35f));
        }
    }
    c.Fill(Circle(w / 2.0f, h / 2.0f, 46), light);
    c.Fill(Ring(w / 2.0f, h / 2.0f, 34, 6), base);
    return c;
}

// A pack icon: a white disc carrying a simple coloured symbol.
Canvas PackIcon(int pack, Rgba colour) {
    const int s = 128;
    Canvas c(s, s);
    const float m = s / 2.0f;
    c.Fill(Circle(m, m, m - 2), kWhite);
    switch (pack) {
        case 0:
            c.Fill(Star(m, m, 46, 20, 5), colour);
            break;
        case 1:
            c.Fill(Ring(m, m, 34, 14), colour);
            break;
        case 2:
            c.Fill(Diamond(m, m, 30, 44), colour);
            break;
        case 3:
            c.Fill(Star(m, m, 46, 30, 8), colour);
            break;
        default:
            c.Fill(RoundedRect(m, m, 34, 34, 10), colour);
            break;
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path out = argc > 1 ? argv[1] : FENDRY_SOURCE_DIR "/assets/sprites";
    bool ok = true;
    auto save = [&](const Canvas& c, const std::string& name) { ok = c.Save(out / (name + ".png")) && ok; };

    // Pack colours as the game tints them (custom, rate-us, packs 0..4).
    const std::vector<std::pair<int, Rgba>> packs = {
        {-2, {1, 1, 0, 1}},          {-1, {0, 0, 1, 1}},
        {0, {0, 0.94140625f, 0, 1}}, {1, {0.28125f, 0.91015625f, 1, 1}},
        {2, {1, 0, 1, 1}},           {3, {1, 0.44921875f, 0, 1}},
        {4, {1, 0, 0, 1}},
    };
    for (const auto& [mode, colour] : packs) {
        save(CardBack(colour, false), "AppElements/Cards/Pack" + std::to_string(mode));
        if (mode >= 0) save(PackIcon(mode, colour), "AppElements/Cards/card" + std::to_string(mode));
    }
    save(CardBack(packs[3].second, true), "AppElements/Cards/Pack1Soft");
    save(CardBack(packs[4].second, true), "AppElements/Cards/Pack2Soft");

    // Flags: three vertical bands; a red cross on white.
    {
        Canvas fr(120, 80);
        fr.Fill(Band(0, 0, 40, 80), {0, 0.14f, 0.58f, 1});
        fr.Fill(Band(40, 0, 80, 80), kWhite);
        fr.Fill(Band(80, 0, 120, 80), {0.93f, 0.16f, 0.22f, 1});
        save(fr, "AppElements/Flag/fr");
        Canvas en(120, 80);
        en.Fill(Band(0, 0, 120, 80), kWhite);
        en.Fill(Band(0, 32, 120, 48), {0.8f, 0.07f, 0.18f, 1});
        en.Fill(Band(52, 0, 68, 80), {0.8f, 0.07f, 0.18f, 1});
        save(en, "AppElements/Flag/en");
    }

    // Widget shapes, white so that an image's colour tints them.
    {
        Canvas rounded(96, 96);
        rounded.Fill(RoundedRect(48, 48, 47, 47, 20), kWhite);
        save(rounded, "UI/Rounded");
        Canvas circle(96, 96);
        circle.Fill(Circle(48, 48, 47), kWhite);
        save(circle, "UI/Circle");
        Canvas on(64, 64);
        on.Fill(Circle(32, 32, 30), kWhite);
        on.Fill(Circle(32, 32, 18), {0.2f, 0.85f, 0.35f, 1});
        save(on, "UI/LightOn");
        Canvas off(64, 64);
        off.Fill(Circle(32, 32, 30), kWhite);
        off.Fill(Circle(32, 32, 18), {0.55f, 0.55f, 0.6f, 1});
        save(off, "UI/LightOff");
    }
    std::printf("make_sprites: %s into %s\n", ok ? "done" : "FAILED", out.string().c_str());
    return ok ? 0 : 1;
}
