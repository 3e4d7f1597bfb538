// The catalogue cache behind the content endpoint: cached answers are what
// the database would answer (a fresh random pick for ORDER BY RANDOM()), an
// import drops them, counters and custom cards are never served old, and the
// cache keeps to its memory budget.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "server/catalog/Importer.h"
#include "server/gateway/CatalogCache.h"
#include "server/sql/Parser.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using gatewaytest::Query;
using gatewaytest::WriteFile;

// English cards 1..count: pack id % 2, round 1, both ages and genders.
std::string Catalogue(int count, const std::string& textPrefix = "card") {
    // The rows are tab-separated under the importer's own header. Card 3 becomes id 3, pack 1, and
    // ends in the text "card 3", so a test can work out a card's pack and text from its id alone.
    std::string text = std::string(server::catalog::kHeader) + "\n";
    for (int id = 1; id <= count; ++id)
        text += std::to_string(id) + "\t" + std::to_string(id % 2) + "\t1\tB\tB\t0\t2\t" + textPrefix + " " +
                std::to_string(id) + "\n";
    return text;
}

// On both stores: an import is another process's connection, which the
// gateway learns of through the catalogue generation.
class GatewayCache : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    // The catalogue is imported before the gateway opens, so each test starts with 30 cards, 15 in
    // each pack. A later Import then replaces the catalogue under a gateway that is already
    // running.
    void SetUp() override {
        TESTSTORE_MAKE(store, GetParam(), dir.Path());
        Import(Catalogue(30));
        auto opened = server::OpenGateway(store->location);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        gateway = std::move(opened.Value());
    }

    // Rewrites the one file and imports it into the store without going through the gateway.
    // Problems found in the file are checked apart from the result, because an import can return a
    // value and still list some.
    void Import(const std::string& tsv) {
        WriteFile(file, tsv);
        auto imported = server::catalog::ImportCatalog(store->location, {file});
        ASSERT_TRUE(imported.Ok()) << imported.ErrorText();
        ASSERT_TRUE(imported.Value().problems.empty()) << imported.Value().problems[0].Text();
    }

    // An answer other than 200 is recorded as a failure and becomes an empty array, so its body is
    // not parsed as JSON and the callers' checks on the number of rows fail in turn.
    nlohmann::json Rows(std::string_view statement) {
        const server::Reply reply = gateway->Handle(server::Endpoint::Content, statement, std::nullopt);
        EXPECT_EQ(reply.status, 200) << statement << " -> " << reply.body;
        return reply.status == 200 ? nlohmann::json::parse(reply.body) : nlohmann::json::array();
    }
    server::Reply Post(std::string_view statement) {
        return gateway->Handle(server::Endpoint::StatementPost, statement, std::nullopt);
    }

    // The file's path is built from the folder, and members are initialised in the order they are
    // declared, so the folder must stay above it. The gateway comes last and is therefore
    // destroyed first, before its store.
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::filesystem::path file = dir.Path() / "English.tsv";
    std::unique_ptr<server::Gateway> gateway;
};

INSTANTIATE_TEST_SUITE_P(Stores, GatewayCache, teststore::kBothStores, teststore::KindName);

