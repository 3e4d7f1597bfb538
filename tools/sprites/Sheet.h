// Contact sheets: the sprites laid out on the game's own backgrounds, at
// their size and at the size they are shown at, for looking at the art as a
// player would. Written into the build folder, never shipped.
#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <string>

#include "engine/render/Bitmap.h"
#include "tools/sprites/Palette.h"

namespace sprites {

// An opaque RGB page filled with the night gradient.
inline engine::Bitmap NightPage(int width, int height) {
    engine::Bitmap page(width, height, 3);
    for (int y = 0; y < height; ++y) {
        Rgba bg = Mix(palette::kNightTop, palette::kNightBottom,
                      static_cast<float>(y) / static_cast<float>(height));
        for (int x = 0; x < width; ++x) {
            uint8_t* o = page.At(x, y);
            o[0] = static_cast<uint8_t>(std::lround(bg.r * 255));
            o[1] = static_cast<uint8_t>(std::lround(bg.g * 255));
            o[2] = static_cast<uint8_t>(std::lround(bg.b * 255));
        }
    }
    return page;
}

// Draws an RGBA sprite into the page's rectangle, averaging the sprite's
// pixels under each page pixel (premultiplied) and multiplying by a tint,
// as the game's renderer does with an image's colour.
inline void Put(engine::Bitmap& page, const engine::Bitmap& sprite, int x0, int y0, int w, int h,
                Rgba tint = {1, 1, 1, 1}) {
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= page.width || py >= page.height) continue;
            int sx0 = x * sprite.width / w, sx1 = std::max(sx0 + 1, (x + 1) * sprite.width / w);
            int sy0 = y * sprite.height / h, sy1 = std::max(sy0 + 1, (y + 1) * sprite.height / h);
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = sy0; sy < sy1; ++sy) {
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* s = sprite.At(sx, sy);
                    float sa = static_cast<float>(s[3]) / 255;
                    r += static_cast<float>(s[0]) * sa;
                    g += static_cast<float>(s[1]) * sa;
                    b += static_cast<float>(s[2]) * sa;
                    a += sa;
                }
            }
            const float n = static_cast<float>((sx1 - sx0) * (sy1 - sy0));
            a = a / n * tint.a;
            uint8_t* o = page.At(px, py);
            auto blend = [&](uint8_t dst, float premultiplied, float t) {
                float src = premultiplied / n * t * tint.a;
                return static_cast<uint8_t>(
                    std::lround(std::clamp(src + static_cast<float>(dst) * (1 - a), 0.0f, 255.0f)));
            };
            o[0] = blend(o[0], r, tint.r);
            o[1] = blend(o[1], g, tint.g);
            o[2] = blend(o[2], b, tint.b);
        }
    }
}

inline void Put(engine::Bitmap& page, const engine::Bitmap& sprite, int x0, int y0,
                Rgba tint = {1, 1, 1, 1}) {
    Put(page, sprite, x0, y0, sprite.width, sprite.height, tint);
}

// A part of a sprite, for the nine-part drawing.
inline engine::Bitmap Part(const engine::Bitmap& sprite, int x0, int y0, int w, int h) {
    engine::Bitmap part(w, h, 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) std::copy_n(sprite.At(x0 + x, y0 + y), 4, part.At(x, y));
    }
    return part;
}

// Draws a sprite in nine parts as the game's sliced images do: the corners
// keep their size, the edges and middle stretch.
inline void PutSliced(engine::Bitmap& page, const engine::Bitmap& sprite, int x0, int y0, int w, int h,
                      int slice, Rgba tint = {1, 1, 1, 1}) {
    const int sx[4] = {0, slice, sprite.width - slice, sprite.width};
    const int sy[4] = {0, slice, sprite.height - slice, sprite.height};
    const int dx[4] = {x0, x0 + slice, x0 + w - slice, x0 + w};
    const int dy[4] = {y0, y0 + slice, y0 + h - slice, y0 + h};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            engine::Bitmap part = Part(sprite, sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]);
            Put(page, part, dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j], tint);
        }
    }
}

