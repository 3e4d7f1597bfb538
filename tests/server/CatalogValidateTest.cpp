// The catalogue validator: the shipped cards and texts pass `contentserver
// validate`; on a small catalogue that passes, each kind of fault is named
// with its file and line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/TempFolder.h"
#include "server/catalog/Importer.h"
#include "server/catalog/Validate.h"
#include "server/catalog/ValidateCardFace.h"
#include "server/catalog/ValidateCommand.h"
#include "server/cli/Commands.h"

namespace {

namespace catalog = server::catalog;
namespace fs = std::filesystem;
// The build supplies this path. It is the root of the source tree, where the shipped cards, texts
// and layouts are read from; the other tests write their own content into temporary folders.
const fs::path kSource = FENDRY_SOURCE_DIR;

// Puts one problem on each line. The result serves both as a failure message and as a single text
// that tests search when they don't care which problem comes first.
std::string Joined(const std::vector<catalog::Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.Text() + "\n";
    return out;
}

// Goes through the same entry point as the command line, so the parsing of --root and --quiet is
// tested along with the shipped content. The arguments are writable char arrays because argv takes
// char*, and root is a std::string that must outlive the call since argv points into it.
TEST(CatalogValidate, ShippedCatalogueAndTextsPass) {
    std::string root = kSource.string();
    char name[] = "validate";
    char rootFlag[] = "--root";
    char quiet[] = "--quiet";
    char* argv[] = {name, rootFlag, root.data(), quiet};
    std::ostringstream out, err;
    EXPECT_EQ(catalog::ValidateCommand(4, argv, out, err), 0) << err.str();
    // The closing summary is expected even with --quiet, so a clean run still says that it
    // finished.
    EXPECT_NE(out.str().find("validate: no problems"), std::string::npos) << out.str();
}

// A catalogue that passes: every pack and round with 30 cards for everyone,
// every required term, a flag, and the English query template.
class Fixture {
public:
    // Creates only the folders and the flag image on disk. Cards and terms stay in the two public
    // containers, so a test can spoil them before Write puts them into files.
    Fixture() {
        fs::create_directories(Root() / "content/cards");
        fs::create_directories(Root() / "assets/localization/English");
        fs::create_directories(Root() / "assets/sprites/AppElements/Flag");
        std::ofstream(Root() / "assets/sprites/AppElements/Flag/en.png") << "png";
        // The id runs on across packs and rounds, so the card at index i has id i + 1 and stands
        // on line i + 2 of the file. It also ends the statement, which keeps the texts apart.
        int id = 1;
        // Packs count from 0 and rounds from 1, both up to and including their maximum. The
        // columns are id, pack, round, age, gender, soft, least number of players and statement; B
        // in age and gender admits everyone.
        for (int pack = 0; pack <= catalog::kMaxPack; ++pack)
            for (int round = 1; round <= catalog::kMaxRound; ++round)
                for (int n = 0; n < 30; ++n, ++id)
                    english.push_back(std::to_string(id) + "\t" + std::to_string(pack) + "\t" +
                                      std::to_string(round) + "\tB\tB\t1\t2\tEveryone who owns a thing" +
                                      std::to_string(id) + " drinks.");
        // The filler text must go in before the query and the flag are set, since those two have
        // to hold real values and this loop would overwrite them if it ran later.
        for (const auto& term : catalog::RequiredTerms()) terms[term] = "Some text";
        terms["Settings/query"] =
            "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
            "{mode}{gender}{age}{round}{soft} ORDER BY RANDOM()";
        // Matches the en.png written above; another value here is reported as a flag without a
        // sprite.
        terms["Settings/languageflag"] = "en";
    }

    fs::path Root() const { return folder.Path(); }

    // Writes the files: the cards from line 2, the terms one a line from line 2.
    void Write() const {
        // Both streams open with truncation and close when the function ends, so calling this
        // again replaces the two files and a reader that follows finds them complete. Other files
        // a test has put under the root stay as they are.
        std::ofstream cards(Root() / "content/cards/English.tsv");
        cards << catalog::kHeader << "\n";
        for (const auto& row : english) cards << row << "\n";
        std::ofstream json(Root() / "assets/localization/English.json");
        json << "{\n";
        bool first = true;
        for (const auto& [key, text] : terms) {
            // dump() quotes and escapes the key and the text, so a line break inside a term can't
            // split it over two lines. That keeps the one-term-per-line layout on which LineOfTerm
            // relies.
            json << (first ? "" : ",\n") << "  " << nlohmann::json(key).dump() << ": "
                 << nlohmann::json(text).dump();
            first = false;
        }
        json << "\n}\n";
    }

