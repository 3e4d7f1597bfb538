// The catalogue validator: the shipped cards and texts pass validate-cards;
// on a small catalogue that passes, each kind of fault is named with its file
// and line.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/TempFolder.h"
#include "server/catalog/Catalog.h"
#include "tools/validate-cards/CardFace.h"
#include "tools/validate-cards/Command.h"
#include "tools/validate-cards/NearDuplicates.h"
#include "tools/validate-cards/Terms.h"
#include "tools/validate-cards/Validate.h"

namespace {

namespace catalog = server::catalog;
namespace fs = std::filesystem;
// The real source tree is read in two places only: the shipped-catalogue test runs the whole
// validator on it, and the card-face test measures with its fonts. The other tests work in
// temporary folders, so editing a shipped card cannot change their outcome.
const fs::path kSource = FENDRY_SOURCE_DIR;

std::string Joined(const std::vector<catalog::Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += p.Text() + "\n";
    return out;
}

// The shipped catalogue and texts, as the program checks them.
TEST(CatalogValidate, ShippedCatalogueAndTextsPass) {
    // The command takes argv as main does, as an array of pointers to writable characters. The
    // flags are therefore local char arrays, and root is a non-const string whose data() is
    // writable and null-terminated. The argument count passed below must match the four entries,
    // because the array has no closing null pointer.
    std::string root = kSource.string();
    char name[] = "validate-cards";
    char rootFlag[] = "--root";
    char quiet[] = "--quiet";
    char* argv[] = {name, rootFlag, root.data(), quiet};
    std::ostringstream out, err;
    EXPECT_EQ(validate::ValidateCommand(4, argv, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("validate-cards: no problems"), std::string::npos) << out.str();
}

// One row of the cards file plus its entry in the kinds file. The defaults describe a card that
// counts for every group: "B" stands for both ages and both genders, and soft lets it into soft
// games too. A test therefore narrows one field to take a card out of one group's count.
struct FixtureCard {
    std::int64_t id = 0;
    int pack = 0;
    int round = 1;
    std::string age = "B";
    std::string gender = "B";
    bool soft = true;
    std::string statement;
    std::string kind;  // empty: no line in the kinds file
};

// Rounds 1 to 3 cycle through eight kinds (12.5 % each), round 4 through
// the four forms (25 % each).
const char* const kInstructionKinds[] = {"everyone-who", "vote", "point", "superlative",
                                         "race",         "rule", "timed", "dare"};
// The order matters to the tests that index into it. who-has-ever must stay first, because the
// edge test spreads its remaining cards over entries 1 to 3 to avoid adding to that form's share.
const char* const kForms[] = {"who-has-ever", "right-now", "this-week", "who-can"};

// A catalogue that passes: every pack and round with exactly the least cards
// its round needs, all of them for everyone and soft, their kinds well mixed;
// the word lists; every required term, a flag, and the English query
// template.
class Fixture {
public:
    // Fills the fields with a passing catalogue but writes only the folders and the flag sprite.
    // Cards, terms and word lists stay in memory until Write, so a test can change them first.
    // Cards are added by pack, then round, with ids counting up from 1, so each pack and round is
    // one unbroken run and cards[i] has id i + 1.
    Fixture() {
        fs::create_directories(Root() / "content/cards");
        fs::create_directories(Root() / "assets/localization/English");
        fs::create_directories(Root() / "assets/sprites/AppElements/Flag");
        // The text "png" is no picture, yet the fixture passes with it. What counts here is that a
        // file exists under the name the term Settings/languageflag gives.
        std::ofstream(Root() / "assets/sprites/AppElements/Flag/en.png") << "png";
        std::int64_t id = 1;
        for (int pack = 0; pack <= catalog::kMaxPack; ++pack) {
            for (int round = 1; round <= catalog::kMaxRound; ++round) {
                // The adult minimum is enough for the other groups too, since each card counts for
                // teens, soft games and any gender. It is 40 cards in rounds 1 and 2 and 60 in
                // rounds 3 and 4, which is what the counts in the fault cases start from.
                const int n = catalog::MinimumCoverage(round).adult;
                for (int i = 0; i < n; ++i, ++id) {
                    FixtureCard c;
                    c.id = id;
                    c.pack = pack;
                    c.round = round;
                    // The id in the made-up word is what keeps the statements apart. Without it,
                    // the cards of a round would say the same thing and be reported as
                    // near-duplicates.
                    const std::string thing = "thing" + std::to_string(id);
                    if (round < catalog::kMaxRound) {
                        // The card scores a point instead of making anyone drink, because the
                        // fixture's cards are soft and a soft card may not hold a word of the
                        // drink list.
                        c.statement = "Everyone who owns a " + thing + " scores a point.";
                        c.kind = kInstructionKinds[i % 8];
                    } else {
                        c.statement = "Who owns a " + thing + "?";
                        c.kind = kForms[i % 4];
                    }
                    cards.push_back(c);
                }
            }
        }
        // Each required term first gets the same filler text. The assignments after the loop then
        // replace the ones whose content is checked, so they have to come after it.
        for (const auto& term : validate::RequiredTerms()) terms[term] = "Some text";
        // The template must name its language, return mode, keep a space before {mode} and hold
        // {soft}; fault cases break each of these in turn. The quoted 'English' is also the text
        // that the French copies search for and replace.
        terms["Settings/query"] =
            "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
            "{mode}{gender}{age}{round}{soft} ORDER BY RANDOM()";
        terms["Settings/languageflag"] = "en";
        // The daily warning may name alcohol: it says the game needs none.
        terms["Warning/Text"] = "Every sip can be water: the game plays as well without alcohol.";
        // The line starting with # is a comment in the word list, and a trailing * makes an entry
        // match by prefix: "bourr*" catches "bourrée". The phrase "cul sec" shows that an entry
        // can be more than one word.
        alcohol = {"# what teens never read", "alcohol", "beer", "wine", "cul sec", "bourr*"};
        drink = {"drink", "drinks", "sip", "sips", "gorgée", "gorgées"};
    }

    fs::path Root() const { return folder.Path(); }

    // The index of the first card of a pack and round.
    std::size_t First(int pack, int round) const {
        // The first match is the start of the whole run, because the constructor adds the cards of
        // a pack and round together. With no match the result is cards.size(), which is not a
        // valid index, so callers must ask for a pack and round that exist.
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i].pack == pack && cards[i].round == round) return i;
        return cards.size();
    }
    // The cards' file line of cards[index].
    static int Line(std::size_t index) { return static_cast<int>(index) + 2; }

