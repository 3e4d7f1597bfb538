// Draws the game's artwork (card backs and face, pack emblems, flags,
// backgrounds, widget shapes, icons) into assets/sprites/ as PNG files.
// Shapes are signed distance functions (tools/sprites/), sampled at twice
// the sprite's size and averaged down, so the pictures are smooth,
// reproducible and can be redrawn after changing a colour.
//
//   build/bin/make_sprites [OUTPUT_DIR]       redraw (default assets/sprites)
//   build/bin/make_sprites --sheet FILE.png   all sprites on the night
//                                             background, for looking at
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tools/sprites/Catalogue.h"

namespace {

using namespace sprites;

void PrintUsage() {
    std::printf(
        "usage: make_sprites [OUTPUT_DIR]\n"
        "       make_sprites --sheet FILE.png\n"
        "Draws every sprite into OUTPUT_DIR (default: the repository's assets/sprites),\n"
        "or lays them all out on the game's background into one contact sheet.\n");
}

// Draws every sprite, several at a time; the result does not depend on the order.
std::vector<engine::Image> DrawAll(const std::vector<SpriteEntry>& entries) {
    std::vector<engine::Image> images(entries.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i = next++; i < entries.size(); i = next++) images[i] = entries[i].draw().Resolve();
    };
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (auto& t : pool) t.join();
    return images;
}

// How far apart the pack hues stay for a deuteranope; printed on every run.
void ReportColourVision() {
    float strong = 1e9f, soft = 1e9f;
    for (int i = 0; i < kPackCount; ++i) {
        for (int j = i + 1; j < kPackCount; ++j) {
            strong = std::min(strong, DeltaE(DeuteranopeLab(PackHue(i)), DeuteranopeLab(PackHue(j))));
            soft = std::min(soft,
                            DeltaE(DeuteranopeLab(Pastel(PackHue(i))), DeuteranopeLab(Pastel(PackHue(j)))));
        }
    }
    std::printf("make_sprites: closest pack hues for a deuteranope: Delta E %.1f (soft %.1f)\n", strong,
                soft);
}

// All sprites in rows on the night gradient, each with a little room.
engine::Image ContactSheet(const std::vector<engine::Image>& images) {
    const int width = 1400, pad = 16;
    std::vector<std::pair<int, int>> at(images.size());
    int x = pad, y = pad, rowHeight = 0;
    for (size_t i = 0; i < images.size(); ++i) {
        if (x + images[i].width + pad > width) {
            x = pad;
            y += rowHeight + pad;
            rowHeight = 0;
        }
        at[i] = {x, y};
        x += images[i].width + pad;
        rowHeight = std::max(rowHeight, images[i].height);
    }
    const int height = y + rowHeight + pad;
    engine::Image sheet(width, height, 3);
    for (int py = 0; py < height; ++py) {
        Rgba bg = Mix(palette::kNightTop, palette::kNightBottom,
                      static_cast<float>(py) / static_cast<float>(height));
        for (int px = 0; px < width; ++px) {
            uint8_t* o = sheet.At(px, py);
            o[0] = static_cast<uint8_t>(bg.r * 255);
            o[1] = static_cast<uint8_t>(bg.g * 255);
            o[2] = static_cast<uint8_t>(bg.b * 255);
        }
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const engine::Image& img = images[i];
        for (int py = 0; py < img.height; ++py) {
            for (int px = 0; px < img.width; ++px) {
                const uint8_t* s = img.At(px, py);
                uint8_t* o = sheet.At(at[i].first + px, at[i].second + py);
                for (int ch = 0; ch < 3; ++ch)
                    o[ch] = static_cast<uint8_t>((s[ch] * s[3] + o[ch] * (255 - s[3])) / 255);
            }
        }
    }
    return sheet;
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = FENDRY_SOURCE_DIR "/assets/sprites";
    std::filesystem::path sheet;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintUsage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--sheet")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "make_sprites: --sheet needs a file name\n");
                return 2;
            }
            sheet = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "make_sprites: unknown option %s\n", argv[i]);
            PrintUsage();
            return 2;
        } else {
            out = argv[i];
        }
    }

    const std::vector<SpriteEntry> entries = Catalogue();
    const std::vector<engine::Image> images = DrawAll(entries);
    ReportColourVision();

    if (!sheet.empty()) {
        auto saved = engine::SavePng(ContactSheet(images), sheet);
        if (!saved) {
            std::fprintf(stderr, "make_sprites: %s\n", saved.ErrorText().c_str());
            return 1;
        }
        std::printf("make_sprites: contact sheet of %zu sprites in %s\n", images.size(),
                    sheet.string().c_str());
        return 0;
    }

    for (size_t i = 0; i < entries.size(); ++i) {
        std::filesystem::path file = out / (entries[i].path + ".png");
        std::error_code ec;
        std::filesystem::create_directories(file.parent_path(), ec);
        auto saved = engine::SavePng(images[i], file);
        if (!saved) {
            std::fprintf(stderr, "make_sprites: %s: %s\n", file.string().c_str(), saved.ErrorText().c_str());
            return 1;
        }
    }
    std::printf("make_sprites: %zu sprites into %s\n", entries.size(), out.string().c_str());
    return 0;
}
