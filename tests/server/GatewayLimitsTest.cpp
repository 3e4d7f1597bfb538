// The gateway's limits against a hostile client: the text a custom card may
// hold, the cards one writer keeps, the size of an answer, the conditions one
// statement may hold, and what its refusals let into the log.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "server/gateway/Redact.h"
#include "tests/server/GatewayTestSupport.h"

namespace {

using gatewaytest::GatewayFixture;

// Every test of this file runs on both stores.
class GatewayLimits : public GatewayFixture {};

constexpr const char* kWriter = "5550001234567";

std::string Quoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string InsertOf(std::string_view writer, std::string_view content) {
    return "INSERT INTO QuorbelFromUser (user, language, content) VALUES (" + Quoted(writer) +
           ", 'English', " + Quoted(content) + ")";
}

std::string Repeat(std::string_view unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

TEST_P(GatewayLimits, CardTextIsCheckedOnInsertAndOnEdit) {
    struct Case {
        const char* name;
        std::string content;
        bool stored;
    };
    const Case cases[] = {
        {"240 characters", Repeat("a", 240), true},
        {"240 characters of four bytes", Repeat("\xF0\x9F\x8E\x89", 240), true},
        {"line breaks", "one\ntwo\r\nthree", true},
        {"241 characters", Repeat("a", 241), false},
        {"241 characters of two bytes", Repeat("\xC3\xA9", 241), false},
        {"a control character", "bell\x01", false},
        {"a tab", "a\tb", false},
        {"delete", "a\x7F", false},
        {"a C1 control", "a\xC2\x85", false},
        {"a lone continuation byte", "caf\x80", false},
        {"an overlong form", "\xC0\xAF", false},
        // What makes a card read as another text, or run backwards.
        {"a right-to-left override",
         "abc \xE2\x80\xAE"
         "cba",
         false},
        {"a left-to-right embedding",
         "\xE2\x80\xAA"
         "abc",
         false},
        {"a zero-width space",
         "free\xE2\x80\x8B"
         "bie",
         false},
        {"a right-to-left mark", "a\xE2\x80\x8F", false},
        {"a first-strong isolate",
         "a\xE2\x81\xA8"
         "b",
         false},
        {"a pop directional isolate", "a\xE2\x81\xA9", false},
        {"a byte order mark",
         "\xEF\xBB\xBF"
         "card",
         false},
        {"a tag character", "a\xF3\xA0\x81\x81", false},
        // French typography's spaces are text.
        {"a no-break space", "Quoi\xC2\xA0?", true},
        {"a narrow no-break space",
         "\xC2\xAB\xE2\x80\xAF"
         "oui\xE2\x80\xAF\xC2\xBB",
         true},
    };
    const server::Reply first = Insert(InsertOf(kWriter, "first"));
    ASSERT_EQ(first.status, 200) << first.body;
    std::string expected = "first";
    for (const Case& c : cases) {
        const server::Reply inserted = Insert(InsertOf(kWriter, c.content));
        EXPECT_EQ(inserted.status, c.stored ? 200 : 400) << c.name << ": " << inserted.body;
        const server::Reply edited = Post("UPDATE QuorbelFromUser SET content = " + Quoted(c.content) +
                                          " WHERE id = " + first.body + " AND user = '" + kWriter + "'");
        EXPECT_EQ(edited.status, c.stored ? 200 : 400) << c.name << ": " << edited.body;
        if (c.stored) {
            expected = c.content;
        } else {
            EXPECT_EQ(edited.body.rfind("refused: ", 0), 0u) << c.name << ": " << edited.body;
        }
        // A refused edit leaves the card as it was.
        EXPECT_EQ(Query("SELECT content FROM QuorbelFromUser WHERE id = " + first.body), expected + "\n")
            << c.name;
    }
    // Nothing refused reached the table.
    const auto stored =
        std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return c.stored; });
    EXPECT_EQ(Query("SELECT count(*) FROM QuorbelFromUser"), std::to_string(1 + stored) + "\n");
}

class SmallLimits : public GatewayFixture {
protected:
    SmallLimits() {
        options.maxCustomCards = 3;
        options.maxAnswerBytes = 4096;
    }
};