    // Writes the files: the cards from line 2, the terms one a line from line 2,
    // the kinds one a line from line 2.
    void Write() const {
        // Each call rewrites the English files from the fields but removes nothing. Files a test
        // adds beside them, such as French.tsv or a source under app, survive a later Write. For
        // the same reason, a file meant to be missing has to be switched off before the first
        // Write.
        const fs::path dir = Root() / "content/cards";
        std::ofstream out(dir / "English.tsv");
        out << catalog::kHeader << "\n";
        std::ofstream kinds;
        // When writeKinds is false the stream is never opened. The writes to it further down then
        // fail quietly and leave no file, so they need no condition of their own.
        if (writeKinds) kinds.open(dir / "English.kinds.tsv");
        kinds << "# id, kind\n";
        for (const auto& c : cards) {
            out << c.id << "\t" << c.pack << "\t" << c.round << "\t" << c.age << "\t" << c.gender << "\t"
                << (c.soft ? 1 : 0) << "\t2\t" << c.statement << "\n";
            // A card with an empty kind gets no line, so the kinds of all later cards move up by
            // one. The helper Kinds(index) is therefore right only while every card before that
            // index has a kind.
            if (!c.kind.empty()) kinds << c.id << "\t" << c.kind << "\n";
        }
        for (const auto& line : extraKinds) kinds << line << "\n";
        auto list = [&](const char* name, const std::vector<std::string>& lines) {
            // An empty list stands for a missing file, not for a file without lines. The word list
            // fault case relies on this when it clears the drink list.
            if (lines.empty()) return;
            std::ofstream file(dir / name);
            for (const auto& line : lines) file << line << "\n";
        };
        list("English.alcohol.txt", alcohol);
        list("English.drink.txt", drink);
        std::ofstream json(Root() / "assets/localization/English.json");
        json << "{\n";
        bool first = true;
        // The map hands out its terms in key order, one to a line after the opening brace.
        // LineOfTerm walks the same map in the same order, and the two must stay in step. dump()
        // escapes line breaks inside a text, so a term cannot spill onto a second line.
        for (const auto& [key, text] : terms) {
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

    // Writes the fields to disk first, so any change made since the last call is what gets
    // validated. Write's streams close when it returns, which puts the files in full on disk
    // before the validator opens them. An empty fits leaves the card-face check out.
    validate::ValidateReport Report(validate::FitCheck fits = {}) const {
        Write();
        validate::ValidateOptions options;
        options.root = Root();
        options.fits = std::move(fits);
        options.postQueries = postQueries;
        return validate::ValidateCatalogue(options);
    }
    std::vector<catalog::Problem> Validate(validate::FitCheck fits = {}) const {
        return Report(std::move(fits)).problems;
    }

    std::vector<FixtureCard> cards;
    // Posting runs the content query for every game setting through the gateway and is slow, so a
    // test whose fault shows without the answers can turn it off.
    bool postQueries = true;
    bool writeKinds = true;
    std::vector<std::string> extraKinds;  // after the cards' kinds
    std::vector<std::string> alcohol;     // empty: no file
    std::vector<std::string> drink;
    std::map<std::string, std::string> terms;

private:
    TempFolder folder{"fendry-validate-test"};
};

// Guards the other tests: a fault case proves something only if the untouched fixture has no
// problems of its own. The counts also show that the validator went through the whole catalogue
// instead of passing for lack of input.
TEST(CatalogValidate, CleanFixturePassesAndPostsEveryGame) {
    Fixture f;
    const auto report = f.Report();
    EXPECT_TRUE(report.problems.empty()) << Joined(report.problems);
    // Every set of packs, gender mix, age, round and soft setting.
    EXPECT_EQ(report.statementsPosted, 31 * 4 * 2 * 4 * 2);
    // The first index is the pack and the second is the round less one, so [2][0] is pack 2, round
    // 1 and [2][3] is pack 2, round 4. The teen counts equal the full 40 and 60 because every card
    // is for both ages.
    EXPECT_EQ(report.coverage.at("English")[2][0].teen, 40);
    EXPECT_EQ(report.coverage.at("English")[2][3].teen, 60);
    // Pack 1, round 3 has 60 cards cycling through eight kinds, which is seven full cycles and
    // four cards more. Vote is second in the cycle, so it gets one of those four: 7 + 1 = 8.
    EXPECT_EQ(report.kinds.at("English")[1][2][static_cast<std::size_t>(validate::Kind::Vote)], 60 / 8 + 1);
}

// One way to spoil the fixture and the problem it must lead to. breakIt changes the fixture's
// fields or adds files. where is a function rather than a fixed text because a term's line depends
// on the keys left after breakIt has run. says needs to be only a part of the message.
struct FaultCase {
    const char* name;
    std::function<void(Fixture&)> breakIt;
    std::function<std::string(const Fixture&)> where;  // "file" or "file:line"
    const char* says;
    const char* never = nullptr;  // a text no problem may hold
    bool posts = false;           // shows only in the answers to the posted queries
};
constexpr bool kPosts = true;

// GoogleTest finds this overload by the argument's type and uses it to print the parameter.
// Without it, a failing case would be shown as raw bytes instead of its name.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// The paths are relative to the validated root, as in the problems' texts. These strings must be
// defined above kFaults: objects at namespace scope in one source file are initialised in order of
// definition, and the table reads them while it is being built.
const std::string kCards = "content/cards/English.tsv";
const std::string kKinds = "content/cards/English.kinds.tsv";
std::string Cards(std::size_t index) {
    return kCards + ":" + std::to_string(Fixture::Line(index));
}
// The kinds file's line of cards[index]: a comment first, then one a card.
std::string Kinds(std::size_t index) {
    return kKinds + ":" + std::to_string(Fixture::Line(index));
}
const std::string kEnglish = "assets/localization/English.json";
std::string Term(const Fixture& f, const std::string& key) {
    return kEnglish + ":" + std::to_string(f.LineOfTerm(key));
}
void SetQuery(Fixture& f, const std::string& text) {
    f.terms["Settings/query"] = text;
}
// Changes cards[First(pack, round)] onwards, count of them.
void ForCards(Fixture& f, int pack, int round, int count, const std::function<void(FixtureCard&)>& change) {
    // The run holds 40 cards in rounds 1 and 2 and 60 in rounds 3 and 4; a larger count would
    // spill into the next round. All calls go through the same function object, so a counter
    // captured by a mutable lambda keeps counting from card to card.
    const std::size_t first = f.First(pack, round);
    for (int i = 0; i < count; ++i) change(f.cards[first + static_cast<std::size_t>(i)]);
}
// A card's line follows from its index alone, so the fixture passed in is ignored. This holds
// while no case inserts or removes cards.
auto Here(std::size_t index) {
    return [index](const Fixture&) { return Cards(index); };
}
auto InFile(const std::string& file) {
    return [file](const Fixture&) { return file; };
}
// An adult card of pack 0, round 1 that is not soft, saying statement.
auto Adult(std::size_t index, std::string statement, std::string age = "A") {
    // Soft is switched off along with the age because many of these statements tell someone to
    // drink, which a soft card may not do. The cases about alcohol pass "B" or "T" as the age,
    // since that rule concerns cards teens get.
    return [index, statement, age](Fixture& f) {
        f.cards[index].age = age;
        f.cards[index].soft = false;
        f.cards[index].statement = statement;
    };
}
// The French catalogue of one card, and the English terms in French.
void AddFrench(Fixture& f, const std::string& statement) {
    // The English files must be on disk before the copy below can be made, so changes to the terms
    // belong before this call. Validate writes the English files again later but leaves the French
    // ones alone.
    f.Write();
    std::ofstream(f.Root() / "content/cards/French.tsv")
        << catalog::kHeader << "\n100001\t0\t1\tA\tB\t0\t2\t" << statement << "\n";
    std::ifstream in(f.Root() / "assets/localization/English.json");
    std::stringstream english;
    english << in.rdbuf();
    std::string french = english.str();
    // Only the language in the query changes, and no line break is added, so each term keeps the
    // line it has in the English file. The length 9 covers the name with both quotes. If the text
    // were not there, replace would throw on the position it gets.
    french.replace(french.find("'English'"), 9, "'French'");
    std::ofstream(f.Root() / "assets/localization/French.json") << french;
}

// Each entry changes as little as its rule allows, and the counts sit just past the limit. Making
// 9 of 40 cards male-only leaves 31 where 32 are needed, and making 25 of 60 adult-only leaves 35
// teen cards where 36 are needed. Entries that end in kPosts are found only by running the query;
// the others do without it.
const FaultCase kFaults[] = {
    // ---- terms and the content query
    {"missing term", [](Fixture& f) { f.terms.erase("Gameplay/next"); }, InFile(kEnglish),
     "term \"Gameplay/next\" is missing"},
    {"term the code names",
     [](Fixture& f) {
         fs::create_directories(f.Root() / "app/menus");
         std::ofstream(f.Root() / "app/menus/Pack.cpp")
             << "// \"Gameplay/commented\" is no use\n"
             << "auto round = loc.Text(\"Gameplay/Round\" + std::to_string(n));\n"
             << "auto title = loc.Text(\"Gameplay/packtitle\");\n";
     },
     InFile(kEnglish), "term \"Gameplay/packtitle\" is missing (used by app/menus/Pack.cpp:3)",
     "Gameplay/Round\""},
    {"empty term", [](Fixture& f) { f.terms["RateUs/Yes"] = "  "; },
     [](const Fixture& f) { return Term(f, "RateUs/Yes"); }, "term \"RateUs/Yes\" is empty"},
    {"key without its space",
     [](Fixture& f) {
         // The right key is removed as well as the wrong one added, as when a space is mistyped.
         // The problem is expected at the wrong key's line, which is looked up after this change.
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
         SetQuery(f,
                  "SELECT question,id,mode FROM Quorbel WHERE language = 'English' "
                  "{mode}{gender}{age}{round}{soft} "
                  "; DELETE FROM Quorbel");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "the server refuses the content query",
     nullptr, kPosts},
    {"query selecting another language's cards",
     [](Fixture& f) {
         // Written directly, since Write handles only the English files. The id 100000 lies far
         // above the fixture's own ids, so the answer it turns up in can be told apart.
         std::ofstream(f.Root() / "content/cards/French.tsv")
             << catalog::kHeader << "\n100000\t0\t1\tB\tB\t1\t2\tTout le monde marque un point.\n";
         // The condition on round holds for every card, so nothing limits the query to its
         // language and the French card comes back with the English ones.
         SetQuery(f, "SELECT question,id,mode FROM Quorbel WHERE round > 0 {mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); },
     "answers a card of another language (id 100000)", nullptr, kPosts},
    {"query selecting only some of its cards",
     [](Fixture& f) {
         // Pack 0 holds ids 1 to 40 in round 1 and 41 to 80 in round 2.
         SetQuery(f,
                  "SELECT question,id,mode FROM Quorbel WHERE language = 'English' AND id < 50 "
                  "{mode}{gender}{age}{round}{soft}");
     },
     [](const Fixture& f) { return Term(f, "Settings/query"); }, "answers 9 cards for packs 0, teen, round 2",
     nullptr, kPosts},

    // ---- rows and coverage, at the raised minimums of both halves of the game
    {"unknown card code", [](Fixture& f) { f.cards[4].age = "X"; }, Here(4), "age"},
    {"too few adult cards with no gender, round 1",
     [](Fixture& f) { ForCards(f, 1, 1, 9, [](FixtureCard& c) { c.gender = "M"; }); }, InFile(kCards),
     "pack 1, round 1: 31 cards for an adult group with no gender chosen, at least 32 needed"},
    {"too few teen cards, round 3",
     [](Fixture& f) { ForCards(f, 2, 3, 25, [](FixtureCard& c) { c.age = "A"; }); }, InFile(kCards),
     "pack 2, round 3: 35 cards for a teen group with no gender chosen, at least 36 needed"},
    {"too few soft cards, round 3",
     [](Fixture& f) { ForCards(f, 2, 3, 41, [](FixtureCard& c) { c.soft = false; }); }, InFile(kCards),
     "pack 2, round 3: 19 cards for a soft adult game with no gender chosen, at least 20 needed"},
    {"too few soft teen cards, round 2",
     [](Fixture& f) { ForCards(f, 3, 2, 25, [](FixtureCard& c) { c.soft = false; }); }, InFile(kCards),
     "pack 3, round 2: 15 cards for a soft teen game with no gender chosen, at least 16 needed"},
    {"too few adult cards, round 4",
     [](Fixture& f) { ForCards(f, 4, 4, 1, [](FixtureCard& c) { c.age = "T"; }); }, InFile(kCards),
     "pack 4, round 4: 59 cards for an adult group of both genders, at least 60 needed"},

    // ---- kinds
    {"kinds file missing", [](Fixture& f) { f.writeKinds = false; }, InFile(kKinds), "missing"},
    {"card without a kind", [](Fixture& f) { f.cards[7].kind.clear(); }, Here(7),
     "card 8 has no kind in content/cards/English.kinds.tsv"},
    {"kind of no card", [](Fixture& f) { f.extraKinds = {"999999\tvote"}; },
     [](const Fixture& f) { return kKinds + ":" + std::to_string(Fixture::Line(f.cards.size() - 1) + 1); },
     "no card 999999 in content/cards/English.tsv"},
    {"two kinds for one card", [](Fixture& f) { f.extraKinds = {"5\tdare"}; },
     [](const Fixture& f) { return kKinds + ":" + std::to_string(Fixture::Line(f.cards.size() - 1) + 1); },
     "card 5 has a kind already (line 6)"},
    {"unknown kind", [](Fixture& f) { f.cards[3].kind = "limerick"; },
     [](const Fixture&) { return Kinds(3); }, "unknown kind \"limerick\""},
    {"a line that is no id and kind", [](Fixture& f) { f.extraKinds = {"12 vote"}; },
     [](const Fixture& f) { return kKinds + ":" + std::to_string(Fixture::Line(f.cards.size() - 1) + 1); },
     "not \"id<TAB>kind\""},
    {"a round 4 form in round 1", [](Fixture& f) { f.cards[2].kind = "who-has-ever"; },
     [](const Fixture&) { return Kinds(2); }, "card 3 is of round 1, where who-has-ever is no kind"},
    {"an instruction kind in round 4", [](Fixture& f) { f.cards[f.First(0, 4)].kind = "vote"; },
     [](const Fixture& f) { return Kinds(f.First(0, 4)); }, "is of round 4, where vote is no kind"},
    {"five kinds in a cell",
     [](Fixture& f) { ForCards(f, 3, 2, 40, [](FixtureCard& c) { c.kind = kInstructionKinds[c.id % 5]; }); },
     InFile(kKinds), "pack 3, round 2: 5 kinds, at least 6 needed"},
    {"one kind above 30 %",
     [](Fixture& f) {
         // 60 cards, 8 votes among them: 11 more make 19 (31 %).
         ForCards(f, 0, 3, 60, [n = 0](FixtureCard& c) mutable {
             // The cards of everyone-who are passed over, so that kind keeps its count and only
             // the share of vote grows. The message gives 19 of 60, or 31.7 %, as 31 %: the
             // fraction is dropped.
             if (c.kind != "vote" && n < 11 && c.kind != "everyone-who") c.kind = "vote", ++n;
         });
     },
     InFile(kKinds), "pack 0, round 3: vote is 19 of 60 cards (31 %), at most 30 %"},
    {"everyone-who above 25 %",
     [](Fixture& f) {
         // 40 cards, 5 of everyone-who: the 5 dares and the first race make 11 (27 %).
         ForCards(f, 1, 2, 40, [races = 0](FixtureCard& c) mutable {
             // The counter is reached only for a race, because the test for dare comes first and
             // ends the check when it holds. Five cards of everyone-who, five dares and one race
             // make 11. Seven kinds remain, so the rule of at least six is still kept.
             if (c.kind == "dare" || (c.kind == "race" && races++ == 0)) c.kind = "everyone-who";
         });
     },
     InFile(kKinds), "pack 1, round 2: everyone-who is 11 of 40 cards (27 %), at most 25 %"},
    {"three forms in round 4",
     [](Fixture& f) {
         ForCards(f, 2, 4, 60, [](FixtureCard& c) {
             if (c.kind == "who-can") c.kind = "right-now";
         });
     },
     InFile(kKinds), "pack 2, round 4: 3 statement forms, at least 4 needed"},
    {"who-has-ever above 60 %",
     [](Fixture& f) {
         // 60 cards, 15 of who-has-ever: 22 more make 37 (61 %).
         ForCards(f, 4, 4, 60, [n = 0](FixtureCard& c) mutable {
             // Cards of who-can are left alone, and 8 of the 30 right-now and this-week cards
             // remain after 22 have changed. All four forms are thus still present, and the share
             // of who-has-ever is the only kind rule broken.
             if (c.kind != "who-has-ever" && c.kind != "who-can" && n < 22) c.kind = "who-has-ever", ++n;
         });
     },
     InFile(kKinds), "pack 4, round 4: who-has-ever is 37 of 60 cards (61 %), at most 60 %"},

    // ---- words
    {"word list missing", [](Fixture& f) { f.drink.clear(); }, InFile("content/cards/English.drink.txt"),
     "missing"},
    {"alcohol on a teen card", Adult(10, "Everyone who likes beer drinks.", "B"), Here(10),
     "a card teens get (age B) names alcohol (\"beer\")"},
    {"alcohol by a listed prefix", Adult(11, "Everyone who ever came home bourrée drinks.", "T"), Here(11),
     "a card teens get (age T) names alcohol (\"bourr*\")"},
    {"alcohol in a term teens see", [](Fixture& f) { f.terms["Level/teen"] = "Teens, with wine"; },
     [](const Fixture& f) { return Term(f, "Level/teen"); }, "term \"Level/teen\": names alcohol (\"wine\")"},
    {"downing a drink", Adult(12, "The last one to sit down has to finish their drink."), Here(12),
     "no card may ask for \"finish their drink\""},
    {"cul sec", Adult(13, "Le dernier boit cul sec."), Here(13), "no card may ask for \"cul sec\""},
    {"shots", Adult(14, "Whoever laughs first takes two shots."), Here(14), "no card may ask for \"shots\""},
    {"driving", Adult(15, "The one driving home drinks water."), Here(15), "\"driving\""},
    {"drinking on a soft card", [](Fixture& f) { f.cards[16].statement = "Everyone who sings drinks."; },
     Here(16), "a soft card tells someone to drink (\"drinks\")"},
    {"four sips", Adult(17, "Everyone who sings takes 4 sips."), Here(17),
     "names 4 sips: a card's own amount is 1 to 3 sips"},
    {"sips in words", Adult(18, "Qui chante boit quatre gorgées."), Here(18), "names 4 gorgées"},
    {"drinking twice", Adult(19, "The tallest player drinks twice."), Here(19), "multiplies the sips"},
    {"double the sips", Adult(20, "The loser takes double the sips."), Here(20), "multiplies the sips"},
    {"x2", Adult(21, "Everyone in red: sips x2."), Here(21), "multiplies the sips"},
    {"markup in a card", [](Fixture& f) { f.cards[22].statement = "Everyone in <b>red</b> scores a point."; },
     Here(22), "markup"},
    {"near-duplicate",
     [](Fixture& f) { f.cards[8].statement = "EVERYONE who owns a thing3... scores a POINT!"; }, Here(8),
     "says nearly the same as line 4 (id 3)"},

    // ---- characters and typography
    {"an invisible character in a card",
     [](Fixture& f) { f.cards[23].statement = "Everyone who owns a thing\u200B24 scores a point."; },
     Here(23), "an invisible or direction control character (U+200B)"},
    {"a direction override in a term", [](Fixture& f) { f.terms["RateUs/No"] = "No \u202Ethanks"; },
     [](const Fixture& f) { return Term(f, "RateUs/No"); }, "U+202E"},
    {"a French card without its narrow space",
     [](Fixture& f) { AddFrench(f, "Qui a déjà chanté sous la douche ?"); },
     InFile("content/cards/French.tsv:2"), "a space before \"?\": French takes a narrow no-break space"},
    {"a straight apostrophe in a French term",
     [](Fixture& f) {
         // Set before AddFrench, which copies the English terms as they stand at that moment.
         f.terms["Level/teen"] = "Pas d'alcool";
         AddFrench(f, "Qui a déjà chanté sous la douche\u202F?");
     },
     [](const Fixture& f) {
         // The English map can supply the line in the French file because the copy has the same
         // terms on the same lines.
         return "assets/localization/French.json:" + std::to_string(f.LineOfTerm("Level/teen"));
     },
     "term \"Level/teen\": a straight apostrophe"},
};

class CatalogValidateFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CatalogValidateFault, IsNamedWithFileAndLine) {
    Fixture f;
    // Posting every game through the gateway is most of a run's time, so only
    // the faults that show in the answers pay for it.
    f.postQueries = GetParam().posts;
    // breakIt has to run before Validate, which writes the changed fields to disk, and where is
    // asked after it, when the terms have their final lines.
    GetParam().breakIt(f);
    const auto problems = f.Validate();
    const std::string where = GetParam().where(f);
    bool found = false;
    for (const auto& p : problems) {
        const std::string text = p.Text();
        // The place must stand at the very start of the text and be followed by a colon and a
        // space. A case that expects only a file is therefore not met by a problem at one of its
        // lines: "English.tsv: " does not match "English.tsv:12: ". Other problems may turn up
        // beside the wanted one.
        found =
            found || (text.rfind(where + ": ", 0) == 0 && text.find(GetParam().says) != std::string::npos);
    }
    // A case without a forbidden text looks for a control character that no message is expected to
    // hold, so the same loop serves both.
    const std::string never = GetParam().never ? GetParam().never : "\x01";
    for (const auto& p : problems) EXPECT_EQ(p.Text().find(never), std::string::npos) << p.Text();
    EXPECT_TRUE(found) << "wanted " << where << ": ..." << GetParam().says << "\ngot:\n" << Joined(problems);
}

// GoogleTest accepts only letters, digits and underscores in these names and refuses duplicates,
// so two faults must not differ in punctuation alone. The cast is needed because isalnum is
// undefined for a negative char.
INSTANTIATE_TEST_SUITE_P(Faults, CatalogValidateFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name;
    for (char c : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
});

// The limits hold at their edges: a share of exactly 30 %, 25 % or 60 % and
// exactly six kinds or four forms pass.
TEST(CatalogValidate, KindLimitsAllowTheirEdges) {
    Fixture f;
    // Pack 0, round 3 (60 cards): 18 votes, 15 everyone-who, the rest over four kinds.
    ForCards(f, 0, 3, 60, [n = 0](FixtureCard& c) mutable {
        const int i = n++;
        // 18 of 60 is exactly 30 % and 15 of 60 exactly 25 %. The other 27 cards go to entries 2
        // to 5, from point to rule, so the cell also has just the six kinds it needs.
        c.kind = i < 18 ? "vote" : i < 33 ? "everyone-who" : kInstructionKinds[2 + i % 4];
    });
    // Pack 1, round 1 (40 cards): exactly six kinds.
    ForCards(f, 1, 1, 40, [n = 0](FixtureCard& c) mutable { c.kind = kInstructionKinds[2 + n++ % 6]; });
    // Pack 2, round 4 (60 cards): 36 who-has-ever, the rest over the other three forms.
    ForCards(f, 2, 4, 60, [n = 0](FixtureCard& c) mutable {
        const int i = n++;
        // 36 of 60 is exactly 60 %. The remaining 24 cards take entries 1 to 3 in turn, eight
        // each, so all four forms are present.
        c.kind = i < 36 ? "who-has-ever" : kForms[1 + i % 3];
    });
    const auto problems = f.Validate();
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// --shares prints each cell's kinds with their counts and shares.
TEST(CatalogValidate, SharesAreReported) {
    Fixture f;
    // These shares, 25 % and 75 %, break the limits on purpose. The listing must still show them,
    // and this test does not look at the problems.
    ForCards(f, 3, 1, 40, [n = 0](FixtureCard& c) mutable { c.kind = n++ < 10 ? "everyone-who" : "vote"; });
    std::ostringstream out;
    validate::PrintShares(f.Report(), out);
    const std::string text = out.str();
    EXPECT_NE(text.find("English pack 3 round 1 (40): everyone-who 10 (25 %) vote 30 (75 %)\n"),
              std::string::npos)
        << text;
    // The expected text stops after two of the four forms, so it checks the start of the line
    // only. 60 cards over four forms give 15 each, or 25 %.
    EXPECT_NE(text.find("English pack 0 round 4 (60): who-has-ever 15 (25 %) right-now 15 (25 %)"),
              std::string::npos)
        << text;
}

// Near-duplicates are judged on words: case, punctuation, apostrophes (straight
// or typographic), the commonest small words and words that only say who do
// not make two cards differ.
TEST(CatalogValidate, SimilarityComparesNormalisedWords) {
    struct Pair {
        const char* a;
        const char* b;
        bool near;
    };
    // The last two pairs mark the boundary. Swapping man for woman, along with the pronouns,
    // leaves the same card, while swapping the thing to be named makes another card although the
    // rest of the wording is equal.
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
    // A score equal to kNearDuplicate already counts as near.
    for (const auto& p : pairs)
        EXPECT_EQ(validate::Similarity(p.a, p.b) >= validate::kNearDuplicate, p.near) << p.a << " | " << p.b;
}

// A placeholder is stray unless the game's code fills it in.
TEST(CatalogValidate, PlaceholdersTheCodeFillsAreNotStray) {
    Fixture f;
    fs::create_directories(f.Root() / "app/custom");
    // The validator looks through the sources under the root's app folder. The quoted "{limit}"
    // there is what makes the placeholder known; nothing in the fixture's code mentions {count},
    // which is used further down.
    std::ofstream(f.Root() / "app/custom/Editor.cpp") << "const std::string placeholder = \"{limit}\";\n";
    f.terms["Gameplay/next"] = "At most {limit} characters";
    // The second Validate builds the failure message and runs only if the expectation fails, so a
    // passing run validates once here.
    EXPECT_TRUE(f.Validate().empty()) << Joined(f.Validate());
    f.terms["Gameplay/next"] = "At most {count} characters";
    const auto problems = Joined(f.Validate());
    EXPECT_NE(problems.find(Term(f, "Gameplay/next") + ": term \"Gameplay/next\" holds a stray placeholder"),
              std::string::npos)
        << problems;
}

// Terms across a language's files and across languages.
TEST(CatalogValidate, TermsAgreeAcrossFilesAndLanguages) {
    Fixture f;
    // This test calls ValidateCatalogue itself instead of going through the fixture's Report, so
    // the files have to be written by hand. The extra files are then added beside them.
    f.Write();
    // A language's terms can be spread over its main file and the files in the folder of the same
    // name. Gameplay/next is in both, which is the clash wanted; Menus/only is in this one alone
    // and serves the second half of the test.
    std::ofstream(f.Root() / "assets/localization/English/Extra.json")
        << "{\n  \"Gameplay/next\": \"Next\",\n"
        << "  \"Menus/only\": \"Only here\"\n}\n";
    validate::ValidateOptions options;
    options.root = f.Root();
    const auto problems = validate::ValidateCatalogue(options).problems;
    const std::string all = Joined(problems);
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
    french.replace(french.find("'English'"), 9, "'French'");
    // The copy is made from English.json only, so French lacks what Extra.json added. The next
    // call reads the folder afresh, and the same options can be used again.
    std::ofstream(f.Root() / "assets/localization/French.json") << french;
    const auto withFrench = Joined(validate::ValidateCatalogue(options).problems);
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
    // CardChallenge has its own size of 150 x 210, unlike the 400 x 560 of PositionTransi, so a
    // reader that took the card's resting size would fail the checks on the box.
    std::ofstream(root.Path() / "assets/layouts/templates/CardView.json") << R"({
      "name": "CardView",
      "children": [
        {"name": "PositionTransi", "pos": [0, 40], "size": [400, 560]},
        {"name": "CardChallenge", "size": [150, 210], "children": [
          {"name": "CardUp", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0], "children": [
            {"name": "Content", "anchorMin": [0.1, 0], "anchorMax": [0.9, 1], "size": [-20, -248],
             "components": [{"type": "Text", "fontSize": 34, "minFontSize": 21, "bold": true,
                             "align": "center", "verticalAlign": "middle"}]}]}]}]})";
    const auto face = validate::ReadCardFace(root.Path());
    // The label spans the anchors 0.1 to 0.9, which is 320 of the 400 wide card, and its size of
    // -20 brings that to 300. In height it spans the whole 560, less 248, which leaves 312.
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
    validate::CardFace face;
    // The box is small and the text may shrink no further than 22 pixels, so a statement within
    // the catalogue's length limit can still be too long for it.
    face.box = {260, 120};
    face.style.pixelSize = 30;
    face.style.minPixelSize = 22;
    face.source = "a small face";
    const auto fits = validate::MakeCardFaceCheck(kSource, face);
    EXPECT_EQ(fits("Everyone who sings drinks."), std::nullopt);
    const std::string wall =
        "Everyone who has ever fallen asleep in a cinema, on a bus, at a wedding and during a "
        "very long speech about the history of the local football club drinks.";
    // Makes sure the statement is not refused for its number of characters, so that the fit on the
    // face is what is tested. The text is plain ASCII, so its size in bytes is its length in
    // characters.
    ASSERT_LE(wall.size(), catalog::kMaxStatementChars);
    EXPECT_NE(fits(wall), std::nullopt);

    Fixture f;
    f.cards[2].statement = wall;
    f.cards[2].soft = false;  // a soft card may not say "drinks"
    const auto problems = f.Validate(fits);
    ASSERT_FALSE(problems.empty());
    EXPECT_EQ(problems[0].Text().rfind(Cards(2) + ": the statement does not fit the card face", 0), 0u)
        << Joined(problems);
}

}  // namespace
