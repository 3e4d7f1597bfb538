// The content query builder: clauses and the order of replacement, as one
// table of cases over small templates.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/net/ContentQuery.h"

namespace {

using PlayerClass::Player;

// Fills small templates through net::FillContentQuery and compares the whole resulting string,
// spaces included. Each case sets out the modes, players, age setting, round table, round and soft
// flag, and most templates hold just the placeholder under test. The two round tables are shared
// by the cases.
constexpr std::array<int, 6> roundA{0, 1, 2, 3, 3, 4};
// The round number itself is the index: round 5 reads entry 5, which is 4 in both tables. They
// differ only at index 1, so a first round asks for round 1 with roundA and round 2 with roundB.
constexpr std::array<int, 6> roundB{0, 2, 2, 3, 3, 4};

// One row of the table. A row fills in every input even if its template has no placeholder for it;
// such inputs must leave no mark on the result.
struct QueryCase {
    const char* name;
    std::string templateText;
    std::vector<int> modes;
    std::vector<std::shared_ptr<Player>> players;
    bool adult;
    std::array<int, 6> table;
    int round;
    bool soft;
    std::string expected;
};

// Only the gender matters to the query, so the other arguments are fixed. An empty string stands
// for a player who chose none, and adds nothing beyond the 'B' that the gender clause always
// holds.
std::shared_ptr<Player> P(const char* gender) {
    return std::make_shared<Player>("n", gender, 0);
}

TEST(ContentQuery, FillsEveryPlaceholderInOrder) {
    // The mode clause ends with a space and the gender clause begins with one, which is why the
    // expected text has two spaces between them. With soft off its placeholder becomes nothing, so
    // the round clause runs straight into " LIMIT 9".
    const std::string full =
        "SELECT * FROM Quorbel WHERE language = 'English' {mode}{gender}{age}{round}{soft} LIMIT 9";
    // clang-format off
    const QueryCase cases[] = {
        {"single pack 2, no gender, teen, first round of the day's first game", full, {2}, {P(""), P("")}, false, roundB,
         1, false,
         "SELECT * FROM Quorbel WHERE language = 'English' AND ( mode = 2 )  AND (gender='B')  AND ( age = 'T' OR age "
         "= 'B' ) AND round = 2 LIMIT 9"},
        {"packs 0 and 3 in list order", "x {mode}|", {0, 3}, {}, false, roundA, 1, false,
         "x AND ( mode = 0 OR mode = 3 ) |"},
        {"three packs", "{mode}", {4, 1, 2}, {}, false, roundA, 1, false, "AND ( mode = 4 OR mode = 1 OR mode = 2 ) "},
        {"two male and one unchosen", "{gender}", {0}, {P("male"), P(""), P("male")}, false, roundA, 1, false,
         " AND (gender='B' OR gender='M') "},
        {"both genders give B, M, W whatever the players' order", "{gender}", {0}, {P("female"), P("male")}, false,
         roundA, 1, false, " AND (gender='B' OR gender='M' OR gender='W') "},
        {"female only", "{gender}", {0}, {P("female")}, false, roundA, 1, false, " AND (gender='B' OR gender='W') "},
        {"gender compared exactly", "{gender}", {0}, {P("Male"), P("FEMALE"), P(" male")}, false, roundA, 1, false,
         " AND (gender='B') "},
        {"adult setting", "{age}", {0}, {}, true, roundA, 1, false, " AND ( age = 'A' OR age = 'B' )"},
        {"teen setting", "{age}", {0}, {}, false, roundA, 1, false, " AND ( age = 'T' OR age = 'B' )"},
        {"first round of a later game that day", "{round}", {0}, {}, false, roundA, 1, false, " AND round = 1"},
        {"fifth round, table A", "{round}", {0}, {}, false, roundA, 5, false, " AND round = 4"},
        {"fifth round, table B", "{round}", {0}, {}, false, roundB, 5, false, " AND round = 4"},
        {"third round", "{round}", {0}, {}, false, roundB, 3, false, " AND round = 3"},
        {"soft on", "a{soft}b", {0}, {}, false, roundA, 1, true, "a AND soft = '1'b"},
        {"soft off leaves no trace", "a{soft}b{soft}c", {0}, {}, false, roundA, 1, false, "abc"},
        {"round twice gets the clause at both places", "{round}|{round}", {0}, {}, false, roundA, 2, false,
         " AND round = 2| AND round = 2"},
        {"every placeholder everywhere it occurs", "{mode}{mode}{age}{age}", {1}, {}, true, roundA, 1, false,
         "AND ( mode = 1 ) AND ( mode = 1 )  AND ( age = 'A' OR age = 'B' ) AND ( age = 'A' OR age = 'B' )"},
        {"a template without placeholders is posted unchanged", "SELECT 1", {0}, {P("male")}, true, roundA, 3, true,
         "SELECT 1"},
        {"an unknown brace word is left alone", "{Mode}{rounds}", {0}, {}, false, roundA, 1, false, "{Mode}{rounds}"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Designated initializers must follow the order in which the fields are declared, so a
        // reordering there has to be repeated here.
        const std::string filled = net::FillContentQuery({.templateText = c.templateText,
                                                          .modes = c.modes,
                                                          .players = c.players,
                                                          .adultIsOn = c.adult,
                                                          .roundTable = c.table,
                                                          .round = c.round,
                                                          .soft = c.soft});
        EXPECT_EQ(filled, c.expected) << c.name;
    }
}

}  // namespace
