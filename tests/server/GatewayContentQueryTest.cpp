// The English content query template, filled for every game the app can set
// up, against the shipped catalogue: every statement is accepted, answers only
// cards that match its clauses and all of them, and the starter catalogue
// gives every pack and round enough cards for teen, adult and soft games. Each
// statement is asked twice, so that the cached answer is held to it as well.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/ContentQuery.h"
#include "server/catalog/Coverage.h"
#include "server/catalog/Importer.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

const std::filesystem::path kSource = FENDRY_SOURCE_DIR;

// The template as the localisation data holds it, or its known text while
// that file has none.
std::string EnglishTemplate() {
    std::ifstream in(kSource / "assets/localization/English.json");
    if (in) {
        const auto terms = nlohmann::json::parse(in, nullptr, false);
        if (terms.is_object() && terms.contains("Settings/query") && terms["Settings/query"].is_string())
            return terms["Settings/query"].get<std::string>();
    }
    return "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
           "{mode}{gender}{age}{round}{soft} ORDER BY RANDOM()";
}

using QueryGame = base::ContentGame;

class GatewayContentQuery : public ::testing::TestWithParam<teststore::StoreKind> {};

TEST_P(GatewayContentQuery, EveryGameGetsExactlyItsCards) {
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    TESTSTORE_MAKE(store, GetParam(), dir.Path());
    const auto catalogue = kSource / "content/cards/English.tsv";
    auto imported = server::catalog::ImportCatalog(store->location, {catalogue});
    ASSERT_TRUE(imported.Ok()) << imported.ErrorText();
    ASSERT_TRUE(imported.Value().problems.empty()) << imported.Value().problems[0].Text();
    std::vector<server::catalog::Problem> problems;
    const auto cards = server::catalog::ReadCatalogFile(catalogue, problems).cards;
    std::map<std::int64_t, const server::catalog::Card*> byId;
    for (const auto& c : cards) byId[c.id] = &c;

    auto opened = server::OpenGateway(store->location);
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    auto& gateway = *opened.Value();
    const std::string text = EnglishTemplate();

    const std::pair<bool, bool> genderMixes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int statements = 0;
    for (int set = 1; set < 32; ++set) {
        QueryGame g;
        for (int pack = 0; pack < 5; ++pack)
            if (set & (1 << pack)) g.packs.push_back(pack);
        for (auto [male, female] : genderMixes) {
            g.male = male;
            g.female = female;
            for (bool adult : {false, true}) {
                g.adult = adult;
                for (int round = 1; round <= 4; ++round) {
                    g.round = round;
                    for (bool soft : {false, true}) {
                        g.soft = soft;
                        const std::string statement = base::FillContentQuery(text, g);
                        // The second answer comes from the catalogue cache.
                        for (int pass = 0; pass < 2; ++pass) {
                            const server::Reply reply =
                                gateway.Handle(server::Endpoint::Content, statement, std::nullopt);
                            statements += pass == 0;
                            ASSERT_EQ(reply.status, 200) << statement << " -> " << reply.body;
                            const auto rows = nlohmann::json::parse(reply.body);
                            std::set<std::int64_t> got;
                            for (const auto& row : rows) {
                                const auto id = row.at("id").get<std::int64_t>();
                                ASSERT_TRUE(byId.count(id)) << "unknown card " << id;
                                const auto& card = *byId[id];
                                ASSERT_TRUE(server::catalog::GameGets(g, card))
                                    << statement << " answered card " << id;
                                EXPECT_EQ(row.at("question"), card.statement);
                                EXPECT_EQ(row.at("mode"), card.pack);
                                EXPECT_EQ(row.at("soft"), card.soft);
                                EXPECT_EQ(row.at("minplayer"), card.minplayer);
                                got.insert(id);
                            }
                            std::size_t expected = 0;
                            for (const auto& c : cards) expected += server::catalog::GameGets(g, c);
                            ASSERT_EQ(got.size(), expected) << statement;
                            ASSERT_EQ(rows.size(), expected) << "a card twice: " << statement;
                        }
                    }
                }
            }
        }
    }
    EXPECT_EQ(statements, 31 * 4 * 2 * 4 * 2);
}

// Enough cards for a group with no gender chosen: five per pack and round for
// teens and for adults, and five soft ones for each.
INSTANTIATE_TEST_SUITE_P(Stores, GatewayContentQuery, teststore::kBothStores, teststore::KindName);

TEST(GatewayContentQueryCatalogue, StarterCatalogueCoversEveryPackAndRound) {
    std::vector<server::catalog::Problem> problems;
    const auto file = server::catalog::ReadCatalogFile(kSource / "content/cards/English.tsv", problems);
    ASSERT_TRUE(problems.empty()) << problems[0].Text();
    for (int pack = 0; pack <= server::catalog::kMaxPack; ++pack) {
        for (int round = 1; round <= server::catalog::kMaxRound; ++round) {
            for (bool adult : {false, true}) {
                for (bool soft : {false, true}) {
                    QueryGame g{{pack}, false, false, adult, round, soft};
                    int n = 0;
                    for (const auto& c : file.cards) n += server::catalog::GameGets(g, c);
                    EXPECT_GE(n, 5) << "pack " << pack << " round " << round << (adult ? " adult" : " teen")
                                    << (soft ? " soft" : "");
                }
            }
        }
    }
}

}  // namespace