TEST_P(SmallLimits, AWriterKeepsAtMostItsCardCount) {
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const server::Reply r = Insert(InsertOf(kWriter, "card " + std::to_string(i)));
        ASSERT_EQ(r.status, 200) << r.body;
        ids.push_back(r.body);
    }
    const server::Reply over = Insert(InsertOf(kWriter, "one too many"));
    EXPECT_EQ(over.status, 403);
    EXPECT_EQ(over.body, "refused: a writer keeps at most 3 custom cards");
    EXPECT_EQ(Query("SELECT count(*) FROM QuorbelFromUser WHERE content = 'one too many'"), "0\n");
    // Another writer is not held to the first one's count.
    EXPECT_EQ(Insert(InsertOf("5550009999999", "mine")).status, 200);
    // A deleted card makes room again.
    ASSERT_EQ(Post("DELETE FROM QuorbelFromUser WHERE id = " + ids[0] + " AND user = '" + kWriter + "'").body,
              "1");
    EXPECT_EQ(Insert(InsertOf(kWriter, "room again")).status, 200);
    EXPECT_EQ(Insert(InsertOf(kWriter, "and full again")).status, 403);
}

// Rows written before the text checks existed (or by other means) can still
// be large: the answer is refused at the cap, never built past it.
TEST_P(SmallLimits, AnAnswerOverTheCapIsRefusedAndLogged) {
    // Twenty rows of 500 control characters each, in SQL both stores take.
    std::string rows;
    for (int i = 0; i < 20; ++i)
        rows +=
            std::string(i ? "," : "") + "('" + kWriter + "', 'English', '" + std::string(500, '\x01') + "')";
    ASSERT_EQ(Query("INSERT INTO QuorbelFromUser (user, language, content) VALUES " + rows), "");
    const std::string select =
        "SELECT content FROM QuorbelFromUser WHERE user = '" + std::string(kWriter) + "'";
    const std::size_t logged = Log().size();
    const server::Reply all = Content(select);
    EXPECT_EQ(all.status, 507) << all.body.substr(0, 100);
    EXPECT_LT(all.body.size(), 100u);
    ASSERT_EQ(Log().size(), logged + 1);
    EXPECT_NE(Log().back().find("an answer passed 4096 bytes"), std::string::npos) << Log().back();
    EXPECT_EQ(Log().back().find(kWriter), std::string::npos) << Log().back();
    // Fewer rows fit.
    const server::Reply one = Content(select + " LIMIT 1");
    EXPECT_EQ(one.status, 200);
    EXPECT_EQ(nlohmann::json::parse(one.body).size(), 1u);

    // The catalogue's answers (cached) are held to the same cap.
    std::string cards;
    for (int i = 1; i <= 20; ++i)
        cards += std::string(i > 1 ? "," : "") + "(" + std::to_string(100 + i) + ", 'Klingon', '" +
                 std::string(400, 'q') + "', 'B', 'B', 1, 2, 0, 0)";
    ASSERT_EQ(Query("INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) "
                    "VALUES " +
                    cards),
              "");
    for (int pass = 0; pass < 2; ++pass) {  // the miss that fills the cache, then the hit
        EXPECT_EQ(Content("SELECT question FROM Quorbel WHERE language = 'Klingon'").status, 507) << pass;
        EXPECT_EQ(Content("SELECT question FROM Quorbel WHERE language = 'Klingon' LIMIT 2").status, 200)
            << pass;
    }
}

// The documented maximum of comparisons is accepted however they are joined;
// one more is refused by the server itself, never by SQLite.
TEST_P(GatewayLimits, SixtyFourComparisonsAreAcceptedAndSixtyFiveRefused) {
    const auto conditions = [](int count, const char* join, bool nested) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            if (i > 0) out += join;
            out += nested && i % 4 == 0 ? "(id <> " + std::to_string(i) + ")" : "id <> " + std::to_string(i);
        }
        return out;
    };
    for (const char* join : {" AND ", " OR "}) {
        for (bool nested : {false, true}) {
            for (int count : {63, 64, 65}) {
                const server::Reply r =
                    Content("SELECT id FROM Quorbel WHERE " + conditions(count, join, nested));
                EXPECT_EQ(r.status, count <= 64 ? 200 : 400)
                    << count << join << (nested ? "nested" : "") << ": " << r.body;
            }
        }
    }
    // Inside the writer's own condition too (the top-level user = '...' added).
    const server::Reply custom =
        Content("SELECT id FROM QuorbelFromUser WHERE user = '" + std::string(kWriter) + "' AND (" +
                conditions(63, " OR ", false) + ")");
    EXPECT_EQ(custom.status, 200) << custom.body;
}

