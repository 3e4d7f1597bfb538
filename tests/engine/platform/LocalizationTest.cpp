// Localisation: look-up with the English fall-back logged once, the
// remembered language, and the shipped language files.
#include "engine/platform/Localization.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "base/TempFolder.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"
#include "engine/platform/Settings.h"

namespace {

// Loads language files from a folder, looks terms up with English as the fall-back, and keeps the
// chosen language in the settings. The fixture writes a small English and French set before each
// test; a test adds further files before it builds its Localization, because the files are read at
// construction. Settings and log are shared with the object under test, so the tests can plant a
// remembered language beforehand and count the reports afterwards. The last test uses the real
// assets instead.
class LocalizationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A file stream does not create folders, so this has to come before the first Write.
        std::filesystem::create_directory(texts);
        // "Only/english" is left out of the French file on purpose; the fall-back test depends on
        // that gap.
        Write("English.json",
              R"({"Gameplay/next":"Next","Menu/play":"Play","Only/english":"Only in English"})");
        Write("French.json", R"({"Gameplay/next":"Suivant","Menu/play":"Jouer"})");
    }
    void Write(const std::string& name, const std::string& text) { std::ofstream(texts / name) << text; }

    TempFolder dir;
    // Order matters from here down: the paths need dir, and settings needs both files and log.
    std::filesystem::path texts = dir.Path() / "localization";
    engine::Log log = engine::Log::MemoryOnly();
    engine::DataFolder files{dir.Path() / "data"};
    engine::Settings settings{files, log};
};

TEST_F(LocalizationTest, TextsOfTheCurrentLanguageWithTheEnglishFallBackLoggedOnce) {
    engine::Localization loc(texts, settings, log);
    // Nothing is remembered in the fresh settings, so English is the start language.
    EXPECT_EQ(loc.LanguageName(), "English");
    EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"English", "French"}));
    EXPECT_EQ(loc.Text("Gameplay/next"), "Next");

    ASSERT_TRUE(loc.SetLanguage("French"));
    EXPECT_EQ(loc.LanguageName(), "French");
    EXPECT_EQ(loc.Text("Gameplay/next"), "Suivant");
    EXPECT_EQ(loc.Text("Only/english"), "Only in English");
    EXPECT_EQ(loc.Text("Only/english"), "Only in English");
    // Two look-ups, one line: the report is tied to the pair of term and language, not to the
    // call.
    EXPECT_EQ(log.Count("missing term \"Only/english\" in French"), 1u);

    EXPECT_EQ(loc.Text("Nowhere/term"), "Nowhere/term") << "a term missing everywhere shows itself";
    EXPECT_EQ(loc.Text("Nowhere/term"), "Nowhere/term");
    // The first look-up misses in French and then in English, one line each. The second adds none;
    // without the memory there would be 4.
    EXPECT_EQ(log.Count("\"Nowhere/term\""), 2u) << "once for French, once for English";
    EXPECT_TRUE(loc.HasTerm("Only/english"));
    EXPECT_FALSE(loc.HasTerm("Nowhere/term"));
}

TEST_F(LocalizationTest, TheChosenLanguageIsRememberedAcrossRuns) {
    {
        engine::Localization loc(texts, settings, log);
        // The revision lets a caller notice that texts have changed, so it must rise on a real
        // switch and stay put otherwise.
        const auto before = loc.Revision();
        ASSERT_TRUE(loc.SetLanguage("French"));
        EXPECT_GT(loc.Revision(), before);
        const auto after = loc.Revision();
        ASSERT_TRUE(loc.SetLanguage("French"));
        EXPECT_EQ(loc.Revision(), after) << "the same language changes no text";
        EXPECT_FALSE(loc.SetLanguage("Klingon"));
        EXPECT_EQ(loc.LanguageName(), "French");
        // The restarted store below reads from disk, so the choice has to be saved before this
        // scope ends.
        ASSERT_TRUE(settings.SaveIfDirty().Ok());
    }
    engine::DataFolder restartedFiles(dir.Path() / "data");
    engine::Settings restarted(restartedFiles, log);
    EXPECT_EQ(restarted.GetString("language"), "French");
    engine::Localization loc(texts, restarted, log);
    EXPECT_EQ(loc.LanguageName(), "French");
    EXPECT_EQ(loc.Text("Menu/play"), "Jouer");
}