TEST_P(GatewayCache, RandomAnswersAreFreshPicksOfTheMatchingCards) {
    // Pack 0 holds the 15 even ids.
    const std::string statement =
        "SELECT id,question FROM Quorbel WHERE language = 'English' AND mode = 0 ORDER BY RANDOM() LIMIT 5";
    // One set gathers the ids that ever came, the other each whole answer in its order. The first
    // shows that every card can be picked, the second that the picks differ.
    std::set<std::int64_t> seen;
    std::set<std::vector<std::int64_t>> orders;
    for (int i = 0; i < 200; ++i) {
        const nlohmann::json rows = Rows(statement);
        ASSERT_EQ(rows.size(), 5u) << rows.dump();
        std::vector<std::int64_t> ids;
        for (const auto& row : rows) {
            const auto id = row.at("id").get<std::int64_t>();
            ASSERT_EQ(id % 2, 0) << "a card of another pack: " << rows.dump();
            EXPECT_EQ(row.at("question"), "card " + std::to_string(id));
            ids.push_back(id);
        }
        // A set drops repeats, so five distinct ids mean that no card came twice in one answer.
        EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 5u)
            << "a card twice: " << rows.dump();
        seen.insert(ids.begin(), ids.end());
        orders.insert(ids);
    }
    // An even pick leaves a given card out of one answer with a chance of 10 in 15. Over 200
    // answers that is about 6e-36, so a missing card is not bad luck.
    EXPECT_EQ(seen.size(), 15u) << "some matching cards are never picked";
    // Five of 15 cards can come in 15 * 14 * 13 * 12 * 11 = 360360 orders, so 200 even picks
    // hardly ever repeat. One stored answer served again and again would leave a single order.
    EXPECT_GT(orders.size(), 100u) << "the picks repeat";

    // Without a LIMIT (or a larger one) every matching card comes, each once.
    for (const char* all : {
             "SELECT id FROM Quorbel WHERE language = 'English' AND mode = 1 ORDER BY RANDOM()",
             "SELECT id FROM Quorbel WHERE language = 'English' AND mode = 1 ORDER BY RANDOM() LIMIT 100",
         }) {
        for (int i = 0; i < 3; ++i) {
            std::set<std::int64_t> ids;
            for (const auto& row : Rows(all)) ids.insert(row.at("id").get<std::int64_t>());
            EXPECT_EQ(ids.size(), 15u) << all;
            // Pack 1 holds the odd ids 1 to 29, and a set is sorted, so its first id must be 1.
            EXPECT_EQ(*ids.begin(), 1) << all;
        }
    }
}

TEST_P(GatewayCache, OrderedAnswersStayInTheirOrder) {
    // The second statement is longer than the server keeps checked forms for.
    const std::string statements[] = {
        "SELECT id FROM Quorbel WHERE language = 'English' AND id > 20 ORDER BY id DESC LIMIT 4",
        "SELECT id FROM Quorbel WHERE language = 'English' AND id > 20 AND question <> '" +
            std::string(3000, 'x') + "' ORDER BY id DESC LIMIT 4",
    };
    for (const std::string& statement : statements) {
        // The repeats cover both an answer read from the database and later ones that may come
        // from memory. The whole text is compared, so the order of the rows counts too.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Rows(statement).dump(), R"([{"id":30},{"id":29},{"id":28},{"id":27}])") << i;
    }
}

TEST_P(GatewayCache, AnImportThroughAnotherConnectionIsSeen) {
    const std::string random =
        "SELECT id,question FROM Quorbel WHERE language = 'English' AND round = 1 ORDER BY RANDOM()";
    const std::string ordered = "SELECT id,question FROM Quorbel WHERE language = 'English' ORDER BY id";
    for (int i = 0; i < 2; ++i) {  // filled, then answered from the cache
        EXPECT_EQ(Rows(random).size(), 30u);
        EXPECT_EQ(Rows(ordered).at(0).at("question"), "card 1");
    }
    // The new catalogue keeps ids 1 to 25 with other texts and leaves out 26 to 30, so an old
    // answer shows both by its row count and by its texts.
    Import(Catalogue(25, "new card"));
    // PostgreSQL tells the gateway by a notification, a moment after the
    // commit; SQLite's next read sees it.
    if (store->Postgres()) {
        // Asks again every 10 ms for at most ten seconds. Running out of time is not reported
        // here: the row counts checked below fail instead. The steady clock keeps the limit right
        // if the system time is changed.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (Rows(ordered).size() != 25u && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Both statements were answered before the import, so each is checked for rows left over from
    // then.
    for (const std::string& statement : {random, ordered}) {
        const nlohmann::json rows = Rows(statement);
        ASSERT_EQ(rows.size(), 25u) << statement << ": removed cards are still served";
        for (const auto& row : rows)
            EXPECT_EQ(row.at("question"), "new card " + std::to_string(row.at("id").get<int>())) << statement;
    }
}

TEST_P(GatewayCache, CountersAndCustomCardsAreNeverServedOld) {
    const std::string card = "SELECT question,good,bad FROM Quorbel WHERE language = 'English' AND id = 4";
    const std::string pick =
        "SELECT id,good FROM Quorbel WHERE language = 'English' ORDER BY RANDOM() LIMIT 3";
    // The like count equals i and the dislike count i / 4 in whole numbers: after round 7 the card
    // has 7 likes and 1 dislike. Reading after every write means an answer even one write old
    // fails.
    for (int i = 1; i <= 20; ++i) {
        ASSERT_EQ(Post("UPDATE Quorbel SET good = good+1 WHERE id=4").body, "1");
        if (i % 4 == 0) {
            ASSERT_EQ(Post("UPDATE Quorbel SET bad = bad+1 WHERE id=4").body, "1");
        }
        const nlohmann::json rows = Rows(card);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].at("good"), i);
        EXPECT_EQ(rows[0].at("bad"), i / 4);
        // Only card 4 was ever liked, so any other card in the random pick must still show 0.
        for (const auto& row : Rows(pick)) EXPECT_EQ(row.at("good"), row.at("id") == 4 ? i : 0) << row.dump();
    }

    const std::string mine = "SELECT id,content,ison FROM QuorbelFromUser WHERE user = '77' ORDER BY id";
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const server::Reply inserted = gateway->Handle(
            server::Endpoint::CardInsert,
            "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('77', 'English', 'mine " +
                std::to_string(i) + "')",
            std::nullopt);
        ASSERT_EQ(inserted.status, 200) << inserted.body;
        // The insert answers with the new card's id as plain text, which the statements below put
        // straight into their conditions.
        ids.push_back(inserted.body);
        EXPECT_EQ(Rows(mine).size(), ids.size());
    }
    ASSERT_EQ(Post("UPDATE QuorbelFromUser SET content = 'edited', ison = '0' WHERE id = " + ids[1] +
                   " AND user = '77'")
                  .body,
              "1");
    nlohmann::json rows = Rows(mine);
    ASSERT_EQ(rows.size(), 3u);
    // The list is ordered by id and the ids grow, so row 1 is the second card inserted, the one
    // just edited.
    EXPECT_EQ(rows[1].at("content"), "edited");
    EXPECT_EQ(rows[1].at("ison"), 0);
    ASSERT_EQ(Post("DELETE FROM QuorbelFromUser WHERE id = " + ids[0] + " AND user = '77'").body, "1");
    rows = Rows(mine);
    ASSERT_EQ(rows.size(), 2u);
    // With the oldest card deleted, the edited one moves up to the front.
    EXPECT_EQ(std::to_string(rows[0].at("id").get<int>()), ids[1]);
}