    int LineOfTerm(const std::string& key) const {
        int line = 2;
        for (const auto& [k, text] : terms) {
            if (k == key) return line;
            ++line;
        }
        return 0;
    }

    // Writes the current cards and terms out first, so changes made to the containers since the
    // last call are always what gets validated. Tests that need the whole report, not just the
    // problems, call ValidateCatalogue themselves.
    std::vector<catalog::Problem> Validate(catalog::FitCheck fits = {}) const {
        Write();
        catalog::ValidateOptions options;
        options.root = Root();
        options.fits = std::move(fits);
        return catalog::ValidateCatalogue(options).problems;
    }

    std::vector<std::string> english;  // card rows, line 2 onwards
    // The sorted order of the map fixes the line of each term in the file; adding or erasing a key
    // moves the terms after it.
    std::map<std::string, std::string> terms;

private:
    // Members are initialised before the constructor body runs, so Root() already works there.
    TempFolder folder{"fendry-validate-test"};
};

// Asks for the full report because the counts matter as well as the absence of problems: a
// validator that posted nothing would also report no faults. The product is 31 non-empty sets of 5
// packs, 4 gender mixes, 2 ages, 4 rounds and 2 soft settings, which makes 1984 statements.
TEST(CatalogValidate, CleanFixturePassesAndPostsEveryGame) {
    Fixture f;
    f.Write();
    catalog::ValidateOptions options;
    options.root = f.Root();
    const auto report = catalog::ValidateCatalogue(options);
    EXPECT_TRUE(report.problems.empty()) << Joined(report.problems);
    // Every set of packs, gender mix, age, round and soft setting.
    EXPECT_EQ(report.statementsPosted, 31 * 4 * 2 * 4 * 2);
    // Each pack and round has 30 cards with age B, and B counts for teens, so the whole block is
    // available to them.
    EXPECT_EQ(report.coverage.at("English")[2][0].teen, 30);
}

// One row of the fault table. The test calls breakIt on a fresh fixture, validates, and then looks
// for a problem that starts with where and contains says.
struct FaultCase {
    const char* name;
    std::function<void(Fixture&)> breakIt;
    // Evaluated after breakIt, because erasing or adding a term shifts the lines of those that
    // sort after it.
    std::function<std::string(const Fixture&)> where;  // "file" or "file:line"
    const char* says;
    const char* never = nullptr;  // a text no problem may hold
};

// GoogleTest finds this overload by the argument's namespace and prints the case name; without it
// a failing case would be shown as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

std::string Cards(int line) {
    return "content/cards/English.tsv:" + std::to_string(line);
}
const std::string kEnglish = "assets/localization/English.json";
// Gives the place of a term in the file as the fixture now stands, so it has to be called after
// the terms have been changed.
std::string Term(const Fixture& f, const std::string& key) {
    return kEnglish + ":" + std::to_string(f.LineOfTerm(key));
}
void SetQuery(Fixture& f, const std::string& text) {
    f.terms["Settings/query"] = text;
}

// Each row starts from a fixture that passes, so the expected problem comes from that row's change
// alone. A fault in something present is placed at its line; something absent, such as a missing
// term or too few cards, has no line and is placed at the file.
const FaultCase kFaults[] = {
    {"missing term", [](Fixture& f) { f.terms.erase("Gameplay/next"); },
     [](const Fixture&) { return kEnglish; }, "term \"Gameplay/next\" is missing"},
    {"term the code names",
     [](Fixture& f) {
         // Only the third line of this source holds a whole key outside a comment, hence
         // Pack.cpp:3 in the expected text. The second line holds just the front part of a key
         // that is completed at run time, so the last field forbids that part followed by a
         // closing quote; a complete key such as Gameplay/Round2 would not match it.
         fs::create_directories(f.Root() / "app/menus");
         std::ofstream(f.Root() / "app/menus/Pack.cpp")
             << "// \"Gameplay/commented\" is no use\n"
             << "auto round = loc.Text(\"Gameplay/Round\" + std::to_string(n));\n"
             << "auto title = loc.Text(\"Gameplay/packtitle\");\n";
     },
     [](const Fixture&) { return kEnglish; },
     "term \"Gameplay/packtitle\" is missing (used by app/menus/Pack.cpp:3)", "Gameplay/Round\""},
    {"empty term", [](Fixture& f) { f.terms["RateUs/Yes"] = "  "; },
     [](const Fixture& f) { return Term(f, "RateUs/Yes"); }, "term \"RateUs/Yes\" is empty"},
    {"key without its space",
     [](Fixture& f) {
         // The right key is removed as well as the wrong one added, so the validator has to link
         // the underscore form to the required key and not merely report a missing term.
         f.terms.erase("GameOver/shooter singular");
         f.terms["GameOver/shooter_singular"] = "sip";
     },
     [](const Fixture& f) { return Term(f, "GameOver/shooter_singular"); },
     "should be \"GameOver/shooter singular\""},
    {"stray placeholder in a term", [](Fixture& f) { f.terms["Gameplay/Round2"] = "Round {n}"; },
     [](const Fixture& f) { return Term(f, "Gameplay/Round2"); }, "stray placeholder"},
    {"flag without a sprite", [](Fixture& f) { f.terms["Settings/languageflag"] = "gb"; },
     [](const Fixture& f) { return Term(f, "Settings/languageflag"); }, "no sprite AppElements/Flag/gb"},
    {"query without {soft}",
     [](Fixture& f) {
         SetQuery(
             f, "SELECT question,id,mode FROM Quorbel WHERE language = 'English' {mode}{gender}{age}{round}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "has no {soft}"},
    {"query without the space before {mode}",
     [](Fixture& f) {
         // The two literals join without a gap, so {mode} follows the closing quote of 'English'
         // directly. The other placeholders are all there, which leaves the spacing as the only
         // fault.
         SetQuery(f,
                  "SELECT question,id,mode FROM Quorbel WHERE language = "
                  "'English'{mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "needs a space before {mode}"},
    {"query not returning mode",
     [](Fixture& f) {
         SetQuery(
             f,
             "SELECT question,id FROM Quorbel WHERE language = 'English' {mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "does not return mode"},
    {"query the gateway refuses",
     [](Fixture& f) {
         // Template and placeholders are complete; the refusal comes from the second statement
         // after the semicolon.
         SetQuery(f,
                  "SELECT question,id,mode FROM Quorbel WHERE language = 'English' "
                  "{mode}{gender}{age}{round}{soft} "
                  "; DELETE FROM Quorbel");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "the server refuses the content query"},
    {"query selecting another language's cards",
     [](Fixture& f) {
         // Write replaces only the English files, so this French file is still there when the
         // validator runs. Its id lies far above those of the fixture and can't clash with them.
         std::ofstream(f.Root() / "content/cards/French.tsv")
             << catalog::kHeader << "\n100000\t0\t1\tB\tB\t1\t2\tTout le monde boit.\n";
         // The language condition is replaced by one that holds for cards of both languages, so
         // the French card turns up in the English answer.
         SetQuery(f, "SELECT question,id,mode FROM Quorbel WHERE round > 0 {mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); },
     "answers a card of another language (id 100000)"},
    {"query selecting only some of its cards",
     [](Fixture& f) {
         // Blocks hold 30 ids each: pack 0 has 1 to 30 in round 1 and 91 to 120 in round 4. With
         // id < 100 its round 4 yields only 9 cards, and the later packs yield none, against 30
         // that belong to each.
         SetQuery(f,
                  "SELECT question,id,mode FROM Quorbel WHERE language = 'English' AND id < 100 "
                  "{mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "but 30 belong to it"},
    {"unknown card code",
     [](Fixture& f) { f.english[4] = "9001\t0\t1\tX\tB\t1\t2\tEveryone who hums drinks."; },
     [](const Fixture&) { return Cards(6); }, "age"},
    {"too few teen cards",
     [](Fixture& f) {
         // Pack 2, round 3 starts at row (2 * 4 + 2) * 30; make ten of its cards adult-only.
         for (int i = 0; i < 15; ++i) {
             // Pack 2 is preceded by 2 * 4 blocks and its round 3 by two more, so the block starts
             // at index 300. Fifteen of its 30 cards change, which leaves 15 for teens, one short
             // of the 16 needed.
             auto& row = f.english[(2 * 4 + 2) * 30 + i];
             // The first match is the age and gender pair. Old and new text are both five
             // characters long, so only the age changes, from B to A.
             row.replace(row.find("\tB\tB\t"), 5, "\tA\tB\t");
         }
     },
     [](const Fixture&) { return std::string("content/cards/English.tsv"); },
     "pack 2, round 3: 15 cards for a teen group with no gender chosen, at least 16 needed"},
    {"near-duplicate",
     [](Fixture& f) { f.english[7] = "9002\t0\t1\tB\tB\t1\t2\tEVERYONE who owns a thing3... drinks!"; },
     [](const Fixture&) { return Cards(9); }, "says nearly the same as line 4 (id 3)"},
    {"markup in a card",
     [](Fixture& f) { f.english[9] = "9003\t0\t1\tB\tB\t1\t2\tEveryone in <b>red</b> drinks."; },
     [](const Fixture&) { return Cards(11); }, "markup"},
    {"alcohol on a teen card",
     [](Fixture& f) { f.english[10] = "9004\t0\t1\tB\tB\t1\t2\tEveryone who likes beer drinks."; },
     [](const Fixture&) { return Cards(12); }, "a card teens get (age B) holds \"beer\""},
    {"driving",
     [](Fixture& f) { f.english[11] = "9005\t0\t1\tA\tB\t0\t2\tThe one driving home drinks water."; },
     [](const Fixture&) { return Cards(13); }, "\"driving\""},
};

// Carries only the parameter; each case builds its own Fixture, so no case sees the changes of
// another.
class CatalogValidateFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CatalogValidateFault, IsNamedWithFileAndLine) {
    Fixture f;
    GetParam().breakIt(f);
    const auto problems = f.Validate();
    const std::string where = GetParam().where(f);
    bool found = false;
    for (const auto& p : problems) {
        const std::string text = p.Text();
        found =
            found || (text.rfind(where + ": ", 0) == 0 && text.find(GetParam().says) != std::string::npos);
    }
    // When a case forbids nothing, a control character stands in. An empty text would be found at
    // position 0 of every problem and fail the case.
    const std::string never = GetParam().never ? GetParam().never : "\x01";
    for (const auto& p : problems) EXPECT_EQ(p.Text().find(never), std::string::npos) << p.Text();
    EXPECT_TRUE(found) << "wanted " << where << ": ..." << GetParam().says << "\ngot:\n" << Joined(problems);
}

// GoogleTest accepts only letters, digits and underscores in a parameter name, so "query without
// {soft}" becomes query_without__soft_. Case names must still differ after this replacement,
// because duplicate names are rejected.
INSTANTIATE_TEST_SUITE_P(Faults, CatalogValidateFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name)) name += std::isalnum(c) ? c : '_';
    return name;
});

// Near-duplicates are judged on words: case, punctuation, apostrophes (straight
// or typographic), the commonest small words and words that only say who do
// not make two cards differ.
TEST(CatalogValidate, SimilarityComparesNormalisedWords) {
    // The verdict in near is what the test fixes; the score itself is left free.
    struct Pair {
        const char* a;
        const char* b;
        bool near;
    };
    // The last pair shows the limit of the leniency: the cards share all words but country and
    // vegetable, yet must count as different. The man and woman pair differs in more places, but
    // only in words that say who, and must count as the same.
    const Pair pairs[] = {
        {"Everyone who has ever fallen asleep in a cinema drinks.",
         "EVERYONE who has ever fallen asleep in a CINEMA... drinks!", true},
        {"Who has ever fallen asleep in a cinema?", "Everyone who has ever fallen asleep in a cinema drinks.",
         true},
        {"Qui a déjà bu l\u2019eau des fleurs ?", "Qui a déjà bu l'eau des fleurs ?", true},
        {"Été comme hiver, qui porte des tongs ?", "été comme hiver, qui porte des tongs ?", true},
        {"Everyone who has ever fallen asleep in a cinema drinks.", "Who has ever been stung by a jellyfish?",
         false},
        {"Every man in the group names his worst haircut. The group picks the worst; he drinks.",
         "Every woman in the group names her worst haircut. The group picks the worst; she drinks.", true},
        {"Name a country, going round. The first one stuck drinks.",
         "Name a vegetable, going round. The first one stuck drinks.", false},
    };
    // A score equal to the threshold already counts as a near-duplicate.
    for (const auto& p : pairs)
        EXPECT_EQ(catalog::Similarity(p.a, p.b) >= catalog::kNearDuplicate, p.near) << p.a << " | " << p.b;
}

// A placeholder is stray unless the game's code fills it in.
TEST(CatalogValidate, PlaceholdersTheCodeFillsAreNotStray) {
    Fixture f;
    fs::create_directories(f.Root() / "app/custom");
    // The literal in this source file is what makes {limit} known; the term below uses the same
    // name.
    std::ofstream(f.Root() / "app/custom/Editor.cpp") << "const std::string placeholder = \"{limit}\";\n";
    f.terms["Gameplay/next"] = "At most {limit} characters";
    EXPECT_TRUE(f.Validate().empty()) << Joined(f.Validate());
    // No source file in the fixture mentions {count}, so the same term now has to be reported.
    // Validate writes the files again, which brings the change to disk.
    f.terms["Gameplay/next"] = "At most {count} characters";
    const auto problems = Joined(f.Validate());
    EXPECT_NE(problems.find(Term(f, "Gameplay/next") + ": term \"Gameplay/next\" holds a stray placeholder"),
              std::string::npos)
        << problems;
}

// Terms across a language's files and across languages.
TEST(CatalogValidate, TermsAgreeAcrossFilesAndLanguages) {
    Fixture f;
    f.Write();
    std::ofstream(f.Root() / "assets/localization/English/Extra.json")
        << "{\n  \"Gameplay/next\": \"Next\",\n"
        << "  \"Menus/only\": \"Only here\"\n}\n";
    catalog::ValidateOptions options;
    options.root = f.Root();
    const auto problems = catalog::ValidateCatalogue(options).problems;
    const std::string all = Joined(problems);
    // The problem is placed at the second definition and names the first. The search text stops
    // after the colon, so the line of the first definition is left open.
    EXPECT_NE(
        all.find(
            "assets/localization/English/Extra.json:2: term \"Gameplay/next\" is defined twice (also at " +
            kEnglish + ":"),
        std::string::npos)
        << all;

    // A second language that lacks the extra term and has no cards.
    fs::create_directories(f.Root() / "assets/localization");
    std::ifstream in(f.Root() / "assets/localization/English.json");
    std::stringstream english;
    english << in.rdbuf();
    std::string french = english.str();
    // The nine characters are the language name with its two quotes. The copy keeps the other
    // terms, so apart from the query's language it lacks only what Extra.json adds.
    french.replace(french.find("'English'"), 9, "'French'");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // next validation reads it.
    std::ofstream(f.Root() / "assets/localization/French.json") << french;
    const auto withFrench = Joined(catalog::ValidateCatalogue(options).problems);
    EXPECT_NE(withFrench.find("assets/localization/French.json: term \"Menus/only\" is missing"),
              std::string::npos)
        << withFrench;
    EXPECT_NE(withFrench.find("assets/localization/French.json: no card file content/cards/French.tsv"),
              std::string::npos)
        << withFrench;
}

// The statement label is found in the card view's layout and sized as it
// stands at the centre of a 540 x 960 window: the card takes the centre
// target's size and the label its anchored share of the face.
TEST(CatalogValidate, CardFaceIsTheCardViewsStatementLabel) {
    TempFolder root;
    fs::create_directories(root.Path() / "assets/layouts/templates");
    // The sizes are chosen so that a wrong source shows: CardChallenge has its own 150 x 210,
    // which must give way to the 400 x 560 of PositionTransi. CardUp spans its parent fully and
    // changes nothing.
    std::ofstream(root.Path() / "assets/layouts/templates/CardView.json") << R"({
      "name": "CardView",
      "children": [
        {"name": "PositionTransi", "pos": [0, 40], "size": [400, 560]},
        {"name": "CardChallenge", "size": [150, 210], "children": [
          {"name": "CardUp", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "children": [
            {"name": "Content", "anchorMin": [0.1, 0], "anchorMax": [0.9, 1], "size": [-20, -248],
             "components": [{"type": "Text", "fontSize": 34, "minFontSize": 21, "bold": true,
                             "align": "center", "verticalAlign": "middle"}]}]}]}]})";
    const auto face = catalog::ReadCardFace(root.Path());
    // The anchors 0.1 and 0.9 span 0.8 of 400, which is 320, and the negative size takes off 20,
    // leaving 300. In height the label spans the full 560 less 248, leaving 312.
    EXPECT_FLOAT_EQ(face.box.x, 400 * 0.8f - 20);
    EXPECT_FLOAT_EQ(face.box.y, 560 - 248);
    EXPECT_EQ(face.style.pixelSize, 34);
    EXPECT_EQ(face.style.minPixelSize, 21);
    EXPECT_EQ(face.style.face, engine::FontFace::Bold);
    EXPECT_EQ(face.style.align, engine::TextAlign::Center);
    EXPECT_NE(face.source.find("CardView.json"), std::string::npos) << face.source;
}

// Measured with the engine's fonts in a small face: a short statement fits,
// a long one does not, and the validator names its line.
TEST(CatalogValidate, StatementsTooLongForTheCardFaceAreNamed) {
    // The face is filled in by hand, so the outcome depends on these numbers and the fonts under
    // the source tree, not on the shipped card layout.
    catalog::CardFace face;
    face.box = {260, 120};
    face.style.pixelSize = 30;
    face.style.minPixelSize = 22;
    face.source = "a small face";
    const auto fits = catalog::MakeCardFaceCheck(kSource, face);
    // The check answers nullopt for a statement that fits and a value for one that doesn't.
    EXPECT_EQ(fits("Everyone who sings drinks."), std::nullopt);
    const std::string wall =
        "Everyone who has ever fallen asleep in a cinema, on a bus, at a wedding and during a "
        "very long speech about the history of the local football club drinks.";
    // Keeps the sample within the general length limit, so what is tested is the measured fit and
    // not the character count.
    ASSERT_LE(wall.size(), catalog::kMaxStatementChars);
    EXPECT_NE(fits(wall), std::nullopt);

    Fixture f;
    f.english[2] = "9006\t0\t1\tB\tB\t1\t2\t" + wall;
    const auto problems = f.Validate(fits);
    ASSERT_FALSE(problems.empty());
    // Only the first problem is looked at, so anything reported ahead of the misfit fails the test
    // too.
    EXPECT_EQ(problems[0].Text().rfind(Cards(4) + ": the statement does not fit the card face", 0), 0u)
        << Joined(problems);
}

// contentserver stats counts, per pack and round, the cards each setting gets.
TEST(CatalogValidate, StatsShowWhatEachSettingGets) {
    TempFolder dir;
    const fs::path cards = dir.Path() / "English.tsv";
    // The cards share pack 1 and round 3, so they fall into one row of the table, and they differ
    // in age, gender and soft so that the columns get different counts.
    std::ofstream(cards) << catalog::kHeader << "\n"
                         << "1\t1\t3\tA\tB\t1\t2\tAdults, soft.\n"
                         << "2\t1\t3\tT\tB\t1\t2\tTeens, soft.\n"
                         << "3\t1\t3\tB\tM\t0\t2\tEveryone, with a man in the group.\n"
                         << "4\t1\t3\tB\tB\t0\t2\tEveryone.\n"
                         << "5\t1\t3\tA\tW\t1\t2\tAdults, with a woman in the group.\n";
    const fs::path db = dir.Path() / "cards.db";
    auto imported = catalog::ImportCatalog(db, {cards});
    ASSERT_TRUE(imported.Ok() && imported.Value().problems.empty());
    // The path needs a named string, because argv points into its buffer during the call.
    std::string dbText = db.string();
    char name[] = "stats";
    char dbFlag[] = "--db";
    char* argv[] = {name, dbFlag, dbText.data()};
    std::ostringstream out, err;
    ASSERT_EQ(server::cli::StatsCommand(3, argv, out, err), 0) << err.str();
    const std::string text = out.str();
    // Reading starts at this heading, so a line for English printed earlier can't be taken for the
    // wanted row.
    const auto table = text.find("Cards a game can get");
    ASSERT_NE(table, std::string::npos) << text;
    std::istringstream lines(text.substr(table));
    std::string line;
    // Stays empty if no row is found, which fails the comparison. By card id, the counts are:
    // adults with both genders 1, 3, 4 and 5; adults with none chosen 1 and 4; teens 2 and 4; soft
    // adults 1; soft teens 2. Card 5 is soft too, but needs a woman in the group.
    std::vector<std::string> row;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        // Splits on runs of whitespace, so the column widths of the table don't matter.
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        if (!w.empty() && w[0] == "English") {
            row = w;
            break;
        }
    }
    // language, pack, round, adult with both genders, adult, teen, soft adult, soft teen
    EXPECT_EQ(row, (std::vector<std::string>{"English", "1", "3", "4", "2", "2", "1", "1"})) << text;
}

}  // namespace