TEST_F(LocalizationTest, BadFilesAndUnknownRememberedLanguagesAreLoggedNotFatal) {
    // Cut off after the colon, so it does not parse and German never becomes a language.
    Write("German.json", "{\"Menu/play\":");
    // A value that is not text costs only its own term: "Menu/count" is logged while Spanish stays
    // usable.
    Write("Spanish.json", R"({"Menu/play":"Jugar","Menu/count":3})");
    Write("notes.txt", "not a language");
    // Set before construction, where the remembered language is looked up. German failed to load,
    // so the start falls back to English.
    settings.SetString("language", "German");
    engine::Localization loc(texts, settings, log);
    EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"English", "French", "Spanish"}));
    EXPECT_EQ(loc.LanguageName(), "English");
    EXPECT_TRUE(log.Contains("German.json"));
    EXPECT_TRUE(log.Contains("\"Menu/count\""));
    EXPECT_TRUE(log.Contains("remembered language \"German\""));
    ASSERT_TRUE(loc.SetLanguage("Spanish"));
    EXPECT_EQ(loc.Text("Menu/play"), "Jugar");
}

// A language's folder adds its files' terms to the language's own file; a
// term given twice keeps its first text and is logged.
TEST_F(LocalizationTest, ALanguageFolderAddsTermsAndATermGivenTwiceIsLogged) {
    std::filesystem::create_directory(texts / "French");
    Write("French/Gameplay.json", R"({"Gameplay/title":"Manche","Menu/play":"Encore"})");
    // Italian has a folder but no Italian.json; the folder alone is enough to make it a language.
    std::filesystem::create_directory(texts / "Italian");
    Write("Italian/Menu.json", R"({"Menu/play":"Gioca"})");
    engine::Localization loc(texts, settings, log);
    EXPECT_EQ(loc.Languages(), (std::vector<std::string>{"English", "French", "Italian"}));
    ASSERT_TRUE(loc.SetLanguage("French"));
    EXPECT_EQ(loc.Text("Gameplay/title"), "Manche");
    EXPECT_EQ(loc.Text("Menu/play"), "Jouer") << "the first text of a term stays";
    EXPECT_EQ(log.Count("\"Menu/play\" is given twice for French"), 1u);
    // TermsOf gives the language's own terms, without those English would fill in.
    EXPECT_EQ(loc.TermsOf("Italian"), (std::vector<std::string>{"Menu/play"}));
}

// The shipped files: both parse, both hold the same terms (a term added to one
// file only would show English to French players or the other way round), and
// the content query template is the one the content server expects.
TEST(ShippedLocalization, LanguagesAgreeAndCarryTheContentQuery) {
    const std::filesystem::path folder = std::filesystem::path(FENDRY_SOURCE_DIR) / "assets" / "localization";
    engine::Log log = engine::Log::MemoryOnly();
    TempFolder dir;
    engine::DataFolder files(dir.Path());
    engine::Settings settings(files, log);
    engine::Localization loc(folder, settings, log);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    const auto languages = loc.Languages();
    ASSERT_NE(std::find(languages.begin(), languages.end(), "English"), languages.end());
    ASSERT_NE(std::find(languages.begin(), languages.end(), "French"), languages.end());

    const auto english = loc.TermsOf("English");
    // Compares whole vectors for every language found, so a language added to the assets is held
    // to the same terms without a change here.
    for (const auto& language : languages) EXPECT_EQ(loc.TermsOf(language), english) << language;

    for (const std::string language : {"English", "French"}) {
        ASSERT_TRUE(loc.SetLanguage(language));
        // The placeholders in braces are still in the expected text: Text returns the template as
        // stored and fills in nothing.
        EXPECT_EQ(loc.Text("Settings/query"),
                  "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = '" +
                      language + "' {mode}{gender}{age}{round}{soft} ORDER BY RANDOM()");
    }
    // Checked again because a look-up that fell back to English would have added a line since the
    // first check.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

}  // namespace
