// The screens that speak of sips, in and out of soft mode, in a language that
// has the drink-free variants and in one that has none: the variant shows only
// in soft mode and only from the shown language itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/Components.h"
#include "app/data/GameData.h"
#include "app/data/SoftTerm.h"
#include "app/session/RoundObjManage.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/platform/Localization.h"

namespace {

namespace fs = std::filesystem;

// The variants of the fixture's English; its French has none at all.
const std::map<std::string, std::string> kEnglishVariants = {
    {"Gameplay/DrinkNumber Info2 soft", "fixture: two points a card"},
    {"GameOver/shooter plural soft", "fixture-forfeits"},
    {"GameOver/title soft", "fixture: who owes?"},
    {"Level/rulestext soft", "fixture: the rules without drinks"},
    {"Dashboard/second tip soft", "fixture: points become forfeits"},
};

// The repository's assets with the shipped variants left out of both
// languages and the fixture's English variants put in, and a bare scene to
// lay panels on.
class SoftAssets {
public:
    SoftAssets() {
        const fs::path repo = engine::DefaultAssetsDir();
        for (const char* part : {"sprites", "fonts"})
            fs::create_directory_symlink(repo / part, Path() / part);
        const fs::path layouts = Path() / "layouts";
        fs::create_directory(layouts);
        for (const auto& entry : fs::directory_iterator(repo / "layouts"))
            fs::create_symlink(entry.path(), layouts / entry.path().filename());
        std::ofstream(layouts / "Blank.json") << R"({"name": "Canvas", "components": []})";
        const fs::path texts = Path() / "localization";
        fs::create_directory(texts);
        for (const auto& entry : fs::directory_iterator(repo / "localization")) {
            if (!entry.is_directory()) {
                fs::create_symlink(entry.path(), texts / entry.path().filename());
                continue;
            }
            const fs::path language = texts / entry.path().filename();
            fs::create_directory(language);
            for (const auto& file : fs::directory_iterator(entry.path())) {
                if (file.path().filename() != "Soft.json")
                    fs::create_symlink(file.path(), language / file.path().filename());
            }
        }
        std::ofstream(texts / "English" / "Soft.json") << nlohmann::json(kEnglishVariants).dump();
    }
    const fs::path& Path() const { return folder.Path(); }

private:
    TempFolder folder{"fendry-soft-assets"};
};

struct Screen {
    const char* name;
    std::string term;
    // Opens the screen and returns the text it shows for the term.
    std::function<std::string(engine::Harness&)> show;
    // What the screen shows around the term's text.
    std::function<std::string(const std::string&)> around = [](const std::string& text) { return text; };
};

std::string Shown(const engine::Harness& h, const std::string& label) {
    auto text = h.TextOf(label);
    return text ? text.Value() : "<no " + label + ">";
}

std::string Clone(engine::Harness& h, const char* layout, const std::string& label) {
    EXPECT_TRUE(h.LoadScene("Blank"));
    EXPECT_TRUE(h.GetEngine().GetScenes().Clone(layout)) << layout;
    h.Step();
    return Shown(h, label);
}

std::string Ranking(engine::Harness& h, const char* label) {
    GameData::SetPlayersList({std::make_shared<PlayerClass::Player>("Ann", "", 3)});  // 2 of them
    EXPECT_TRUE(h.LoadScene("Gameover"));
    h.Step();
    return Shown(h, label);
}

const std::vector<Screen>& Screens() {
    static const std::vector<Screen> screens = {
        {"new round", "Gameplay/DrinkNumber Info2",
         [](engine::Harness& h) {
             EXPECT_TRUE(h.LoadScene("Blank"));
             engine::Object* panel = h.GetEngine().GetScenes().Clone("templates/NewRound");
             EXPECT_NE(panel, nullptr);
             if (!panel) return std::string();
             panel->GetComponent<RoundObjManage>()->ShowNewRound(2);
             h.Step();
             return Shown(h, "Canvas/NewRound/Panel/SipNumberText");
         }},
        {"ranking amount", "GameOver/shooter plural",
         [](engine::Harness& h) { return Ranking(h, "Canvas/safearea/Result/SipAmountText"); },
         [](const std::string& text) { return "2 " + text; }},
        {"ranking title", "GameOver/title",
         [](engine::Harness& h) { return Ranking(h, "Canvas/safearea/Title"); }},
        {"rules panel", "Level/rulestext",
         [](engine::Harness& h) {
             return Clone(h, "templates/RulesPanel",
                          "Canvas/RulesPanel/Background/Scroll View/Viewport/Content/Text");
         }},
        {"round-5 tips", "Dashboard/second tip",
         [](engine::Harness& h) {
             return Clone(h, "templates/Round5PlayerPanel",
                          "Canvas/Round5PlayerPanel/2nd_tips_obj/Bubble/Text");
         }},
    };
    return screens;
}

TEST(SoftTerms, EachScreenShowsTheVariantOnlyInSoftModeAndOnlyFromItsOwnLanguage) {
    SoftAssets assets;
    for (const Screen& screen : Screens()) {
        for (const bool soft : {false, true}) {
            for (const bool present : {true, false}) {
                const std::string language = present ? "English" : "French";
                SCOPED_TRACE(std::string(screen.name) + ", soft " + (soft ? "on" : "off") + ", " + language);
                GameData::Reset();
                GameData::SetSoft(soft);
                engine::HarnessOptions options;
                options.assetsDir = assets.Path();
                options.registerComponents = RegisterAppComponents;
                engine::Harness h(options);
                auto& texts = h.GetEngine().GetLocalization();
                ASSERT_TRUE(texts.SetLanguage(language));
                const std::string variant = kEnglishVariants.at(screen.term + " soft");
                const std::string plain = texts.Text(screen.term);
                ASSERT_NE(plain, variant);
                const std::string shown = screen.show(h);
                EXPECT_EQ(shown, screen.around(soft && present ? variant : plain));
            }
        }
    }
    GameData::Reset();
}

// The words of a text, lower-cased: letters (and the bytes of accented ones)
// run on; spaces, punctuation, the typographic apostrophe and the no-break
// spaces split.
std::vector<std::string> Words(std::string text) {
    for (const char* splitter : {"\u2019", "\u00a0", "\u202f", "\u00ab", "\u00bb"}) {
        for (size_t at = text.find(splitter); at != std::string::npos; at = text.find(splitter))
            text.replace(at, std::string_view(splitter).size(), " ");
    }
    std::vector<std::string> words(1);
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || byte >= 0x80) {
            words.back() += static_cast<char>(std::tolower(byte));
        } else if (!words.back().empty()) {
            words.emplace_back();
        }
    }
    if (words.back().empty()) words.pop_back();
    return words;
}