// Lays the sprites out in sheets by kind; returns file name -> page.
inline std::map<std::string, engine::Bitmap> ContactSheets(
    const std::map<std::string, engine::Bitmap>& sprite) {
    std::map<std::string, engine::Bitmap> pages;
    const auto& at = [&](const std::string& path) -> const engine::Bitmap& { return sprite.at(path); };
    const std::string cards = "AppElements/Cards/";

    // Card backs in their strong and soft versions, the special backs, the face with its band.
    {
        engine::Bitmap page = NightPage(5 * 316 + 16, 3 * 436 + 16);
        for (int pack = 0; pack < kPackCount; ++pack) {
            Put(page, at(cards + "Pack" + std::to_string(pack)), 16 + pack * 316, 16);
            Put(page, at(cards + "Pack" + std::to_string(pack) + "Soft"), 16 + pack * 316, 452);
        }
        Put(page, at(cards + "Pack-1"), 16, 888);
        Put(page, at(cards + "Pack-2"), 332, 888);
        for (int i = 0; i < 3; ++i) {
            int x = 648 + i * 316;
            Put(page, at(cards + "Face"), x, 888);
            Put(page, at(cards + "FaceBand"), x, 888, PackHue(i));
        }
        pages["backs.png"] = std::move(page);
    }

    // The table as the game lays it: felt over the background, cards on it.
    {
        engine::Bitmap page = NightPage(2 * 540 + 48, 960 + 32);
        Put(page, at("UI/Background"), 16, 16, 540, 960);
        Put(page, at("UI/Table"), 572, 16);
        Put(page, at(cards + "Pack3"), 572 + 60, 16 + 180, 200, 280);
        Put(page, at(cards + "Face"), 572 + 280, 16 + 180, 200, 280);
        Put(page, at(cards + "FaceBand"), 572 + 280, 16 + 180, 200, 40, PackHue(3));
        Put(page, at(cards + "card" + std::to_string(3)), 572 + 280 + 8, 16 + 184, 32, 32);
        Put(page, at(cards + "Pack0"), 16 + 170, 16 + 500, 200, 280);
        for (int i = 0; i < 5; ++i)
            Put(page, at("UI/Glow"), 572 + 40 + i * 90, 16 + 520, 64, 64,
                std::array<Rgba, 5>{Rgba{1, 1, 0, 1}, Rgba{0, 0, 1, 1}, Rgba{0, 0.94f, 0, 1},
                                    Rgba{1, 0, 1, 1}, Rgba{1, 0, 0, 1}}[static_cast<size_t>(i)]);
        PutSliced(page, at("UI/Shadow"), 572 + 60 - 40, 16 + 640 - 34, 480, 240, 48);
        PutSliced(page, at("UI/Rounded"), 572 + 60, 16 + 640, 400, 160, 32, palette::kFace);
        PutSliced(page, at("UI/Rounded"), 572 + 140, 16 + 860, 240, 80, 32, palette::kAccent);
        PutSliced(page, at("UI/RowOn"), 16 + 30, 16 + 60, 480, 80, 32, palette::kAccent);
        PutSliced(page, at("UI/RowOff"), 16 + 30, 16 + 160, 480, 80, 32);
        PutSliced(page, at("UI/RoundedOutline"), 16 + 30, 16 + 260, 200, 80, 32, palette::kGold);
        PutSliced(page, at(cards + "Face"), 16 + 30, 16 + 360, 160, 120, 24);
        pages["table.png"] = std::move(page);
    }

    // Small sprites: emblems, flags, widgets, state marks.
    {
        engine::Bitmap page = NightPage(1100, 700);
        for (int pack = 0; pack < kPackCount; ++pack) {
            Put(page, at(cards + "card" + std::to_string(pack)), 16 + pack * 144, 16);
            Put(page, at(cards + "softcard" + std::to_string(pack)), 16 + pack * 144, 160);
            Put(page, at(cards + "card" + std::to_string(pack)), 740 + pack * 64, 16, 48, 48);
        }
        Put(page, at("AppElements/Flag/en"), 740, 90);
        Put(page, at("AppElements/Flag/fr"), 852, 90);
        Put(page, at("AppElements/Flag/en"), 740, 170, 48, 32);
        Put(page, at("AppElements/Flag/fr"), 800, 170, 48, 32);
        const char* widgets[] = {"UI/Rounded", "UI/RoundedOutline", "UI/Circle", "UI/ToggleOn",
                                 "UI/ToggleOff"};
        for (int i = 0; i < 5; ++i) Put(page, at(widgets[i]), 16 + i * 112, 310);
        Put(page, at("UI/Shadow"), 576, 300);
        Put(page, at("UI/Glow"), 720, 300);
        Put(page, at("UI/Spinner"), 864, 300);
        Put(page, at("UI/LightOn"), 1000, 310);
        Put(page, at("UI/LightOff"), 1000, 380);
        Put(page, at("UI/RowOn"), 16, 450);
        Put(page, at("UI/RowOff"), 16, 560);
        Put(page, at("UI/RowOn"), 520, 450, Rgba{0.25f, 0.55f, 0.45f, 1});
        Put(page, at("UI/RowOff"), 520, 560, palette::kGold);
        pages["small.png"] = std::move(page);
    }

    // Icons at their size and at the 48 pixels they are shown at, white and tinted.
    {
        std::vector<const engine::Bitmap*> icons;
        for (const auto& [path, image] : sprite) {
            if (path.rfind("UI/Icons/", 0) == 0) icons.push_back(&image);
        }
        const int perRow = 8;
        const int rows = static_cast<int>((icons.size() + perRow - 1) / perRow);
        engine::Bitmap page = NightPage(perRow * 144 + 16, rows * 144 + 16 + 2 * rows * 64 + 32);
        for (size_t i = 0; i < icons.size(); ++i) {
            int col = static_cast<int>(i) % perRow, row = static_cast<int>(i) / perRow;
            Put(page, *icons[i], 16 + col * 144, 16 + row * 144);
            Put(page, *icons[i], 16 + col * 64, rows * 144 + 32 + row * 64, 48, 48);
            Put(page, *icons[i], 600 + col * 64, rows * 144 + 32 + row * 64, 48, 48, palette::kAccent);
            Put(page, *icons[i], 16 + col * 64, rows * 144 + 32 + (rows + row) * 64, 32, 32);
        }
        pages["icons.png"] = std::move(page);
    }
    return pages;
}

}  // namespace sprites
