// Draws the game's artwork (card backs and face, pack emblems, flags,
// backgrounds, widget shapes, icons) into assets/sprites/ as PNG files, and
// the game's own icon for the browser's page (home screen, install prompt)
// into web/icons/.
// Shapes are signed distance functions (tools/sprites/), sampled at twice
// the sprite's size and averaged down, so the pictures are smooth,
// reproducible and can be redrawn after changing a colour.
//
//   build/bin/make_sprites [OUTPUT_DIR]       redraw (default assets/sprites
//                                             and web/icons; OUTPUT_DIR/web-icons)
//   build/bin/make_sprites --sheet DIR        contact sheets of all sprites
//                                             on the game's backgrounds
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/sprites/AppIcon.h"
#include "tools/sprites/Catalogue.h"
#include "tools/sprites/Sheet.h"

namespace {

using namespace sprites;

void PrintUsage() {
    std::printf(
        "usage: make_sprites [OUTPUT_DIR]\n"
        "       make_sprites --sheet DIR\n"
        "Draws every sprite into OUTPUT_DIR (default: the repository's assets/sprites)\n"
        "and the page's icons into web/icons (OUTPUT_DIR/web-icons when given),\n"
        "or lays them out on the game's backgrounds as contact sheets in DIR (for\n"
        "looking at them; use the build folder, they are not shipped).\n");
}

// How far apart the pack hues stay for a deuteranope; printed on every run.
void ReportColourVision() {
    float strong = 1e9f, soft = 1e9f;
    for (int i = 0; i < kPackCount; ++i) {
        for (int j = i + 1; j < kPackCount; ++j) {
            strong = std::min(strong, DeltaE(DeuteranopeLab(PackHue(i)), DeuteranopeLab(PackHue(j))));
            soft = std::min(soft, DeltaE(DeuteranopeLab(PackPastel(i)), DeuteranopeLab(PackPastel(j))));
        }
    }
    std::printf("make_sprites: closest pack hues for a deuteranope: Delta E %.1f (soft %.1f)\n", strong,
                soft);
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = FENDRY_SOURCE_DIR "/assets/sprites";
    std::filesystem::path icons = FENDRY_SOURCE_DIR "/web/icons";
    std::filesystem::path sheet;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            PrintUsage();
            return 0;
        }
        if (!std::strcmp(argv[i], "--sheet")) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "make_sprites: --sheet needs a folder\n");
                return 2;
            }
            sheet = argv[++i];
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "make_sprites: unknown option %s\n", argv[i]);
            PrintUsage();
            return 2;
        } else {
            out = argv[i];
            icons = out / "web-icons";
        }
    }

    const std::vector<SpriteEntry> entries = Catalogue();
    const std::vector<engine::Bitmap> images = DrawAll(entries);
    ReportColourVision();

    if (!sheet.empty()) {
        std::map<std::string, engine::Bitmap> byPath;
        for (size_t i = 0; i < entries.size(); ++i) byPath[entries[i].path] = images[i];
        std::error_code ec;
        std::filesystem::create_directories(sheet, ec);
        for (const auto& [name, page] : ContactSheets(byPath)) {
            auto saved = engine::SavePng(page, sheet / name);
            if (!saved) {
                std::fprintf(stderr, "make_sprites: %s\n", saved.ErrorText().c_str());
                return 1;
            }
            std::printf("make_sprites: contact sheet %s\n", (sheet / name).string().c_str());
        }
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

    std::error_code ec;
    std::filesystem::create_directories(icons, ec);
    for (const AppIconEntry& icon : AppIconEntries()) {
        const std::filesystem::path file = icons / (icon.file + ".png");
        if (auto saved = engine::SavePng(AppIcon(icon.size, icon.fullBleed).Resolve(), file); !saved) {
            std::fprintf(stderr, "make_sprites: %s: %s\n", file.string().c_str(), saved.ErrorText().c_str());
            return 1;
        }
    }
    std::printf("make_sprites: %zu page icons into %s\n", AppIconEntries().size(), icons.string().c_str());
    return 0;
}