// While another process holds the write lock, writes give up after the lock
// time-out with 503 and Retry-After; reads go on.
TEST(GatewayWriter, AWriteLockHeldElsewhereAnswers503AndReadsGoOn) {
    TempFolder dir;
    const auto db = dir.Path() / "content.db";
    WriteFile(dir.Path() / "English.tsv", Catalogue(4));
    ASSERT_TRUE(server::catalog::ImportCatalog(db, {dir.Path() / "English.tsv"}).Ok());
    server::GatewayOptions options;
    // A short time-out, so the blocked like below gives up after about 0.3 seconds.
    options.busyTimeoutMs = 300;
    options.log = [](std::string_view) {};
    auto opened = server::OpenGateway(db, options);
    ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
    server::Gateway& gateway = *opened.Value();

    sqlite3* other = nullptr;
    // A second connection plays the other process, since SQLite's locks also hold between
    // connections of one process.
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once. A plain BEGIN would take it only at the first
    // write and would leave the like below free to go through.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const server::Reply like = gateway.Handle(server::Endpoint::StatementPost,
                                              "UPDATE Quorbel SET good = good+1 WHERE id=1", std::nullopt);
    EXPECT_EQ(like.status, 503) << like.body;
    EXPECT_GT(like.retryAfterSeconds, 0);
    // One read of each kind: catalogue texts, a counter, and custom cards.
    for (const char* read :
         {"SELECT id FROM Quorbel WHERE language = 'English' ORDER BY RANDOM()",
          "SELECT id,good FROM Quorbel WHERE id = 1", "SELECT id FROM QuorbelFromUser WHERE user = '5'"}) {
        const server::Reply reply = gateway.Handle(server::Endpoint::Content, read, std::nullopt);
        EXPECT_EQ(reply.status, 200) << read << " -> " << reply.body;
    }
    // The lock must be released before the like is sent again, or that one would get 503 too.
    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(gateway
                  .Handle(server::Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id=1",
                          std::nullopt)
                  .body,
              "1");
    // Two likes were sent and only the second was accepted, so the count must be 1, not 2.
    EXPECT_EQ(Query(db, "SELECT good FROM Quorbel WHERE id = 1"), "1\n") << "the refused like was counted";
}

