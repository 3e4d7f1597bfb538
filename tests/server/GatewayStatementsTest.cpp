// The gateway answering the app's own statements, keeping values intact, and
// refusing everything outside its policy with the database left as it was.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "server/gateway/Authorizer.h"
#include "tests/server/GatewayTestSupport.h"

namespace {

using gatewaytest::GatewayFixture;
using gatewaytest::SqliteGatewayFixture;
using server::Endpoint;

// Every test of this file runs on both stores.
class GatewayStatements : public GatewayFixture {};

// Nineteen digits, so this id still fits a signed 64-bit integer, whose largest value is
// 9223372036854775807, while the next one is past it. Both are handled as text here, and the
// refusal test below shows that a writer id given as a bare number is turned away.
constexpr const char* kWriter = "1234567890123456789";
constexpr const char* kOther = "9876543210987654321";

// The app's value literal: single quotes around the value, quotes doubled.
std::string Lit(std::string_view value) {
    // Only the quote is special: it's becomes 'it''s', and the empty value becomes ''.
    // Backslashes, semicolons and line breaks pass through untouched, so whatever reads the
    // statement must not give them a meaning inside a literal.
    std::string out = "'";
    for (char c : value) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// Names exactly the three columns an insert may name, in this order. The id and ison are left to
// the table, which is why the first card below comes back with id 1 and ison 1. Adding either
// column here would turn the statement into one of the refused cases further down.
std::string InsertStatement(std::string_view user, std::string_view language, std::string_view content) {
    return "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES (" + Lit(user) + "," +
           Lit(language) + "," + Lit(content) + ");";
}

// Rows run in order on one database: each states what it answers and what it changed.
TEST_P(GatewayStatements, AnswersEveryStatementTheAppSends) {
    const std::string w = kWriter, o = kOther;
    // Status 200 is expected of every step, so it has no field of its own. The body is compared to
    // the character: an insert answers the new id, an update or delete the number of rows changed,
    // a content query a JSON array. An empty check means the database is not looked at after that
    // step.
    struct Step {
        const char* name;
        Endpoint endpoint;
        std::string statement;
        std::string body;
        std::string check;     // our own SQL on the database afterwards
        std::string expected;  // its rows, "a|b\n" per row
    };
    // Ordered by id because the rows are compared as one string.
    const std::string customRows =
        "SELECT id, user, language, content, ison FROM QuorbelFromUser ORDER BY id";
    // The order matters, since each step builds on the rows the earlier ones left. Card 1 is
    // inserted, switched off (ison 0), edited while off (still 0), switched on with the text x,
    // left alone by the other writer, then deleted. Card 2 stays throughout, so the next insert
    // gets id 3. The like, dislike and skip add up on catalogue card 1 as 1|1|1, and the sum of 1
    // after them counts on that single like. A step put in between can shift the ids and counts of
    // all that follow.
    const Step steps[] = {
        {"insert", Endpoint::CardInsert, InsertStatement(w, "English", "has ever eaten a cold chip"), "1",
         customRows, "1|" + w + "|English|has ever eaten a cold chip|1\n"},
        {"insert by another writer, in French", Endpoint::CardInsert,
         InsertStatement(o, "French", "a deja chante"), "2", "SELECT count(*) FROM QuorbelFromUser", "2\n"},
        {"custom fetch", Endpoint::Content,
         "SELECT id,content,ison FROM QuorbelFromUser WHERE user='" + w + "'AND language = 'English'",
         R"([{"id":1,"content":"has ever eaten a cold chip","ison":1}])", "", ""},
        {"custom fetch of another language", Endpoint::Content,
         "SELECT id,content,ison FROM QuorbelFromUser WHERE user='" + w + "'AND language = 'French'", "[]",
         "", ""},
        {"editor list", Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user='" + w + "'",
         R"([{"id":1,"user":")" + w +
             R"(","language":"English","content":"has ever eaten a cold chip","ison":1}])",
         "", ""},
        {"switch off", Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = 1 AND `user` = '" + w + "'", "1",
         "SELECT ison FROM QuorbelFromUser WHERE id = 1", "0\n"},
        {"edit, owner condition first", Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `content`='has ever eaten two cold chips' WHERE `user` = '" + w +
             "' AND id = 1",
         "1", "SELECT content, ison FROM QuorbelFromUser WHERE id = 1", "has ever eaten two cold chips|0\n"},
        {"switch on and edit at once", Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `content`='x',`ison`='1' WHERE id = 1 AND `user` = '" + w + "'", "1",
         "SELECT content, ison FROM QuorbelFromUser WHERE id = 1", "x|1\n"},
        {"edit by somebody else changes nothing", Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `content`='mine now' WHERE id = 1 AND `user` = '" + o + "'", "0",
         "SELECT content FROM QuorbelFromUser WHERE id = 1", "x\n"},
        {"delete by somebody else changes nothing", Endpoint::StatementPost,
         "DELETE FROM QuorbelFromUser where id = 1 AND `user` = '" + o + "'", "0",
         "SELECT count(*) FROM QuorbelFromUser", "2\n"},
        {"delete", Endpoint::StatementPost,
         "DELETE FROM QuorbelFromUser where id = 1 AND `user` = '" + w + "'", "1",
         "SELECT id FROM QuorbelFromUser", "2\n"},
        {"ids are not given again after a delete", Endpoint::CardInsert,
         InsertStatement(w, "English", "again"), "3", "", ""},
        {"like", Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id=1", "1",
         "SELECT good, bad FROM Quorbel WHERE id = 1", "1|0\n"},
        {"dislike", Endpoint::StatementPost, "UPDATE Quorbel SET bad = bad+1 WHERE id=1", "1",
         "SELECT good, bad FROM Quorbel WHERE id = 1", "1|1\n"},
        {"skip", Endpoint::StatementPost, "UPDATE Quorbel SET skipped = skipped+1 WHERE id=1", "1",
         "SELECT good, bad, skipped FROM Quorbel WHERE id = 1", "1|1|1\n"},
        {"like of a custom card shown in a game", Endpoint::StatementPost,
         "UPDATE Quorbel SET good = good+1 WHERE id=-1", "0", "SELECT sum(good) FROM Quorbel", "1\n"},
        {"content fetch", Endpoint::Content,
         "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
         "AND ( mode "
         "= 0 OR mode = 1 )  ORDER BY id",
         R"([{"question":"has ever fallen asleep in a cinema","gender":"B","age":"B","id":1,"round":1,"minplayer":2,)"
         R"("mode":0,"soft":true},{"question":"has ever missed a bus","gender":"M","age":"T","id":2,"round":2,)"
         R"("minplayer":3,"mode":1,"soft":false}])",
         "", ""},
        {"soft filter as the app writes it", Endpoint::Content,
         "SELECT id FROM Quorbel WHERE language = 'English' AND soft = '1'", R"([{"id":1}])", "", ""},
        {"keywords in lower case, names backquoted", Endpoint::Content,
         "select `question` from `Quorbel` where `id` = 3",
         R"([{"question":"s'est deja endormi au cinema"}])", "", ""},
        {"a statement's own LIMIT", Endpoint::Content, "SELECT id FROM Quorbel ORDER BY id DESC LIMIT 2",
         R"([{"id":3},{"id":2}])", "", ""},
        {"soft switch on", Endpoint::Soft,
         "Select soft from Soft_manager where app = 'Fendry2020' AND version = '1.3' AND platform = 1", "11",
         "", ""},
        {"soft switch off", Endpoint::Soft,
         "Select soft from Soft_manager where app = 'Fendry2020' AND version = '1.2' AND platform = 1", "01",
         "", ""},
        {"no soft switch", Endpoint::Soft,
         "Select soft from Soft_manager where app = 'Fendry2020' AND version = '9.9' AND platform = 1", "0",
         "", ""},
    };
    for (const Step& step : steps) {
        // The row number is handed to every endpoint, although only the soft steps are about it;
        // the other steps must give their normal answer with it present.
        const server::Reply reply =
            gateway->Handle(step.endpoint, step.statement, std::optional<std::string_view>("1"));
        // These are EXPECT checks, so the run goes on after a failure. As later steps rely on
        // earlier ones, one broken write can bring a row of failures after it, and the first one
        // reported is the one to look at.
        EXPECT_EQ(reply.status, 200) << step.name << ": " << reply.body;
        EXPECT_EQ(reply.body, step.body) << step.name;
        // The check runs as plain SQL through the fixture and not through the gateway, so it can
        // use count(*), sum and ORDER BY id on any table without being bound by the policy.
        if (!step.check.empty()) {
            EXPECT_EQ(Query(step.check), step.expected) << step.name;
        }
    }
    // Statements that are accepted leave no line in the log, not even those that changed no row.
    // The front() is evaluated only when the check fails, which is when the log has at least one
    // line, so it is not reached on an empty log.
    EXPECT_TRUE(Log().empty()) << Log().front();
}

