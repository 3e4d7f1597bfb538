// Five cards of every shipped language and its longest statement, drawn headless on the card face at
// 540 x 960 in the statement box the validator measures against, saved as
// PNGs (card-faces/ beside the programs, for people to look at). Each
// picture must show ink inside the statement box and none below the card.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <random>

#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "engine/harness/Harness.h"
#include "engine/render/Bitmap.h"
#include "server/catalog/Catalog.h"
#include "tools/validate-cards/CardFace.h"

namespace {

namespace fs = std::filesystem;
namespace catalog = server::catalog;
const fs::path kSource = FENDRY_SOURCE_DIR;

constexpr float kCardWidth = 400;  // the card view at the centre
constexpr float kCardHeight = 560;

std::string AlignName(engine::TextAlign a) {
    return a == engine::TextAlign::Center ? "center" : a == engine::TextAlign::Right ? "right" : "left";
}
std::string VerticalName(engine::TextVerticalAlign a) {
    return a == engine::TextVerticalAlign::Middle   ? "middle"
           : a == engine::TextVerticalAlign::Bottom ? "bottom"
                                                    : "top";
}

// A scene of one face-up card: the face picture and the statement label.
nlohmann::json CardScene(const validate::CardFace& face, const std::string& statement) {
    nlohmann::json text = {{"type", "Text"},
                           {"text", statement},
                           {"fontSize", face.style.pixelSize},
                           {"minFontSize", face.style.minPixelSize},
                           {"bold", face.style.face == engine::FontFace::Bold},
                           {"wrap", face.style.wrap},
                           {"align", AlignName(face.style.align)},
                           {"verticalAlign", VerticalName(face.style.verticalAlign)},
                           {"lineSpacing", face.style.lineSpacing},
                           {"color", {0.118, 0.102, 0.18, 1}}};
    return {{"name", "Canvas"},
            {"components", {{{"type", "Image"}, {"sprite", "UI/Background"}}}},
            {"children",
             {{{"name", "Card"},
               {"size", {kCardWidth, kCardHeight}},
               {"components", {{{"type", "Image"}, {"sprite", "AppElements/Cards/Face"}, {"slice", 24}}}},
               {"children",
                {{{"name", "Content"}, {"size", {face.box.x, face.box.y}}, {"components", {text}}}}}}}}};
}

TEST(CardFaceScreenshot, FiveCardsOfEveryLanguageOnTheFace) {
    const validate::CardFace face = validate::ReadCardFace(kSource);
    const fs::path out = ProjectBinDir().parent_path() / "card-faces";
    fs::create_directories(out);

    // An assets folder of the real fonts and pictures, plus this test's scene.
    TempFolder assets("fendry-card-assets");
    for (const char* part : {"fonts", "sprites", "localization"})
        fs::create_directory_symlink(kSource / "assets" / part, assets.Path() / part);
    fs::create_directories(assets.Path() / "layouts");

    int languages = 0;
    for (const auto& entry : fs::directory_iterator(kSource / "content/cards")) {
        if (!catalog::IsCatalogueFile(entry.path())) continue;
        std::vector<catalog::Problem> problems;
        const auto file = catalog::ReadCatalogFile(entry.path(), problems);
        ASSERT_GE(file.cards.size(), 5u) << entry.path();
        ++languages;
        std::mt19937 random(20261224);
        std::vector<std::size_t> order(file.cards.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::shuffle(order.begin(), order.end(), random);

        // Five at random, and the longest statement: the tightest fit.
        std::vector<std::size_t> picks(order.begin(), order.begin() + 5);
        std::size_t longest = 0;
        for (std::size_t i = 0; i < file.cards.size(); ++i)
            if (file.cards[i].statement.size() > file.cards[longest].statement.size()) longest = i;
        picks.push_back(longest);
        for (std::size_t n = 0; n < picks.size(); ++n) {
            const auto& card = file.cards[picks[n]];
            std::ofstream(assets.Path() / "layouts/CardFace.json") << CardScene(face, card.statement).dump(2);
            engine::HarnessOptions options;
            options.assetsDir = assets.Path();
            engine::Harness harness(options);
            ASSERT_TRUE(harness.LoadScene("CardFace"));
            harness.Step(2);
            const std::string which = n < 5 ? std::to_string(n + 1) : "longest";
            const fs::path png =
                out / (file.language + "-" + which + "-id" + std::to_string(card.id) + ".png");
            ASSERT_TRUE(harness.Screenshot(png));
            auto image = engine::LoadPng(png, 3);
            ASSERT_TRUE(image) << image.ErrorText();

            // Ink: dark pixels on the light face.
            auto isInk = [&](int x, int y) {
                const uint8_t* p = image.Value().At(x, y);
                return p[0] < 110 && p[1] < 110 && p[2] < 130;
            };
            const int left = static_cast<int>((540 - face.box.x) / 2),
                      top = static_cast<int>((960 - face.box.y) / 2);
            int inside = 0;
            for (int y = top; y < top + static_cast<int>(face.box.y); ++y)
                for (int x = left; x < left + static_cast<int>(face.box.x); ++x) inside += isInk(x, y);
            EXPECT_GT(inside, 200) << png << ": no statement drawn";
            // Between the card's lower edge and the statement box's bottom
            // margin the face stays clean: the text did not run off its box.
            const int boxBottom = top + static_cast<int>(face.box.y);
            const int cardBottom = static_cast<int>((960 + kCardHeight) / 2) - 12;
            int below = 0;
            for (int y = boxBottom + 2; y < cardBottom; ++y)
                for (int x = left; x < left + static_cast<int>(face.box.x); ++x) below += isInk(x, y);
            EXPECT_EQ(below, 0) << png << ": text below the statement box";
        }
    }
    EXPECT_GE(languages, 1);
}

}  // namespace
