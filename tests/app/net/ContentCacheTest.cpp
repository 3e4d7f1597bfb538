// The cards kept for playing offline, over a temporary data folder: which kept
// cards a later query gets, what an answer replaces, the bound, and the file
// across starts.
#include "app/net/ContentCache.h"

#include <gtest/gtest.h>

#include <set>

#include "base/TempFolder.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace {

using ChallengeClass::TamskChallenge;
using net::ContentAsk;
using net::ContentCache;

TamskChallenge Card(int id, int pack, int round, const char* gender, const char* age, bool soft = false) {
    TamskChallenge c;
    c.id = id;
    c.mode = pack;
    c.round = round;
    c.gender = gender;
    c.age = age;
    c.soft = soft;
    c.question = "card " + std::to_string(id);
    return c;
}

ContentAsk Ask(std::vector<int> packs, bool male, bool female, bool adult = true, int round = 2,
               bool soft = false, const char* language = "English") {
    return {language,
            {.packs = std::move(packs),
             .male = male,
             .female = female,
             .adult = adult,
             .round = round,
             .soft = soft}};
}

std::set<int> Ids(const std::vector<TamskChallenge>& cards) {
    std::set<int> ids;
    for (const auto& c : cards) ids.insert(c.id);
    return ids;
}

class ContentCacheTest : public ::testing::Test {
protected:
    TempFolder dir{"fendry-cache"};
    engine::Log log = engine::Log::MemoryOnly();
    engine::DataFolder files{dir.Path()};
};

// A mixed group's answer for packs 0 and 1, adult, content round 2; each
// later query gets the kept cards its own clauses select.
TEST_F(ContentCacheTest, ALaterQueryGetsTheKeptCardsItsClausesSelect) {
    ContentCache cache(files, log);
    cache.Keep(Ask({0, 1}, true, true),
               {Card(1, 0, 2, "B", "B"), Card(2, 0, 2, "M", "A"), Card(3, 0, 2, "W", "B"),
                Card(4, 1, 2, "B", "A"), Card(5, 0, 2, "B", "B", true)});
    const struct {
        const char* name;
        ContentAsk ask;
        std::set<int> ids;
    } cases[] = {
        {"the same query", Ask({0, 1}, true, true), {1, 2, 3, 4, 5}},
        {"a group of men", Ask({0, 1}, true, false), {1, 2, 4, 5}},
        {"a group without genders", Ask({0, 1}, false, false), {1, 4, 5}},
        {"one pack", Ask({1}, true, true), {4}},
        {"another content round", Ask({0, 1}, true, true, true, 3), {}},
        {"the teen setting was never asked", Ask({0, 1}, true, true, false), {}},
        {"soft mode keeps its own answers", Ask({0, 1}, true, true, true, 2, true), {}},
        {"another language", Ask({0, 1}, true, true, true, 2, false, "French"), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(Ids(cache.CardsFor(c.ask)), c.ids) << c.name;
    EXPECT_TRUE(cache.HoldsLanguage("English"));
    EXPECT_FALSE(cache.HoldsLanguage("French"));
}

TEST_F(ContentCacheTest, AnAnswerReplacesOnlyTheCardsItsQuerySelects) {
    ContentCache cache(files, log);
    cache.Keep(Ask({0}, true, true),
               {Card(1, 0, 2, "B", "B"), Card(2, 0, 2, "M", "B"), Card(3, 0, 2, "W", "B")});
    cache.Keep(Ask({0}, true, true, true, 3), {Card(9, 0, 3, "B", "B")});
    // A group of men asks again: card 2 is gone from the server, 4 is new;
    // the women's card 3 and round 3's card are not theirs to judge.
    cache.Keep(Ask({0}, true, false), {Card(1, 0, 2, "B", "B"), Card(4, 0, 2, "M", "B")});
    EXPECT_EQ(Ids(cache.CardsFor(Ask({0}, true, true))), (std::set<int>{1, 3, 4}));
    EXPECT_EQ(Ids(cache.CardsFor(Ask({0}, true, true, true, 3))), (std::set<int>{9}));
    // An answer of nothing is the server's word too.
    cache.Keep(Ask({0}, false, false), {});
    EXPECT_EQ(Ids(cache.CardsFor(Ask({0}, true, true))), (std::set<int>{3, 4}));
}

TEST_F(ContentCacheTest, TheOldestAnswersGoFirstBeyondTheBound) {
    ContentCache cache(files, log, 5);
    cache.Keep(Ask({0}, false, false), {Card(1, 0, 2, "B", "B"), Card(2, 0, 2, "B", "B")});
    cache.Keep(Ask({1}, false, false), {Card(3, 1, 2, "B", "B"), Card(4, 1, 2, "B", "B")});
    cache.Keep(Ask({2}, false, false), {Card(5, 2, 2, "B", "B")});
    // Pack 0 is asked again: its cards are now the newest.
    cache.Keep(Ask({0}, false, false), {Card(1, 0, 2, "B", "B"), Card(2, 0, 2, "B", "B")});
    cache.Keep(Ask({3}, false, false), {Card(6, 3, 2, "B", "B"), Card(7, 3, 2, "B", "B")});
    EXPECT_EQ(cache.Count(), 5u);
    EXPECT_EQ(Ids(cache.CardsFor(Ask({0, 1, 2, 3}, false, false))), (std::set<int>{1, 2, 5, 6, 7}));
}

TEST_F(ContentCacheTest, TheCardsOutliveTheProgramAndABrokenFileIsPutAside) {
    const std::vector<TamskChallenge> answer{Card(1, 0, 2, "W", "A", true), Card(2, 0, 2, "B", "B", true)};
    {
        ContentCache cache(files, log);
        cache.Keep(Ask({0}, false, true, true, 2, true), answer);
    }
    ContentCache later(files, log);
    EXPECT_EQ(later.CardsFor(Ask({0}, false, true, true, 2, true)), answer) << "each card with all its codes";

    ASSERT_TRUE(files.WriteText(std::string(ContentCache::kFileName), "{\"array\":[{\"card\":").Ok());
    ContentCache broken(files, log);
    EXPECT_EQ(broken.Count(), 0u);
    EXPECT_TRUE(files.Exists(std::string(ContentCache::kFileName) + ".bad"));
    EXPECT_TRUE(log.Contains("ContentCache:"));
    broken.Keep(Ask({0}, false, false), {Card(3, 0, 2, "B", "B")});
    EXPECT_EQ(ContentCache(files, log).Count(), 1u);
}

}  // namespace