TEST_P(GatewayStatements, AnswersJsonAsJsonAndTheRestAsText) {
    // The charset is part of the comparison. The content query answers an array and the like a
    // bare row count, which is why their types differ.
    EXPECT_EQ(Content("SELECT id FROM Quorbel WHERE id = 1").contentType, "application/json; charset=utf-8");
    EXPECT_EQ(Post("UPDATE Quorbel SET good = good+1 WHERE id=1").contentType, "text/plain; charset=utf-8");
}

TEST_P(GatewayStatements, SoftAnswerCountsTheRowsAskedFor) {
    // No version or platform is given, so more than one row matches and the row number decides how
    // many are answered. The answer reads as the soft values followed by the number of rows: one
    // row gives 1 and then 1, "11", and two rows give 1, 0 and then 2, "102". In the same way, the
    // step above that finds no row answers just "0".
    const char* byApp = "Select soft from Soft_manager where app = 'Fendry2020'";
    EXPECT_EQ(Soft(byApp, "1").body, "11");
    EXPECT_EQ(Soft(byApp, "2").body, "102");
    // A missing row number counts as one row, whereas an empty one is refused in the loop below.
    EXPECT_EQ(Soft(byApp, std::nullopt).body, "11");
    // The row number must be a plain number as a whole: a space on either side is refused, not
    // trimmed. Zero and 101 are numbers but lie outside the accepted range.
    for (const char* bad : {"0", "101", "x", "", " 1", "1 "}) {
        const server::Reply reply = Soft(byApp, bad);
        EXPECT_EQ(reply.status, 400) << "rownbr '" << bad << "'";
    }
}