// Cacheable and Key take compiled statements and not text, so each statement is parsed and
// compiled for the content endpoint first.
server::CompiledStatement CompileContent(const std::string& statement) {
    auto parsed = server::sql::Parse(statement);
    EXPECT_TRUE(parsed.Ok()) << parsed.ErrorText();
    auto compiled = server::Compile(server::Endpoint::Content, parsed.Value(), {});
    EXPECT_TRUE(compiled.Ok()) << compiled.ErrorText();
    return compiled.Value();
}

TEST(CatalogCacheBounds, KeepsToItsBudgetAndToTheNewestGeneration) {
    struct Case {
        const char* statement;
        bool cacheable;
    };
    // A counter keeps a statement out of the cache wherever it stands: among the selected columns,
    // in the condition or in the ORDER BY. Statements on custom cards stay out as well.
    const Case cases[] = {
        {"SELECT id,question FROM Quorbel WHERE round = 1 ORDER BY RANDOM()", true},
        {"SELECT id FROM Quorbel ORDER BY id LIMIT 3", true},
        {"SELECT id,good FROM Quorbel WHERE round = 1", false},
        {"SELECT id FROM Quorbel WHERE bad > 3", false},
        {"SELECT id FROM Quorbel ORDER BY good DESC", false},
        {"SELECT id,content FROM QuorbelFromUser WHERE user = '5'", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::CatalogCache::Cacheable(CompileContent(c.statement)), c.cacheable) << c.statement;
    // Random statements that differ only in their LIMIT share an entry; other conditions do not.
    EXPECT_EQ(server::CatalogCache::Key(
                  CompileContent("SELECT id FROM Quorbel WHERE round = 1 ORDER BY RANDOM() LIMIT 2")),
              server::CatalogCache::Key(
                  CompileContent("SELECT id FROM Quorbel WHERE round = 1 ORDER BY RANDOM()")));
    EXPECT_NE(
        server::CatalogCache::Key(CompileContent("SELECT id FROM Quorbel WHERE round = 1 ORDER BY RANDOM()")),
        server::CatalogCache::Key(
            CompileContent("SELECT id FROM Quorbel WHERE round = 2 ORDER BY RANDOM()")));
    // In SQL a doubled quote inside a literal is one quote, so the first value is a'b. The key
    // must keep the whole value and not end at the quote.
    EXPECT_NE(server::CatalogCache::Key(CompileContent("SELECT id FROM Quorbel WHERE language = 'a''b'")),
              server::CatalogCache::Key(CompileContent("SELECT id FROM Quorbel WHERE language = 'a'")));

    constexpr std::size_t kBudget = 64 * 1024;
    server::CatalogCache cache(kBudget);
    // Builds an entry by hand with one row of the given length and the same number as its size, so
    // the sums below are easy to follow.
    auto entry = [](std::int64_t generation, std::size_t bytes) {
        auto e = std::make_shared<server::CatalogCache::Entry>();
        e->generation = generation;
        e->rows.assign(1, std::string(bytes, 'x'));
        e->bytes = bytes;
        return e;
    };
    // The budget is 65536 bytes and each entry counts 5000, so at most 13 fit. Storing 100 forces
    // the cache to drop entries, and the size is checked after every store, not only at the end.
    for (int i = 0; i < 100; ++i) {
        cache.Store("key " + std::to_string(i), entry(1, 5000));
        EXPECT_LE(cache.Bytes(), kBudget);
    }
    EXPECT_GT(cache.Entries(), 0u);
    // An entry as large as the whole budget is not kept, and it must not push out the others: the
    // newest small entry is still found afterwards.
    cache.Store("too large", entry(1, kBudget));
    EXPECT_EQ(cache.Find("too large", 1), nullptr);
    EXPECT_NE(cache.Find("key 99", 1), nullptr);

    // Asking for generation 2 does more than miss: it empties the cache of generation 1. That is
    // why the successful look-up of the same key has to come before it.
    EXPECT_EQ(cache.Find("key 99", 2), nullptr) << "an entry of an older catalogue was served";
    EXPECT_EQ(cache.Entries(), 0u) << "a newer catalogue left old entries in memory";
    // This plays a read that began before an import and finished after it. The cache has already
    // seen generation 2, so its rows must not be served for the new catalogue.
    cache.Store("late", entry(1, 10));
    EXPECT_EQ(cache.Find("late", 2), nullptr) << "an entry read before the import was kept";
}

}  // namespace
