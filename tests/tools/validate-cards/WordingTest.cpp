// What a card may say, by who gets it, and how French is set: one table of
// statements each for the wording rules and French typography, the near
// misses beside the faults so a rule that reaches too far fails as well.
#include <gtest/gtest.h>

#include "tools/validate-cards/Typography.h"
#include "tools/validate-cards/Wording.h"

namespace {

using validate::CardWordingProblems;

// The order of the two lists counts: the first holds words for alcohol, the second words that tell
// someone to drink. "wine" is refused by the card's age, "sip" by its soft flag. An entry is a
// whole word, a stem with a star ("bourr*" catches "bourrés") or a phrase. English and French
// share each list, so a row need not say which language it is in.
validate::LanguageWords Lists() {
    return {validate::WordList({"beer", "wine", "alcool", "bourr*", "get drunk"}),
            validate::WordList({"drink", "drinks", "sip", "sips", "boit", "gorgée", "gorgées"})};
}

TEST(CardWording, RefusesWhatItsSettingMayNotHear) {
    struct Case {
        const char* age;
        bool soft;
        const char* statement;
        const char* says;  // nullptr: no problem
    };
    // Numbers may be spelled out and stand a word away from the sips: "cinq petites gorgées" must
    // be reported as 5, while "three more sips" stays within 3. The near misses fix where matching
    // stops: "screenshot" holds "shot" inside a longer word, and the 5 of "5 cousins" counts no
    // sips.
    const Case cases[] = {
        // Alcohol: teens never, adults may.
        {"A", false, "Everyone who has spilled wine on a sofa drinks.", nullptr},
        {"B", false, "Everyone who has spilled wine on a sofa drinks.", "names alcohol (\"wine\")"},
        {"T", false, "Qui a déjà goûté l’alcool de son oncle boit.", "names alcohol (\"alcool\")"},
        {"T", false, "Everyone who ever came home bourrés drinks.", "(\"bourr*\")"},
        {"T", false, "Everyone who ever tried to GET DRUNK drinks.", "(\"get drunk\")"},
        {"T", false, "Everyone who owns a beermat collection takes a sip.", nullptr},
        // Nothing sexual for teens.
        {"T", false, "Everyone who has been to a nude beach drinks.", "holds \"nude\""},
        // Downing, shots and driving: never.
        {"A", false, "The loser downs their drink.", "\"downs their drink\""},
        {"A", false, "Whoever laughs takes a shot.", "\"shot\""},
        {"A", false, "Whoever has the blurriest screenshot drinks.", nullptr},
        {"A", false, "The last one to sit down drinks.", nullptr},
        // Soft cards never make anyone drink.
        {"B", true, "Everyone who sings scores a point.", nullptr},
        {"B", true, "Everyone who sings takes a sip.", "a soft card tells someone to drink (\"sip\")"},
        {"B", true, "Celui qui chante boit.", "(\"boit\")"},
        // The card's own amount: 1 to 3 sips, never a multiple.
        {"A", false, "Everyone who sings takes 3 sips.", nullptr},
        {"A", false, "Everyone who sings takes three more sips.", nullptr},
        {"A", false, "Everyone who sings takes 4 sips.", "names 4 sips"},
        {"A", false, "Everyone who sings takes 0 sips.", "names 0 sips"},
        {"A", false, "Qui chante boit deux gorgées.", nullptr},
        {"A", false, "Qui chante boit cinq petites gorgées.", "names 5 gorgées"},
        {"A", false, "Everyone who has 5 cousins drinks.", nullptr},
        {"A", false, "The chosen one drinks twice.", "multiplies the sips"},
        {"A", false, "Qui perd boit deux fois.", "multiplies the sips"},
        {"A", false, "The loser takes double the sips.", "multiplies the sips"},
        {"A", false, "The loser drinks x3.", "multiplies the sips"},
        {"A", false, "The loser drinks ×2.", "multiplies the sips"},
        {"A", false, "Everyone who has been on a double date drinks.", nullptr},
        {"A", false, "Everyone who changed their name more than three times drinks.", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh card for each row, so nothing carries over from the row before; fields not set
        // here keep their defaults.
        server::catalog::Card card;
        card.age = c.age;
        card.soft = c.soft;
        card.statement = c.statement;
        const auto problems = CardWordingProblems(card, Lists());
        if (!c.says) {
            // The streamed message is evaluated only when the expectation fails, so problems[0] is
            // never read from an empty list.
            EXPECT_TRUE(problems.empty()) << c.statement << ": " << problems[0];
            continue;
        }
        bool found = false;
        // One card can break several rules, so the wanted words may stand in any of the problems;
        // their order is not tested.
        for (const auto& p : problems) found = found || p.find(c.says) != std::string::npos;
        EXPECT_TRUE(found) << c.statement << " wants " << c.says
                           << (problems.empty() ? "" : ", got " + problems[0]);
    }
}

// Teens see every screen's text but the content query and the daily warning.
TEST(CardWording, TermsTeensSeeNameNoAlcohol) {
    EXPECT_NE(validate::TermWordingProblem("A glass of wine for the winner", Lists()), std::nullopt);
    // "Sips" and "drinks" are both in the second list, yet the term passes: only the alcohol words
    // count against a term.
    EXPECT_EQ(validate::TermWordingProblem("Sips of soft drinks only", Lists()), std::nullopt);
    EXPECT_TRUE(validate::TeensSee("Level/teen"));
    EXPECT_FALSE(validate::TeensSee("Warning/Text"));
    EXPECT_FALSE(validate::TeensSee("Settings/query"));
}

TEST(FrenchTypography, WantsTheSpacesAndApostropheOfFrenchPrint) {
    struct Case {
        const char* text;
        const char* says;  // nullptr: well set
    };
    const Case cases[] = {
        {"Qui a déjà chanté\u202F? Tout le monde boit\u202F! Enfin\u202F; bref.", nullptr},
        {"Règle\u00A0: «\u00A0Question\u00A0» à 10:30, voir https://exemple.fr", nullptr},
        {"Quoi\u202F?!", nullptr},
        {"Qui a déjà chanté ?", "a space before \"?\""},
        {"Qui a déjà chanté\u00A0?", "a no-break space (U+00A0) before \"?\""},
        {"Qui a déjà chanté?", "no space before \"?\""},
        {"Stop !", "a space before \"!\""},
        {"Enfin ; bref", "before \";\""},
        {"Règle : on boit", "a space before \":\": French takes a no-break space (U+00A0)"},
        {"Règle\u202F: on boit", "a narrow no-break space (U+202F) before \":\""},
        {"« Question\u00A0»", "a space after \"«\""},
        {"«\u00A0Question »", "a space before \"»\""},
        {"L'eau", "a straight apostrophe"},
        {"L’eau", nullptr},
    };
    for (const auto& c : cases) {
        const auto problem = validate::FrenchTypography(c.text);
        if (!c.says) {
            // As above, *problem is read only on failure, when the optional is sure to hold a
            // value.
            EXPECT_EQ(problem, std::nullopt) << c.text << ": " << *problem;
            continue;
        }
        // This must be an ASSERT, since the next line looks inside the optional. A miss here ends
        // the test, and the rows after it are not tried.
        ASSERT_NE(problem, std::nullopt) << c.text;
        EXPECT_NE(problem->find(c.says), std::string::npos) << c.text << ": " << *problem;
    }
}

TEST(Typography, NamesInvisibleCharactersByCodePoint) {
    EXPECT_EQ(validate::InvisibleCharacter("Plain text, with no\u00A0break\u202Fspaces ?"), std::nullopt);
    EXPECT_EQ(validate::InvisibleCharacter("Everyone\u2060 drinks"),
              "an invisible or direction control character (U+2060)");
    // These three bytes are U+FEFF in UTF-8. A \x escape runs on for as long as hex digits follow;
    // the "S" ends it, where a word starting with A to F would be drawn into the escape.
    EXPECT_NE(validate::InvisibleCharacter("\xEF\xBB\xBFStarts with a byte order mark"), std::nullopt);
    EXPECT_NE(validate::InvisibleCharacter("right to left \u2067isolate"), std::nullopt);
}

}  // namespace