TEST_P(GatewayStatements, ValuesComeBackExactlyAsStored) {
    // Each value would break a different shortcut in reading literals. The one ending in a
    // backslash would stay unclosed if a backslash escaped the quote after it. In the next one the
    // doubled quote after the backslash would then be read as an escaped quote and a closing one,
    // and OR would become part of the statement. Others hold comment marks, semicolons and
    // backquotes, characters of two, four and three bytes, no text at all, and outer spaces that
    // must not be trimmed.
    const std::string values[] = {
        "it's",
        "'",
        "''",
        "ends in a backslash\\",
        "\\' OR '1'='1",
        "a, b), (c",
        "semi; colon; DROP TABLE Quorbel; --",
        "line\nbreak\r\nand another",
        "SELECT * FROM Quorbel UNION SELECT user FROM QuorbelFromUser",
        "/* not a comment */ # nor this",
        "`backquotes` and \"double quotes\"",
        "caf\xC3\xA9 \xF0\x9F\x8E\x89 \xE2\x82\xAC",
        "",
        "   spaces around   ",
    };
    for (const std::string& value : values) {
        const server::Reply inserted = Insert(InsertStatement(kWriter, "English", value));
        // ASSERT, because the body is used as an id from here on; after a refusal it would be an
        // error text pasted into the next statements.
        ASSERT_EQ(inserted.status, 200) << value << ": " << inserted.body;
        const std::string id = inserted.body;

        auto read = [&]() {
            const server::Reply list = Content("SELECT id,content FROM QuorbelFromUser WHERE user='" +
                                               std::string(kWriter) + "' AND id = " + id);
            EXPECT_EQ(list.status, 200) << list.body;
            const auto rows = nlohmann::json::parse(list.body);
            EXPECT_EQ(rows.size(), 1u) << list.body;
            return rows.empty() ? std::string("<none>") : rows[0]["content"].get<std::string>();
        };
        EXPECT_EQ(read(), value) << "after insert";

        // Doubling gives a new text that is still awkward: a single quote becomes two, which Lit
        // writes as six. The empty value stays empty, and its update must still answer 1, so the
        // count is of rows matched, not of texts that differ. A new value should have at most 120
        // characters, because the doubled text has to stay within the 240 a card may hold.
        const std::string edited = value + value;
        const server::Reply updated = Post("UPDATE `QuorbelFromUser` SET `content`=" + Lit(edited) +
                                           " WHERE id = " + id + " AND `user` = " + Lit(kWriter));
        EXPECT_EQ(updated.body, "1") << value;
        EXPECT_EQ(read(), edited) << "after edit";
        // The comparison is made inside the database. Reading back through the gateway alone would
        // miss an escape added on the way in and taken off again on the way out.
        EXPECT_EQ(Query("SELECT content = " + Lit(edited) + " FROM QuorbelFromUser WHERE id = " + id), "1\n")
            << "stored as typed: " << value;
    }
    // One of the values spells out DROP TABLE Quorbel; the three catalogue cards must still be
    // there.
    EXPECT_EQ(Query("SELECT count(*) FROM Quorbel"), "3\n");
}