// What a refused statement leaves in the log: no card text and no writer id,
// however a client quotes or writes them.
TEST(Redactor, HidesEveryLiteralAndEveryLongNumber) {
    const server::Redactor redactor;
    struct Case {
        const char* statement;
        const char* secret;  // must not appear in the line, nor its first seven characters
    };
    const Case cases[] = {
        {"INSERT INTO QuorbelFromUser VALUES ('private text here')", "private text here"},
        {"INSERT INTO QuorbelFromUser VALUES (\"private text here\")", "private text here"},
        {"INSERT INTO QuorbelFromUser VALUES (`private text here`)", "private text here"},
        {"INSERT INTO QuorbelFromUser VALUES ('it's private text here')", "private text here"},
        {"UPDATE QuorbelFromUser SET content = 'a' 'private text here' WHERE id = 1", "private text here"},
        {"SELECT * FROM QuorbelFromUser WHERE user = 'private text here", "private text here"},
        {"DELETE FROM QuorbelFromUser WHERE user = 1234567", "1234567"},
        {"DELETE FROM QuorbelFromUser WHERE user = 0x12d687", "12d687"},
        {"DELETE FROM QuorbelFromUser WHERE user = 12d687a", "12d687a"},
        {"DELETE FROM QuorbelFromUser WHERE user = 123 4567", "123 4567"},
        {"DELETE FROM QuorbelFromUser WHERE user = 555-000-1234", "555-000"},
        {"DELETE FROM QuorbelFromUser WHERE user = 5550001234567", "5550001"},
    };
    for (const Case& c : cases) {
        const std::string line = redactor.Statement(c.statement);
        const std::string secret = c.secret;
        EXPECT_EQ(line.find(secret), std::string::npos) << c.statement << " -> " << line;
        EXPECT_EQ(line.find(secret.substr(0, 7)), std::string::npos) << c.statement << " -> " << line;
        EXPECT_NE(line.find('#'), std::string::npos) << c.statement << " -> " << line;
    }
    // What says what was tried stays readable: keywords, schema names, short numbers.
    const std::string plain = redactor.Statement(
        "SELECT `id`, content FROM `QuorbelFromUser` WHERE id = 42 OR round = 123456 LIMIT 5");
    EXPECT_EQ(plain, "SELECT `id`, content FROM `QuorbelFromUser` WHERE id = 42 OR round = 123456 LIMIT 5");
    // The same number is one tag however it is written, so lines can be matched.
    EXPECT_EQ(redactor.Statement("user = 1234567"), redactor.Statement("user = 123 4567"));
}

// A database removed or replaced under the running server: no write is
// acknowledged into the file that is gone, and the log says so.
TEST(GatewayFile, WritesAreRefusedOnceTheDatabaseFileIsNoLongerTheOneOpened) {
    for (bool replaced : {false, true}) {
        TempFolder dir;
        const std::filesystem::path folder = dir.Path() / "data";
        std::filesystem::create_directory(folder);
        const std::filesystem::path db = folder / "content.db";
        std::vector<std::string> log;
        std::mutex logMutex;
        server::GatewayOptions options;
        options.log = [&](std::string_view line) {
            std::lock_guard lock(logMutex);
            log.emplace_back(line);
        };
        auto opened = server::OpenGateway(db, options);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        server::Gateway& gateway = *opened.Value();
        const auto insert = [&] {
            return gateway.Handle(server::Endpoint::CardInsert, InsertOf(kWriter, "a card"), std::nullopt);
        };
        ASSERT_EQ(insert().status, 200);

        std::filesystem::remove_all(folder);
        if (replaced) {
            std::filesystem::create_directory(folder);
            gatewaytest::WriteFile(db, "");
        }
        for (int i = 0; i < 3; ++i) {
            const server::Reply reply = insert();
            EXPECT_EQ(reply.status, 503) << replaced << ": " << reply.body;
            EXPECT_GT(reply.retryAfterSeconds, 0);
        }
        const server::Reply like = gateway.Handle(
            server::Endpoint::StatementPost,
            "DELETE FROM QuorbelFromUser WHERE id = 1 AND user = '" + std::string(kWriter) + "'",
            std::nullopt);
        EXPECT_EQ(like.status, 503) << like.body;
        std::lock_guard lock(logMutex);
        const auto alerts = std::count_if(log.begin(), log.end(), [](const std::string& line) {
            return line.find("ALERT: the database file") != std::string::npos;
        });
        EXPECT_EQ(alerts, 1) << "said once, not once per write";
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, GatewayLimits, teststore::kBothStores, teststore::KindName);
INSTANTIATE_TEST_SUITE_P(Stores, SmallLimits, teststore::kBothStores, teststore::KindName);

}  // namespace
