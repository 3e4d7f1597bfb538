// The painter of the sprite generator. A canvas keeps premultiplied float
// colour at twice the sprite's size; each sample takes a shape's coverage
// from its distance (a ramp one sample wide), and Resolve averages 2 x 2
// samples into one pixel, so edges are smooth without a blur.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/render/Bitmap.h"
#include "tools/sprites/Sdf.h"

namespace sprites {

// Straight (not premultiplied) colour, 0..1 a channel.
struct Rgba {
    float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba Hex(uint32_t rgb, float alpha = 1) {
    return {static_cast<float>((rgb >> 16) & 0xff) / 255.0f, static_cast<float>((rgb >> 8) & 0xff) / 255.0f,
            static_cast<float>(rgb & 0xff) / 255.0f, alpha};
}
inline Rgba Mix(Rgba a, Rgba b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}
inline Rgba WithAlpha(Rgba c, float alpha) {
    return {c.r, c.g, c.b, alpha};
}

// A colour for each point: flat, gradients, textures.
using Paint = std::function<Rgba(Vec2)>;
inline Paint Flat(Rgba c) {
    return [=](Vec2) { return c; };
}
inline Paint VerticalGradient(Rgba top, Rgba bottom, float y0, float y1) {
    return [=](Vec2 p) { return Mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.0f, 1.0f)); };
}

// A stable pseudo-random value in [0, 1) for integer coordinates.
inline float Hash(int x, int y, uint32_t seed = 0) {
    uint32_t h =
        static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xffffff) / 16777216.0f;
}

// Smooth value noise in [0, 1), cells of one unit.
inline float Noise(Vec2 p, uint32_t seed = 0) {
    int x0 = static_cast<int>(std::floor(p.x)), y0 = static_cast<int>(std::floor(p.y));
    float fx = p.x - static_cast<float>(x0), fy = p.y - static_cast<float>(y0);
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = Hash(x0, y0, seed), b = Hash(x0 + 1, y0, seed);
    float c = Hash(x0, y0 + 1, seed), d = Hash(x0 + 1, y0 + 1, seed);
    return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sy;
}

inline float SmoothStep(float e0, float e1, float x) {
    float t = std::clamp((x - e0) / (e1 - e0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

class Canvas {
public:
    static constexpr int kScale = 2;

    Canvas(int width, int height)
        : width(width), height(height), samples(static_cast<size_t>(width) * height * kScale * kScale) {}

    int Width() const { return width; }
    int Height() const { return height; }

    // Paints the inside of a shape; `soft` widens the edge ramp (pixels) for
    // shadows and glows, `opacity` scales the paint's alpha.
    void Fill(const Sdf& shape, const Paint& paint, float soft = 0, float opacity = 1) {
        const float ramp = std::max(soft, 1.0f / kScale);
        ForEachSample([&](Vec2 p, Px& px) {
            float d = shape(p);
            float cover =
                soft > 0 ? 1 - SmoothStep(-ramp / 2, ramp / 2, d) : std::clamp(0.5f - d / ramp, 0.0f, 1.0f);
            if (cover <= 0) return;
            Rgba c = paint(p);
            Over(px, c, c.a * cover * opacity);
        });
    }
    void Fill(const Sdf& shape, Rgba colour, float soft = 0) { Fill(shape, Flat(colour), soft); }

    // Clears the inside of a shape to transparent: cut-outs in white icons.
    void Erase(const Sdf& shape) {
        const float ramp = 1.0f / kScale;
        ForEachSample([&](Vec2 p, Px& px) {
            float keep = 1 - std::clamp(0.5f - shape(p) / ramp, 0.0f, 1.0f);
            px.r *= keep;
            px.g *= keep;
            px.b *= keep;
            px.a *= keep;
        });
    }

    // Keeps only what lies inside a shape (a clip applied afterwards).
    void Clip(const Sdf& shape) {
        Erase([shape](Vec2 p) { return -shape(p); });
    }

    // Averages the samples into pixels; light dither keeps gradients from banding.
    engine::Bitmap Resolve() const {
        engine::Bitmap image(width, height, 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Px sum;
                for (int sy = 0; sy < kScale; ++sy) {
                    for (int sx = 0; sx < kScale; ++sx) {
                        const Px& s = samples[Index(x * kScale + sx, y * kScale + sy)];
                        sum.r += s.r;
                        sum.g += s.g;
                        sum.b += s.b;
                        sum.a += s.a;
                    }
                }
                const float n = kScale * kScale;
                float a = sum.a / n;
                float dither = (Hash(x, y, 7) - 0.5f) / 255.0f;
                uint8_t* out = image.At(x, y);
                auto channel = [&](float premultiplied) {
                    float v = a > 0 ? premultiplied / n / a : 0;
                    return static_cast<uint8_t>(std::lround(std::clamp(v + dither, 0.0f, 1.0f) * 255));
                };
                out[0] = channel(sum.r);
                out[1] = channel(sum.g);
                out[2] = channel(sum.b);
                out[3] = static_cast<uint8_t>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
                if (out[3] == 0) out[0] = out[1] = out[2] = 0;
            }
        }
        return image;
    }

private:
    struct Px {
        float r = 0, g = 0, b = 0, a = 0;
    };

    size_t Index(int sx, int sy) const { return static_cast<size_t>(sy) * width * kScale + sx; }

    template <typename F>
    void ForEachSample(F&& f) {
        for (int sy = 0; sy < height * kScale; ++sy) {
            for (int sx = 0; sx < width * kScale; ++sx) {
                Vec2 p{(static_cast<float>(sx) + 0.5f) / kScale, (static_cast<float>(sy) + 0.5f) / kScale};
                f(p, samples[Index(sx, sy)]);
            }
        }
    }

    static void Over(Px& px, Rgba c, float alpha) {
        alpha = std::clamp(alpha, 0.0f, 1.0f);
        px.r = c.r * alpha + px.r * (1 - alpha);
        px.g = c.g * alpha + px.g * (1 - alpha);
        px.b = c.b * alpha + px.b * (1 - alpha);
        px.a = alpha + px.a * (1 - alpha);
    }

    int width, height;
    std::vector<Px> samples;
};

}  // namespace sprites