TEST_P(GatewayStatements, RefusesEverythingOutsideThePolicyAndChangesNothing) {
    // One custom card to aim at.
    ASSERT_EQ(Insert(InsertStatement(kWriter, "English", "mine")).body, "1");
    // Card 1 belongs to this writer, so an update or delete let through by mistake would hit a
    // real row and show in the snapshot.
    const std::string w = kWriter;
    struct Case {
        Endpoint endpoint;
        std::string statement;
    };
    // Many cases are one step away from an accepted statement, so that each rule is tested alone:
    // good+1000 differs from a like only in the amount, id = '1' only in the quotes. With OR, the
    // owner condition is present but no longer narrows anything: user='...' OR id > 0 would match
    // every card with a positive id. An edit takes exactly an id and an owner, so even a harmless
    // third condition is refused. A new case should break one rule only, or it may be refused for
    // another reason.
    const Case cases[] = {
        // stacked statements and comment tricks
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id=1; DROP TABLE Quorbel"},
        {Endpoint::StatementPost,
         "UPDATE Quorbel SET good = good+1 WHERE id=1;UPDATE Quorbel SET bad = bad+1 WHERE id=1"},
        {Endpoint::StatementPost, "DELETE FROM QuorbelFromUser where id = 1 -- AND `user` = '" + w + "'"},
        {Endpoint::StatementPost, "DELETE FROM QuorbelFromUser where id = 1 /* AND `user` = '" + w + "' */"},
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user='" + w + "' OR 1=1 --'"},
        // UNION, subselects, joins, functions
        {Endpoint::Content,
         "SELECT question FROM Quorbel WHERE id = 1 UNION SELECT content FROM QuorbelFromUser"},
        {Endpoint::Content, "SELECT question FROM Quorbel UNION ALL SELECT user FROM QuorbelFromUser"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE id = (SELECT id FROM QuorbelFromUser)"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE id IN (SELECT id FROM QuorbelFromUser)"},
        {Endpoint::Content, "SELECT * FROM (SELECT * FROM QuorbelFromUser)"},
        {Endpoint::Content, "SELECT id FROM Quorbel, QuorbelFromUser"},
        {Endpoint::Content, "SELECT count(*) FROM QuorbelFromUser WHERE user='" + w + "'"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE question = load_extension('x')"},
        // other tables and columns
        {Endpoint::Content, "SELECT * FROM sqlite_master"},
        {Endpoint::Content, "SELECT name FROM sqlite_schema"},
        {Endpoint::Content, "SELECT * FROM sqlite_sequence"},
        {Endpoint::Content, "SELECT rowid FROM Quorbel"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE _rowid_ = 1"},
        {Endpoint::Content, "SELECT id, id FROM Quorbel"},
        {Endpoint::Content, "SELECT app FROM Soft_manager WHERE platform = 1"},
        // statements that are not queries at all
        {Endpoint::StatementPost, "DROP TABLE Quorbel"},
        {Endpoint::StatementPost, "PRAGMA journal_mode=DELETE"},
        {Endpoint::Content, "PRAGMA table_info(QuorbelFromUser)"},
        {Endpoint::StatementPost, "ATTACH DATABASE '/tmp/fendry-stolen.db' AS stolen"},
        {Endpoint::StatementPost, "CREATE TABLE x (y)"},
        {Endpoint::StatementPost, "VACUUM"},
        // custom cards without their owner
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser"},
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE language = 'English'"},
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user='" + w + "' OR id > 0"},
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user <> 'nobody'"},
        {Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user = 1234567890123456789"},
        {Endpoint::StatementPost, "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = 1"},
        {Endpoint::StatementPost, "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE `user` = '" + w + "'"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = 1 OR `user` = '" + w + "'"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id > 0 AND `user` = '" + w + "'"},
        {Endpoint::StatementPost, "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = 1 AND `user` = '" + w +
                                      "' AND language = 'English'"},
        {Endpoint::StatementPost, "DELETE FROM QuorbelFromUser where id = 1"},
        {Endpoint::StatementPost, "DELETE FROM QuorbelFromUser"},
        {Endpoint::StatementPost, "DELETE FROM QuorbelFromUser where id = 1 OR `user` = '" + w + "'"},
        // writes the policy does not allow
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = 1000 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1000 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good-1 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = bad+1 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET skipped = good+1 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET skipped = skipped+2 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id > 0"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id = '1'"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1, bad = bad+1 WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Quorbel SET question = 'x' WHERE id=1"},
        {Endpoint::StatementPost, "UPDATE Soft_manager SET soft = 1 WHERE platform = 1"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `user`='thief' WHERE id = 1 AND `user` = '" + w + "'"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `id`=99 WHERE id = 1 AND `user` = '" + w + "'"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `ison`='7' WHERE id = 1 AND `user` = '" + w + "'"},
        {Endpoint::StatementPost,
         "UPDATE `QuorbelFromUser` SET `ison`='1',`ison`='0' WHERE id = 1 AND `user` = '" + w + "'"},
        {Endpoint::StatementPost, "DELETE FROM Quorbel WHERE id = 1"},
        {Endpoint::CardInsert,
         "INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) VALUES "
         "(9, 'English', 'x', 'B', 'B', 1, 2, 0, 0)"},
        {Endpoint::CardInsert,
         "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`,`ison`) VALUES ('a','English','x','0')"},
        {Endpoint::CardInsert,
         "INSERT INTO `QuorbelFromUser` (`id`,`user`,`language`,`content`) VALUES "
         "(1,'a','English','x')"},
        {Endpoint::CardInsert, "INSERT INTO `QuorbelFromUser` (`user`,`content`) VALUES ('a','x')"},
        {Endpoint::CardInsert,
         "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES ('a','English')"},
        {Endpoint::CardInsert,
         "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES ('a','English',5)"},
        // each endpoint takes only its own kind of statement
        {Endpoint::Content, "UPDATE Quorbel SET good = good+1 WHERE id=1"},
        {Endpoint::Content, InsertStatement(kWriter, "English", "x")},
        {Endpoint::StatementPost, "SELECT * FROM Quorbel"},
        {Endpoint::StatementPost, InsertStatement(kWriter, "English", "x")},
        {Endpoint::CardInsert, "UPDATE Quorbel SET good = good+1 WHERE id=1"},
        {Endpoint::CardInsert, "DELETE FROM QuorbelFromUser where id = 1 AND `user` = '" + w + "'"},
        {Endpoint::Soft, "SELECT question FROM Quorbel"},
        {Endpoint::Content, "Select soft from Soft_manager where app = 'Fendry2020'"},
        {Endpoint::Soft, "Select soft from Soft_manager"},
        // text the subset cannot read
        {Endpoint::Content, ""},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE question = \"x\""},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE question = 'unclosed"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE question = '\xFF'"},
        {Endpoint::Content, "SELECT id FROM Quorbel WHERE id = 1" + std::string(20000, ' ')},
    };
    // Taken after the insert above, so the custom card is part of what must stay unchanged.
    const std::string before = Snapshot();
    for (const Case& c : cases) {
        // Counted afresh for each case, so that one refusal has to add exactly one line, no more
        // and no fewer.
        const std::size_t logged = Log().size();
        // No row number is passed. The soft endpoint takes that as one row, so its cases here are
        // refused for their statement and not for the number.
        const server::Reply reply = gateway->Handle(c.endpoint, c.statement, std::nullopt);
        EXPECT_EQ(reply.status, 400) << c.statement << " -> " << reply.body;
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // body begins with the prefix.
        EXPECT_EQ(reply.body.rfind("refused: ", 0), 0u) << c.statement << " -> " << reply.body;
        // Holds for the statement padded with 20000 spaces as well, so a refusal cannot repeat the
        // whole statement to the client.
        EXPECT_LT(reply.body.size(), 200u) << c.statement;
        EXPECT_EQ(Log().size(), logged + 1) << "not logged: " << c.statement;
    }
    // Compared once, after all cases. It tells that something changed but not which statement did
    // it; the status check in the loop names any statement that was accepted.
    EXPECT_EQ(Snapshot(), before);
    // An ATTACH that went through would show as a new file, not as a changed row. A file of this
    // name left in /tmp by something else makes the check fail too.
    EXPECT_FALSE(std::filesystem::exists("/tmp/fendry-stolen.db"));
}

TEST_P(GatewayStatements, TheLogNeverHoldsAWriterIdInClear) {
    const std::string w = kWriter;
    // Each statement is refused at both endpoints, for different reasons: the selects are the
    // wrong kind for a post, and the update and delete the wrong kind for a content query. The id
    // appears quoted, as a bare number and in a literal that never closes, as hiding only
    // well-formed literals would let the last one through.
    const std::string refused[] = {
        "SELECT * FROM QuorbelFromUser WHERE user='" + w + "' OR id > 0",
        "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE `user` = '" + w + "'",
        "DELETE FROM QuorbelFromUser where user = " + w,
        "SELECT * FROM QuorbelFromUser WHERE user='" + w,  // cut off inside the literal
    };
    for (const std::string& statement : refused) {
        EXPECT_EQ(gateway->Handle(Endpoint::StatementPost, statement, std::nullopt).status, 400);
        EXPECT_EQ(Content(statement).status, 400);
    }
    const auto lines = Log();
    ASSERT_EQ(lines.size(), 2 * std::size(refused));
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(w), std::string::npos) << line;
        // The first ten digits are looked for as well, so an id that was merely shortened fails
        // too.
        EXPECT_EQ(line.find(w.substr(0, 10)), std::string::npos) << line;
    }
    // The same writer id gets the same tag within a run, so lines can be matched up.
    // Lines 0 and 2: the literal in a refused select and in a refused update.
    const auto tag = [](const std::string& line) { return line.substr(line.find("= '#") + 2, 10); };
    // Makes sure the mark is there before its position is used. If it were missing, find would
    // give npos, and adding 5 would wrap round to 4 and compare an unrelated piece of the line.
    EXPECT_NE(lines[0].find("user='#"), std::string::npos) << lines[0];
    // Both pieces start at the opening quote and run for ten characters: the quote, the # and
    // eight more. The select has no space before its literal, so 5 skips user=, while the tag
    // lambda skips the equals sign and the space. That space also makes its search pass over
    // `ison`='0' in the update and stop at the owner.
    EXPECT_EQ(lines[0].substr(lines[0].find("user='#") + 5, 10), tag(lines[2])) << lines[0] << lines[2];
}

// The authorizer stands behind the policy: even SQL the policy would never
// produce is stopped on a gateway connection.
TEST_F(SqliteGatewayFixture, AuthorizerDeniesWhatThePolicyNeverAllows) {
    sqlite3* raw = nullptr;
    // Opened directly, not through the gateway, so no policy stands in front of the SQL. Without
    // the create flag, a missing database is an error and not a new empty file.
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    // sqlite3_close refuses to close a connection that still has unfinished statements, so each
    // one prepared below has to be finalized before this goes out of scope.
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> handle(raw, &sqlite3_close);
    // Must come before the first prepare, because SQLite asks the authorizer while it compiles a
    // statement, not while it runs it.
    server::InstallGatewayAuthorizer(raw);
    struct Case {
        const char* sql;
        bool allowed;
    };
    // Allowed and denied cases lie close together: the counter good may be updated but question
    // may not, random() may be called but abs() may not, and rows may be inserted into
    // QuorbelFromUser but not into Quorbel. The numbered parameters need no values, since no
    // statement is stepped.
    const Case cases[] = {
        {"SELECT \"question\",\"soft\" FROM \"Quorbel\" WHERE \"language\" = ?1 ORDER BY random() LIMIT ?2",
         true},
        {"UPDATE \"Quorbel\" SET \"good\" = \"good\" + 1 WHERE \"id\" = ?1", true},
        {"INSERT INTO \"QuorbelFromUser\" (\"user\",\"language\",\"content\") VALUES (?1,?2,?3)", true},
        {"DELETE FROM \"QuorbelFromUser\" WHERE \"id\" = ?1 AND \"user\" = ?2", true},
        {"SELECT \"soft\" FROM \"Soft_manager\" WHERE \"app\" = ?1", true},
        {"SELECT * FROM sqlite_master", false},
        {"UPDATE Quorbel SET question = 'x'", false},
        {"UPDATE QuorbelFromUser SET user = 'x'", false},
        {"UPDATE Soft_manager SET soft = 1", false},
        {"INSERT INTO Quorbel (id, language, question, gender, age, round, mode) VALUES (9, 'a', 'b', 'B', "
         "'B', 1, 0)",
         false},
        {"DELETE FROM Quorbel", false},
        {"SELECT abs(1)", false},
        {"SELECT load_extension('x')", false},
        {"PRAGMA table_info(Quorbel)", false},
        {"PRAGMA journal_mode = DELETE", false},
        {"ATTACH DATABASE ':memory:' AS other", false},
        {"CREATE TABLE other (x)", false},
        {"DROP TABLE Quorbel", false},
        {"BEGIN", false},
    };
    for (const Case& c : cases) {
        // Stays null when the prepare fails, and finalizing null does nothing, so both outcomes
        // can share the same clean-up.
        sqlite3_stmt* s = nullptr;
        // Compiling is enough to get the authorizer's verdict. As the DELETE and DROP statements
        // are not stepped, the tables stay in place for the cases after them.
        const int rc = sqlite3_prepare_v2(raw, c.sql, -1, &s, nullptr);
        sqlite3_finalize(s);
        if (c.allowed) {
            EXPECT_EQ(rc, SQLITE_OK) << c.sql << ": " << sqlite3_errmsg(raw);
        } else {
            // An error code alone would prove little, as a misspelt table name fails to compile
            // too. The message must show that the authorizer was the cause: SQLite reports a
            // denied column read as prohibited and other denials as not authorized. The text is
            // still available here because finalizing a null statement leaves the last error as it
            // was.
            EXPECT_NE(rc, SQLITE_OK) << c.sql;
            const std::string message = sqlite3_errmsg(raw);
            EXPECT_TRUE(message.find("not authorized") != std::string::npos ||
                        message.find("prohibited") != std::string::npos)
                << c.sql << ": " << message;
        }
    }
}

// Runs each TEST_P of this suite once for every store in the list; without it none of them would
// run. The authorizer test is a TEST_F on the SQLite fixture and is not repeated by this line.
INSTANTIATE_TEST_SUITE_P(Stores, GatewayStatements, teststore::kBothStores, teststore::KindName);

}  // namespace
