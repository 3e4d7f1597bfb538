// The shipped sprites: every one the layouts name exists at its size, the
// committed files are what make_sprites draws today, nine-part sprites
// stretch without bending their corners, icons are white and centred, and
// the pack backs stay apart for deuteranope players.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "app/cards/CardArt.h"
#include "engine/render/Bitmap.h"
#include "tools/sprites/AppIcon.h"
#include "tools/sprites/Catalogue.h"

namespace {

using namespace sprites;

const std::filesystem::path kSprites = FENDRY_SOURCE_DIR "/assets/sprites";

engine::Bitmap Load(const std::string& path) {
    auto image = engine::LoadPng(kSprites / (path + ".png"), 4);
    return image ? image.Value() : engine::Bitmap{};
}

// How many channel values of two pictures of one size differ by more than a
// dither step.
size_t Differing(const engine::Bitmap& a, const engine::Bitmap& b) {
    size_t differing = 0;
    for (size_t k = 0; k < a.pixels.size() && k < b.pixels.size(); ++k) {
        if (std::abs(int{a.pixels[k]} - int{b.pixels[k]}) > 2) ++differing;
    }
    return differing;
}

// The sprites and sizes the layouts and the game rely on.
std::map<std::string, std::pair<int, int>> ExpectedSprites() {
    std::map<std::string, std::pair<int, int>> expected;
    const std::string cards = "AppElements/Cards/";
    for (const std::string n : {"0", "1", "2", "3", "4"}) {
        expected[cards + "Pack" + n] = {300, 420};
        expected[cards + "Pack" + n + "Soft"] = {300, 420};
        expected[cards + "card" + n] = {128, 128};
        expected[cards + "softcard" + n] = {128, 128};
    }
    expected[cards + "Pack-1"] = expected[cards + "Pack-2"] = expected[cards + "Pack-3"] = {300, 420};
    expected[cards + "Face"] = {300, 420};
    expected[cards + "FaceBand"] = {300, 60};
    expected["AppElements/Flag/en"] = expected["AppElements/Flag/fr"] = {96, 64};
    expected["UI/Background"] = {270, 480};
    expected["UI/Table"] = {540, 960};
    for (const char* square :
         {"UI/Rounded", "UI/RoundedOutline", "UI/Circle", "UI/ToggleOn", "UI/ToggleOff"}) {
        expected[square] = {96, 96};
    }
    for (const char* big : {"UI/Shadow", "UI/Glow", "UI/Spinner"}) expected[big] = {128, 128};
    expected["UI/LightOn"] = expected["UI/LightOff"] = {64, 64};
    expected["UI/RowOn"] = expected["UI/RowOff"] = {480, 96};
    for (const char* icon :
         {"Back",    "Close", "Like",  "Dislike",  "Drink",    "Tick",   "Plus",    "Trash", "Edit",
          "Star",    "Pen",   "Rules", "Language", "Male",     "Female", "Neutral", "Play",  "Warning",
          "Contact", "Rate",  "Tap",   "Next",     "Previous", "Home",   "Flag",    "Share"}) {
        expected[std::string("UI/Icons/") + icon] = {128, 128};
    }
    return expected;
}

TEST(SpritesTest, EverySpriteTheGameNamesIsShippedAtItsSize) {
    for (const auto& [path, size] : ExpectedSprites()) {
        engine::Bitmap image = Load(path);
        EXPECT_EQ(image.width, size.first) << path;
        EXPECT_EQ(image.height, size.second) << path;
    }
}

// A hand-edited PNG, or a generator change without a redraw, shows up here.
TEST(SpritesTest, CommittedSpritesAreWhatTheGeneratorDraws) {
    const std::vector<SpriteEntry> entries = Catalogue();
    const std::vector<engine::Bitmap> drawn = DrawAll(entries);
    std::set<std::string> drawnPaths;
    for (size_t i = 0; i < entries.size(); ++i) {
        drawnPaths.insert(entries[i].path);
        const engine::Bitmap shipped = Load(entries[i].path);
        ASSERT_EQ(shipped.width, drawn[i].width) << entries[i].path << ": run build/bin/make_sprites";
        ASSERT_EQ(shipped.height, drawn[i].height) << entries[i].path;
        EXPECT_LE(Differing(shipped, drawn[i]), shipped.pixels.size() / 1000)
            << entries[i].path << " differs from what make_sprites draws; run build/bin/make_sprites";
    }
    // Nothing is shipped that the generator would not redraw.
    for (const auto& file : std::filesystem::recursive_directory_iterator(kSprites)) {
        if (file.path().extension() != ".png") continue;
        std::string path =
            std::filesystem::relative(file.path(), kSprites).replace_extension().generic_string();
        EXPECT_TRUE(drawnPaths.count(path)) << path << " is not drawn by make_sprites";
    }
}

// Nine-part drawing stretches the middle bands; they must be uniform along
// the stretch, or a corner curve or a mark would be smeared.
TEST(SpritesTest, SlicedSpritesStretchWithoutBendingTheirCorners) {
    struct Case {
        const char* path;
        int slice;
        bool vertical;  // also stretched up and down (rows carry a mark in the middle)
    };
    for (const Case& c :
         {Case{"UI/Rounded", 32, true}, Case{"UI/RoundedOutline", 32, true}, Case{"UI/Shadow", 48, true},
          Case{"UI/RowOn", 32, false}, Case{"UI/RowOff", 32, false},
          Case{"AppElements/Cards/Face", 24, false}, Case{"AppElements/Cards/FaceBand", 24, true}}) {
        engine::Bitmap image = Load(c.path);
        ASSERT_GT(image.width, 2 * c.slice) << c.path;
        int worst = 0;
        auto compare = [&](int x, int y, int rx, int ry) {
            for (int ch = 0; ch < 4; ++ch)
                worst = std::max(worst, std::abs(image.At(x, y)[ch] - image.At(rx, ry)[ch]));
        };
        for (int y = 0; y < image.height; ++y) {
            for (int x = c.slice; x < image.width - c.slice; ++x) compare(x, y, c.slice, y);
        }
        if (c.vertical) {
            for (int y = c.slice; y < image.height - c.slice; ++y) {
                for (int x = 0; x < image.width; ++x) compare(x, y, x, c.slice);
            }
        }
        EXPECT_LE(worst, 2) << c.path << " is not uniform inside its " << c.slice << "-pixel slice";
        EXPECT_EQ(image.At(0, 0)[3], 0) << c.path << ": rounded corners";
    }
}

TEST(SpritesTest, IconsAreWhiteOnTransparentAndCentredWithRoomAround) {
    for (const auto& [path, size] : ExpectedSprites()) {
        if (path.rfind("UI/Icons/", 0) != 0) continue;
        engine::Bitmap image = Load(path);
        ASSERT_EQ(image.width, 128) << path;
        int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
        int coloured = 0;
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                if (p[3] == 0) continue;
                if (p[0] < 250 || p[1] < 250 || p[2] < 250) ++coloured;
                if (p[3] < 128) continue;
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
        EXPECT_EQ(coloured, 0) << path << " must be white so a layout can tint it";
        ASSERT_GE(x1, 0) << path << " is empty";
        EXPECT_NEAR((x0 + x1) / 2.0, 63.5, 1.5) << path;
        EXPECT_NEAR((y0 + y1) / 2.0, 63.5, 1.5) << path;
        EXPECT_GE(std::min({x0, y0, 127 - x1, 127 - y1}), 12) << path << " touches its edge";
        EXPECT_GE(std::max(x1 - x0, y1 - y0), 64) << path << " is too small to read at 48 pixels";
    }
}

// Each back's body colour, read from the shipped picture beside its border;
// no two packs may look alike to a deuteranope, nor the soft ones to each other.
TEST(SpritesTest, PackBacksStayApartForDeuteranopes) {
    for (const std::string suffix : {"", "Soft"}) {
        std::vector<Lab> seen;
        for (int pack = 0; pack < kPackCount; ++pack) {
            engine::Bitmap back = Load("AppElements/Cards/Pack" + std::to_string(pack) + suffix);
            ASSERT_EQ(back.width, 300);
            const uint8_t* p = back.At(9, 210);
            ASSERT_EQ(p[3], 255);
            seen.push_back(DeuteranopeLab({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1}));
        }
        const float least = suffix.empty() ? 20.0f : 15.0f;
        for (int i = 0; i < kPackCount; ++i) {
            for (int j = i + 1; j < kPackCount; ++j) {
                EXPECT_GE(DeltaE(seen[i], seen[j]), least)
                    << "Pack" << i << suffix << " and Pack" << j << suffix;
            }
        }
    }
}

// The game tints the card face's band with the kind's hue (cards::PackHue);
// the backs the sprite tool drew must be of that same hue, or a card changes
// colour as it turns over. A back is a gentle gradient around its hue: its
// colour half-way down lies close to the game's hue and closer to it than to
// any other kind's.
TEST(SpritesTest, CardBacksAreDrawnInTheHuesTheGamePaintsTheFaceWith) {
    std::vector<int> modes{kRateUsMode, kSharedMode};
    for (int pack = 0; pack < kPackCount; ++pack) modes.push_back(pack);
    const auto hueLab = [](int mode) {
        const engine::Color c = cards::PackHue(mode);
        return ToLab({c.r, c.g, c.b, 1});
    };
    for (int mode : modes) {
        engine::Bitmap back = Load("AppElements/Cards/Pack" + std::to_string(mode));
        ASSERT_EQ(back.width, 300) << "Pack" << mode;
        const uint8_t* p = back.At(9, 210);
        const Lab drawn = ToLab({p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1});
        const float own = DeltaE(drawn, hueLab(mode));
        EXPECT_LT(own, 6.0f) << "Pack" << mode << " is drawn away from the game's hue";
        for (int other : modes) {
            if (other == mode) continue;
            EXPECT_LT(own, DeltaE(drawn, hueLab(other))) << "Pack" << mode << " vs " << other;
        }
    }
}

// The flags a player picks a language by: the right colours in the right
// places, and rounded corners.
TEST(SpritesTest, FlagsShowTheirColoursWhereTheyBelong) {
    enum Colour { Blue, White, Red };
    auto colourAt = [](const engine::Bitmap& flag, int x, int y) {
        const uint8_t* p = flag.At(x, y);
        if (p[0] > 200 && p[1] > 200 && p[2] > 200) return White;
        return p[2] > p[0] ? Blue : Red;
    };
    struct Spot {
        int x, y;
        Colour colour;
    };
    const std::map<std::string, std::vector<Spot>> flags = {
        {"AppElements/Flag/fr", {{14, 32, Blue}, {48, 32, White}, {82, 32, Red}}},
        // The cross in the middle, white edges beside it, blue fields in the
        // corners between the saltires.
        {"AppElements/Flag/en",
         {{48, 32, Red},
          {48, 6, Red},
          {8, 32, Red},
          {48 - 9, 6, White},
          {30, 6, Blue},
          {8, 20, Blue},
          {88, 48, Blue}}},
    };
    for (const auto& [path, spots] : flags) {
        engine::Bitmap flag = Load(path);
        ASSERT_EQ(flag.width, 96) << path;
        for (const Spot& spot : spots) {
            EXPECT_EQ(flag.At(spot.x, spot.y)[3], 255) << path;
            EXPECT_EQ(colourAt(flag, spot.x, spot.y), spot.colour)
                << path << " at " << spot.x << "," << spot.y;
        }
        for (auto [x, y] : {std::pair{0, 0}, {95, 0}, {0, 63}, {95, 63}})
            EXPECT_EQ(flag.At(x, y)[3], 0) << path;
    }
}

// The page's icons: each one the manifest (and the apple-touch-icon link)
// names is committed at its size as make_sprites draws it; the full-bleed
// ones (maskable, iOS) fill their square and keep the cards inside the
// middle circle a phone's mask never cuts, the plain ones have rounded,
// transparent corners.
TEST(SpritesTest, ThePageIconsAreDrawnAtTheSizesThePageNames) {
    const std::filesystem::path web = FENDRY_SOURCE_DIR "/web";
    std::ifstream file(web / "manifest.webmanifest");
    const nlohmann::json manifest = nlohmann::json::parse(file, nullptr, false);
    ASSERT_FALSE(manifest.is_discarded()) << "web/manifest.webmanifest is no JSON";
    std::map<std::string, int> named;  // file under web/ -> the size it is named at
    for (const nlohmann::json& icon : manifest.at("icons")) {
        const std::string sizes = icon.at("sizes");
        named[icon.at("src")] = std::stoi(sizes.substr(0, sizes.find('x')));
    }
    named["icons/apple-touch-icon.png"] = 180;
    std::set<std::string> drawn;
    for (const AppIconEntry& entry : AppIconEntries()) {
        const std::string src = "icons/" + entry.file + ".png";
        drawn.insert(src);
        auto shipped = engine::LoadPng(web / src, 4);
        ASSERT_TRUE(shipped.Ok()) << src << ": run build/bin/make_sprites";
        const engine::Bitmap& image = shipped.Value();
        ASSERT_TRUE(named.count(src)) << src << " is drawn but the page names it nowhere";
        EXPECT_EQ(image.width, named[src]) << src;
        EXPECT_EQ(image.height, named[src]) << src;
        const engine::Bitmap fresh = AppIcon(entry.size, entry.fullBleed).Resolve();
        ASSERT_EQ(fresh.width, image.width) << src;
        EXPECT_LE(Differing(image, fresh), image.pixels.size() / 1000)
            << src << ": run build/bin/make_sprites";

        const int last = image.width - 1;
        for (auto [x, y] : {std::pair{0, 0}, {last, 0}, {0, last}, {last, last}})
            EXPECT_EQ(image.At(x, y)[3], entry.fullBleed ? 255 : 0) << src << " at a corner";
        if (!entry.fullBleed) continue;
        // Anything brighter than the night background lies within 40 % of the width of the centre.
        double reach = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint8_t* p = image.At(x, y);
                if (std::max({p[0], p[1], p[2]}) > 120)
                    reach = std::max(reach,
                                     std::hypot(x + 0.5 - image.width / 2.0, y + 0.5 - image.height / 2.0));
            }
        EXPECT_GT(reach, 0.2 * image.width) << src << " shows no cards";
        EXPECT_LT(reach, 0.4 * image.width) << src << " reaches where a phone's mask cuts";
    }
    for (const auto& [src, size] : named)
        EXPECT_TRUE(drawn.count(src)) << src << " is not drawn by make_sprites";
}

}  // namespace