// The catalogue's list of the words that make someone drink, one a line; a
// final * stands for any ending.
std::vector<std::string> DrinkWords(const std::string& language) {
    std::ifstream in(engine::DefaultAssetsDir().parent_path() / "content" / "cards" /
                     (language + ".drink.txt"));
    std::vector<std::string> words;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] != '#') words.push_back(line);
    }
    return words;
}

// The shipped variants: each belongs to a term of its own language (a
// misspelt key would never show) and has none of the catalogue's drinking
// words.
TEST(SoftTerms, TheShippedVariantsNameARealTermAndNoDrink) {
    engine::Harness h;
    auto& texts = h.GetEngine().GetLocalization();
    for (const std::string& language : texts.Languages()) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(texts.SetLanguage(language));
        const auto drinking = DrinkWords(language);
        ASSERT_FALSE(drinking.empty()) << "no word list for " << language;
        const auto terms = texts.TermsOf(language);
        int variants = 0;
        for (const std::string& term : terms) {
            if (!term.ends_with(SoftSuffix)) continue;
            ++variants;
            const std::string base = term.substr(0, term.size() - SoftSuffix.size());
            EXPECT_TRUE(std::binary_search(terms.begin(), terms.end(), base)) << term << " varies no term";
            for (const std::string& word : Words(texts.Text(term))) {
                for (const std::string& listed : drinking) {
                    const bool stem = listed.ends_with('*');
                    const bool hit =
                        stem ? word.starts_with(listed.substr(0, listed.size() - 1)) : word == listed;
                    EXPECT_FALSE(hit) << term << " says \"" << word << "\"";
                }
            }
        }
        EXPECT_GT(variants, 0);
    }
}

}  // namespace
