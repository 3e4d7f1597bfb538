// The private PostgreSQL server the store tests run on, and the gateway's
// statements compiled for both databases: the same rows in a SQLite file and
// a PostgreSQL database must answer every statement alike.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "app/net/Statements.h"
#include "base/ContentQuery.h"
#include "base/TempFolder.h"
#include "common/PostgresServer.h"
#include "server/catalog/Importer.h"
#include "server/gateway/Policy.h"
#include "server/sql/Parser.h"
#include "server/storage/Location.h"
#include "tests/server/StoreTestSupport.h"

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&::PQfinish)>;

// Checks the private PostgreSQL server first, then uses it to compare the two SQL dialects. Each
// gateway statement is compiled once per dialect by CompileFor, run by RunSqlite or RunPostgres,
// and turned by Render into one text form, so that comparing the databases is comparing two
// strings. Same ties these steps together and hands the answer back for further checks. It relies
// on SetUp having loaded the same rows into both databases, and the writes must go through Same to
// keep them equal.
Connection Connect(const std::string& url) {
    return Connection(::PQconnectdb(url.c_str()), &::PQfinish);
}

// The single value of a one-row answer, or the error text prefixed by "error: ".
std::string Scalar(PGconn* connection, const std::string& sql) {
    PGresult* result = ::PQexec(connection, sql.c_str());
    std::string out;
    // PQexec may return null when it cannot run at all; libpq's status, message and clear
    // functions accept that, and the status then reads as a fatal error.
    const ExecStatusType status = ::PQresultStatus(result);
    if (status == PGRES_TUPLES_OK && ::PQntuples(result) == 1)
        out = ::PQgetvalue(result, 0, 0);
    else if (status == PGRES_COMMAND_OK)
        out = ::PQcmdTuples(result);
    else
        out = "error: " + std::string(::PQresultErrorMessage(result));
    ::PQclear(result);
    // A command gives its row count: "1" for an INSERT of one row and "" for CREATE TABLE, which
    // has none. A query with no row or several ends in the error form.
    return out;
}

TEST(PostgresServer, ServesCUtf8DatabasesOnItsSocketOnly) {
    auto url = storetest::Postgres().CreateDatabase("smoke");
    ASSERT_TRUE(url) << url.ErrorText();
    Connection db = Connect(url.Value());
    ASSERT_EQ(::PQstatus(db.get()), CONNECTION_OK) << ::PQerrorMessage(db.get());
    // With no TCP address to listen on, the server can be reached through its Unix socket alone.
    EXPECT_EQ(Scalar(db.get(), "SHOW listen_addresses"), "");
    EXPECT_EQ(Scalar(db.get(),
                     "SELECT pg_encoding_to_char(encoding) || ' ' || datcollate || ' ' || datctype "
                     "FROM pg_database WHERE datname = current_database()"),
              "UTF8 C C");
    // Byte order, as SQLite's: upper case before lower case, 'é' after 'z'.
    EXPECT_EQ(Scalar(db.get(),
                     "SELECT string_agg(w, ',' ORDER BY w) FROM (VALUES ('b'), ('B'), ('é'), ('z')) v(w)"),
              "B,b,z,é");
    // Masks the permissions down to those of other users, none of which may be set on the server's
    // folder.
    EXPECT_EQ(std::filesystem::status(storetest::Postgres().Folder()).permissions() &
                  std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // A database made again starts empty.
    EXPECT_EQ(Scalar(db.get(), "CREATE TABLE t (x integer)"), "");
    // Closed before the database is made again, because an open session can keep PostgreSQL from
    // dropping it.
    db.reset();
    ASSERT_TRUE(storetest::Postgres().CreateDatabase("smoke"));
    db = Connect(url.Value());
    EXPECT_EQ(Scalar(db.get(), "SELECT count(*) FROM pg_tables WHERE tablename = 't'"), "0");
    // The quote would end an SQL string early; such a name has to be refused.
    EXPECT_FALSE(storetest::Postgres().CreateDatabase("Robert'); DROP"));
}

TEST(PostgresServer, StopsAndStartsKeepingCommittedRows) {
    auto url = storetest::Postgres().CreateDatabase("outage");
    ASSERT_TRUE(url) << url.ErrorText();
    {
        Connection db = Connect(url.Value());
        ASSERT_EQ(Scalar(db.get(), "CREATE TABLE t (x integer)"), "");
        ASSERT_EQ(Scalar(db.get(), "INSERT INTO t VALUES (7)"), "1");
    }
    ASSERT_TRUE(storetest::Postgres().Stop());
    EXPECT_FALSE(storetest::Postgres().Running());
    // PQconnectdb returns a connection object even when it cannot connect, so failure shows in
    // PQstatus and the object still has to be freed.
    Connection refused = Connect(url.Value());
    EXPECT_NE(::PQstatus(refused.get()), CONNECTION_OK);
    ASSERT_TRUE(storetest::Postgres().Resume()) << storetest::Postgres().Log();
    Connection db = Connect(url.Value());
    ASSERT_EQ(::PQstatus(db.get()), CONNECTION_OK) << ::PQerrorMessage(db.get());
    EXPECT_EQ(Scalar(db.get(), "SELECT sum(x) FROM t"), "7");

    // A restart cuts the open connection off; a new one finds the row.
    ASSERT_TRUE(storetest::Postgres().Restart()) << storetest::Postgres().Log();
    // rfind with position 0 can match only at the start, so this asks whether the answer begins
    // with "error: ".
    EXPECT_NE(Scalar(db.get(), "SELECT 1").rfind("error: ", 0), std::string::npos);
    // The assignment frees the dead connection through PQfinish before the new one is used.
    db = Connect(url.Value());
    EXPECT_EQ(Scalar(db.get(), "SELECT sum(x) FROM t"), "7");
}

// Polls every 20 ms. The folder is looked at before the clock, so one that vanished just at the
// limit still counts as gone.
bool GoneWithin(const std::filesystem::path& folder, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::filesystem::exists(folder)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether a server answers on the socket of a folder that no object owns any more.
bool Answers(const std::string& url) {
    // The option is joined with "&", so the URL must already carry a query part. The timeout of
    // two seconds keeps a dead socket from holding up the test.
    Connection db = Connect(url + "&connect_timeout=2");
    return ::PQstatus(db.get()) == CONNECTION_OK;
}

TEST(PostgresServer, LeavesNothingBehindEvenWhenTheProgramDies) {
    std::string url;
    std::filesystem::path folder;
    {
        // A server of this test's own, not the shared one, so that leaving the block destroys it.
        auto server = PostgresServer::Start();
        ASSERT_TRUE(server) << server.ErrorText();
        // URL and folder are copied out because both are needed after the server object is gone.
        url = server.Value()->Url("postgres");
        folder = server.Value()->Folder();
        ASSERT_TRUE(Answers(url));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(Answers(url));

    // A program that dies without a word: its watcher stops the server and
    // removes the folder.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    // The child starts a server and kills itself, so its destructors do not run; the parent learns
    // where that server was through the pipe.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        auto server = PostgresServer::Start();
        // Two lines, the URL and the folder. "failed" holds no line break, which is how the parent
        // recognises that the start did not work.
        std::string line = server ? server.Value()->Url("postgres") + "\n" + server.Value()->Folder().string()
                                  : std::string("failed");
        (void)!::write(report[1], line.data(), line.size());
        ::close(report[1]);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    // One read may return only part of the message, so the loop goes on until 0, the end of the
    // stream. That end comes only once each write end is closed, which is why the parent closed
    // its own first.
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // The line break parts the URL from the folder, and the folder runs to the end, as no break
    // follows it.
    const std::size_t split = line.find('\n');
    ASSERT_NE(split, std::string::npos) << line;
    url = line.substr(0, split);
    folder = line.substr(split + 1);
    // The clean-up is done by another process after the child's death, so it needs time; the
    // folder is waited for before the socket is tried.
    EXPECT_TRUE(GoneWithin(folder, std::chrono::seconds(10))) << folder;
    EXPECT_FALSE(Answers(url));
}

// The gateway's statements on both databases.

using server::CompiledStatement;
using server::Dialect;
using server::Endpoint;

const std::filesystem::path kSource = FENDRY_SOURCE_DIR;

// Rows both databases get beside the catalogue: custom cards of two writers
// (ids 1 to 4 on both) and soft switches.
constexpr const char* kExtraRows[] = {
    R"(INSERT INTO "QuorbelFromUser" ("user", language, content, ison) VALUES
        ('1111111111111111111', 'English', 'Who laughs at their own joke?', 1),
        ('1111111111111111111', 'French', 'Qui rit à ses propres blagues ?', 0),
        ('2222222222222222222', 'English', 'it''s a \ backslash', 1),
        ('1111111111111111111', 'English', 'Zebra or zebra', 1))",
    R"(INSERT INTO "Soft_manager" (id, app, version, platform, soft) VALUES
        (1, 'Fendry2020', '1.3', 1, 1), (2, 'Fendry2020', '1.2', 1, 0), (3, 'Other', '1.3', 1, 0))",
};

// One value as the gateway's JSON writes it, near enough to compare.
std::string Value(server::ColumnType type, const char* text) {
    // A missing value and the text "null" stay apart, because the text comes out with quotes.
    if (!text) return "null";
    if (type == server::ColumnType::Boolean) return std::string(text) != "0" ? "true" : "false";
    // Writing text as JSON quotes and escapes it, so a comma or a brace inside a card cannot be
    // taken for the edge of a column or row.
    if (type == server::ColumnType::Text) return nlohmann::json(text).dump();
    return text;
}

// What an answer comes to, the same way for both databases: rows, the soft
// answer, the rows changed, the new id or "limit", or the error.
std::string Render(const CompiledStatement& c, std::vector<std::string> rows, std::int64_t changed,
                   std::int64_t id) {
    // Only the numbers that belong to the kind of answer are read: `changed` and `id` may hold
    // leftovers for a read, and `rows` is ignored for a write.
    switch (c.answer) {
        case CompiledStatement::Answer::Rows: {
            // A random order is no order: compare the rows themselves.
            if (c.randomOrder) std::sort(rows.begin(), rows.end());
            // The count comes first so that Rows can read it back from the text.
            std::string out = std::to_string(rows.size()) + " rows";
            for (const std::string& row : rows) out += "\n" + row;
            return out;
        }
        case CompiledStatement::Answer::Soft: {
            std::string out;
            // One digit per row, then the number of rows: a single row that is on gives "11", and
            // two rows, on and off, give "102".
            for (const std::string& row : rows) out += row == "{true}" ? '1' : '0';
            return out + std::to_string(rows.size());
        }
        case CompiledStatement::Answer::ChangedRows:
            return "changed " + std::to_string(changed);
        case CompiledStatement::Answer::InsertedId:
            // An insert at the writer's limit is no error; it runs and stores nothing, so zero
            // changed rows is what marks it.
            return changed == 0 ? "limit" : "id " + std::to_string(id);
        case CompiledStatement::Answer::Reported:
            return changed == 0 ? "not reported" : "reported";
        case CompiledStatement::Answer::ShareCode:
            // The code is drawn afresh for each store: the row is what compares.
            return "shared";
    }
    return {};
}

std::string RunSqlite(sqlite3* db, const CompiledStatement& c) {
    sqlite3_stmt* raw = nullptr;
    // A failed prepare leaves `raw` null, so there is nothing to finalize on this way out.
    if (sqlite3_prepare_v2(db, c.sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        return "error: " + std::string(sqlite3_errmsg(db));
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        const auto& p = c.params[i];
        // SQLite numbers its parameters from 1, so the first entry of `params` is bound at index
        // 1.
        const int index = static_cast<int>(i + 1);
        if (p.kind == server::sql::Literal::Kind::Integer)
            sqlite3_bind_int64(raw, index, p.integer);
        else
            sqlite3_bind_text(raw, index, p.text.data(), static_cast<int>(p.text.size()), SQLITE_TRANSIENT);
    }
    std::vector<std::string> rows;
    int rc = 0;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        std::string row = "{";
        for (std::size_t k = 0; k < c.resultColumns.size(); ++k) {
            if (k > 0) row += ',';
            // sqlite3_column_text turns numbers into text as well and gives null for an SQL NULL,
            // which Value expects. The column's type comes from the compiled statement, so
            // `resultColumns` must follow the order of the select list.
            row += Value(c.resultColumns[k]->type,
                         reinterpret_cast<const char*>(sqlite3_column_text(raw, static_cast<int>(k))));
        }
        rows.push_back(row + "}");
    }
    // The loop ends on anything that is not a row; only SQLITE_DONE means that the statement ran
    // to its end.
    if (rc != SQLITE_DONE) return "error: " + std::string(sqlite3_errmsg(db));
    // After a read both counters still belong to an earlier write, which does no harm because
    // Render does not use them for rows.
    return Render(c, rows, sqlite3_changes64(db), sqlite3_last_insert_rowid(db));
}

struct PgResult {
    std::unique_ptr<PGresult, decltype(&::PQclear)> result{nullptr, &::PQclear};
    std::string error;  // empty when it ran
};

PgResult Exec(PGconn* connection, const std::string& sql, const std::vector<server::sql::Literal>& params) {
    // The texts are complete before any pointer is taken: adding to the vector may move its
    // strings and leave earlier pointers dangling.
    std::vector<std::string> texts;
    for (const auto& p : params)
        texts.push_back(p.kind == server::sql::Literal::Kind::Integer ? std::to_string(p.integer) : p.text);
    std::vector<const char*> values;
    for (const std::string& t : texts) values.push_back(t.c_str());
    PgResult out;
    // No parameter types are given, so the server infers them from the statement; values and
    // results travel as text.
    out.result.reset(::PQexecParams(connection, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0));
    const ExecStatusType status = ::PQresultStatus(out.result.get());
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
        out.error = "error: " + std::string(::PQresultErrorMessage(out.result.get()));
    return out;
}

// As the PostgreSQL store runs a statement: an insert takes its writer's lock
// first, in the same transaction.
std::string RunPostgres(PGconn* connection, const CompiledStatement& c) {
    const bool locked = !c.lockSql.empty();
    if (locked) {
        if (auto r = Exec(connection, "BEGIN", {}); !r.error.empty()) return r.error;
        // The lock statement takes one parameter, the first of the insert's own, which is the
        // writer.
        if (auto r = Exec(connection, c.lockSql, {c.params[0]}); !r.error.empty()) return r.error;
    }
    PgResult r = Exec(connection, c.sql, c.params);
    // Ending the transaction gives the writer's lock back. After an error it must be a rollback,
    // since PostgreSQL refuses further statements in a failed transaction.
    if (locked) (void)Exec(connection, r.error.empty() ? "COMMIT" : "ROLLBACK", {});
    if (!r.error.empty()) return r.error;
    PGresult* result = r.result.get();
    std::vector<std::string> rows;
    std::int64_t changed = 0, id = 0;
    if (c.answer == CompiledStatement::Answer::InsertedId) {
        // Here the insert returns the new id as a row, so the number of rows tells whether a card
        // was stored: one row, or none at the limit.
        changed = ::PQntuples(result);
        if (changed == 1) id = std::stoll(::PQgetvalue(result, 0, 0));
    } else if (c.answer == CompiledStatement::Answer::ChangedRows) {
        changed = std::stoll(::PQcmdTuples(result));
    } else {
        for (int row = 0; row < ::PQntuples(result); ++row) {
            std::string text = "{";
            for (int k = 0; k < ::PQnfields(result); ++k) {
                if (k > 0) text += ',';
                // PQgetvalue gives an empty string for NULL, so the null check has to come first
                // to keep the two apart.
                text += Value(c.resultColumns[static_cast<std::size_t>(k)]->type,
                              ::PQgetisnull(result, row, k) ? nullptr : ::PQgetvalue(result, row, k));
            }
            rows.push_back(text + "}");
        }
    }
    return Render(c, rows, changed, id);
}

base::Result<CompiledStatement> CompileFor(Dialect dialect, Endpoint endpoint, const std::string& statement,
                                           std::int64_t maxCustomCards = 500) {
    auto parsed = server::sql::Parse(statement);
    // The prefix tells a statement that could not be parsed from one that parsed and was refused
    // by Compile.
    if (!parsed) return base::Error{"parse: " + parsed.ErrorText()};
    server::CompileLimits limits;
    limits.dialect = dialect;
    limits.maxCustomCards = maxCustomCards;
    return server::Compile(endpoint, parsed.Value(), limits);
}

// The shipped catalogue imported into a SQLite file and into a PostgreSQL
// database, with the same extra rows in both.
class BothDatabases : public ::testing::Test {
protected:
    void SetUp() override {
        const auto file = temp.Path() / "content.db";
        const std::vector<std::filesystem::path> catalogue{kSource / "content/cards/English.tsv",
                                                           kSource / "content/cards/French.tsv"};
        auto imported = server::catalog::ImportCatalog(file, catalogue);
        ASSERT_TRUE(imported) << imported.ErrorText();
        sqlite3* raw = nullptr;
        // Opened without the create flag, so the file must already be there from the import; a
        // wrong path fails here and does not yield an empty database.
        ASSERT_EQ(sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        lite.reset(raw);

        // Creating "dialect" anew for each test empties it, so ids and counts start from the same
        // point every time.
        auto url = storetest::Postgres().CreateDatabase("dialect");
        ASSERT_TRUE(url) << url.ErrorText();
        // The server's own import makes the schema and the catalogue there.
        auto location = server::storage::ParseDbLocation(url.Value());
        ASSERT_TRUE(location) << location.ErrorText();
        auto pgImported = server::catalog::ImportCatalog(location.Value(), catalogue);
        ASSERT_TRUE(pgImported) << pgImported.ErrorText();
        pg = Connect(url.Value());
        ASSERT_EQ(::PQstatus(pg.get()), CONNECTION_OK) << ::PQerrorMessage(pg.get());
        for (const char* statement : kExtraRows) {
            ASSERT_EQ(Exec(pg.get(), statement, {}).error, "");
            // SQLite reads the same statement once its names lose their quotes.
            std::string plain = statement;
            // Removing each double quote is enough because none of the texts in kExtraRows
            // contains one; a card added there with a double quote would differ between the
            // databases.
            plain.erase(std::remove(plain.begin(), plain.end(), '"'), plain.end());
            ASSERT_EQ(sqlite3_exec(raw, plain.c_str(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(raw);
        }
        sqlite3_stmt* count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT count(*) FROM Quorbel", -1, &count, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        cards = sqlite3_column_int(count, 0);
        sqlite3_finalize(count);
        EXPECT_EQ(Scalar(pg.get(), "SELECT count(*) FROM \"Quorbel\""), std::to_string(cards));
        // A nearly empty catalogue would let the comparisons below agree on nothing.
        ASSERT_GT(cards, 1000);
    }

    // The statement compiled for each database and run on it: both must
    // accept it or refuse it alike, and answer alike. Returns the answer.
    std::string Same(Endpoint endpoint, const std::string& statement, std::int64_t maxCustomCards = 500) {
        auto forLite = CompileFor(Dialect::Sqlite, endpoint, statement, maxCustomCards);
        auto forPg = CompileFor(Dialect::Postgres, endpoint, statement, maxCustomCards);
        // A statement that one dialect accepts and the other refuses is a failure in itself,
        // whatever the answers are.
        EXPECT_EQ(forLite.Ok(), forPg.Ok()) << statement;
        if (!forLite || !forPg) {
            const std::string why = forLite ? forPg.ErrorText() : forLite.ErrorText();
            // An accepted statement counts as an empty reason, so this asks for the same refusal
            // in both dialects, word for word.
            EXPECT_EQ(forLite ? "" : forLite.ErrorText(), forPg ? "" : forPg.ErrorText()) << statement;
            return "refused: " + why;
        }
        const std::string a = RunSqlite(lite.get(), forLite.Value());
        const std::string b = RunPostgres(pg.get(), forPg.Value());
        // Compiled SQL must run. This is checked apart from the equality below, so that two errors
        // that read alike would not pass for agreement.
        EXPECT_EQ(a.rfind("error", 0), std::string::npos) << statement << "\n"
                                                          << forLite.Value().sql << "\n"
                                                          << a;
        EXPECT_EQ(a, b) << statement << "\nSQLite:     " << forLite.Value().sql
                        << "\nPostgreSQL: " << forPg.Value().sql;
        return a;
    }

    // Declared before `lite`, so the SQLite file is closed before the folder that holds it is
    // given up.
    TempFolder temp{"fendry-dialect"};
    std::unique_ptr<sqlite3, decltype(&sqlite3_close)> lite{nullptr, &sqlite3_close};
    Connection pg{nullptr, &::PQfinish};
    int cards = 0;
};

std::string EnglishTemplate() {
    std::ifstream in(kSource / "assets/localization/English.json");
    // Parsing with exceptions off gives a discarded value for broken JSON; the lookup below then
    // throws, which gtest reports as a failure.
    const auto terms = nlohmann::json::parse(in, nullptr, false);
    return terms.at("Settings/query").get<std::string>();
}

// atoi stops at the first character that is no digit, so "12 rows" followed by the rows gives 12,
// and a refusal or an error gives 0.
int Rows(const std::string& answer) {
    return std::atoi(answer.c_str());
}

TEST_F(BothDatabases, EveryContentQueryOfTheAppAnswersTheSameCards) {
    const std::string text = EnglishTemplate();
    const std::pair<bool, bool> genderMixes[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    int answered = 0;
    // `set` holds one bit per pack and takes the 11 values 1, 4, 7 up to 31; 7 is binary 00111 and
    // picks packs 0, 1 and 2. With 4 gender mixes, 2 adult settings, 4 rounds and 2 soft settings
    // each, that makes 704 games.
    for (int set = 1; set < 32; set += 3) {
        base::ContentGame g;
        for (int pack = 0; pack < 5; ++pack)
            if (set & (1 << pack)) g.packs.push_back(pack);
        for (auto [male, female] : genderMixes)
            for (bool adult : {false, true})
                for (int round = 1; round <= 4; ++round)
                    for (bool soft : {false, true}) {
                        // The game object is reused, so each of its five settings is assigned
                        // again for every combination.
                        g.male = male;
                        g.female = female;
                        g.adult = adult;
                        g.round = round;
                        g.soft = soft;
                        answered += Rows(Same(Endpoint::Content, base::FillContentQuery(text, g))) > 0;
                    }
    }
    // Most games find cards: the comparison is not of empty answers.
    EXPECT_GT(answered, 500);
}

TEST_F(BothDatabases, TheAppsOtherReadsAnswerTheSame) {
    const std::string writer = "1111111111111111111";
    // The writer has two English cards, ids 1 and 4 in kExtraRows, both switched on.
    EXPECT_EQ(Rows(Same(Endpoint::Content, net::CustomFetchStatement(writer, "English"))), 2);
    // The editor's list adds the French card that is switched off, since a writer must be able to
    // find it and switch it on again.
    EXPECT_EQ(Rows(Same(Endpoint::Content, net::EditorListStatement(writer))), 3);
    EXPECT_EQ(Rows(Same(Endpoint::Content, net::EditorListStatement("9999999999999999999"))), 0);
    // One matching row whose switch is on: the digit 1, then the row count 1.
    EXPECT_EQ(Same(Endpoint::Soft, net::SoftStatement()), "11");
}

// Where the two databases differ by themselves: a text compared with a number
// column (SQLite reads it as a number when it is one), a number compared with
// a text column, text order and case, ties and the lack of an ORDER BY.
TEST_F(BothDatabases, ConditionsAndOrdersAnswerAsSqliteDoes) {
    // SQLite reads a text as a number here when the whole of it is one, blanks around it allowed:
    // ' 2\t' and '2.0' equal 2. '2e', '0x2', 'abc' and '' are not numbers and stay text, which
    // SQLite sorts after each number, so round < 'abc' holds for every number. The id cases sit at
    // the edges of a 64-bit integer, whose largest value is 9223372036854775807.
    const char* conditions[] = {
        "round = '2'",
        "round = ' 2\t'",
        "round = '+2'",
        "round = '2.0'",
        "round = '2.5'",
        "round <> '2.5'",
        "round < '2.5'",
        "round <= '2.5'",
        "round > '2.5'",
        "round >= '2.5'",
        "round < '.3e1'",
        "round >= '1e0'",
        "round = '2e'",
        "round = 'abc'",
        "round <> 'abc'",
        "round < 'abc'",
        "round >= 'abc'",
        "round = ''",
        "round = '0x2'",
        "round < '99999999999999999999'",
        "round > '-1e400'",
        "id = '9223372036854775808'",
        "id < '9223372036854775807'",
        "id <= '-9223372036854775808'",
        "soft = '1'",
        "soft = 'true'",
        "soft > '0.5'",
        "question < 5",
        "minplayer <> '2' AND mode = '3.0'",
        "language = 'english'",
        "language = 'French' AND question < 'C'",
        "language = 'French' AND question >= 'É'",
        "(round = 1 OR round = '3') AND (mode = 0 OR soft = '1') AND language = 'English'"};
    for (const char* condition : conditions)
        Same(Endpoint::Content, std::string("SELECT id,round,soft FROM Quorbel WHERE ") + condition);

    // Several of these sort by a column with equal values, or not at all, and then cut with LIMIT.
    // Rows are compared in sequence, so the compiled SQL must settle ties the same way in both
    // databases.
    const char* statements[] = {
        "SELECT id,question FROM Quorbel WHERE round = 1 ORDER BY question",
        "SELECT id,question FROM Quorbel WHERE language = 'French' ORDER BY question DESC LIMIT 40",
        "SELECT id FROM Quorbel WHERE round = 1 ORDER BY good DESC LIMIT 5",
        "SELECT id,mode FROM Quorbel WHERE round = 2 ORDER BY mode LIMIT 30",
        "SELECT * FROM Quorbel WHERE language = 'French' AND mode = 3 LIMIT 7",
        "SELECT * FROM Quorbel LIMIT 0",
        "SELECT * FROM QuorbelFromUser WHERE user = '1111111111111111111' AND ison = '1'",
        "SELECT id,content FROM QuorbelFromUser WHERE user = '1111111111111111111' ORDER BY content",
        "SELECT id FROM QuorbelFromUser WHERE user = '1111111111111111111' AND ison < 'x' ORDER BY id DESC",
        "Select soft from Soft_manager where app = 'Fendry2020' AND platform = '1'",
        "Select soft from Soft_manager where app = 'fendry2020' AND version = '1.3' AND platform = 1",
    };
    for (const char* statement : statements)
        Same(std::string_view(statement).starts_with("Select soft") ? Endpoint::Soft : Endpoint::Content,
             statement);

    // A random pick of fewer rows than match differs from run to run; only
    // its size can agree.
    auto lite =
        CompileFor(Dialect::Sqlite, Endpoint::Content, "SELECT id FROM Quorbel ORDER BY RANDOM() LIMIT 5");
    auto pgsql =
        CompileFor(Dialect::Postgres, Endpoint::Content, "SELECT id FROM Quorbel ORDER BY RANDOM() LIMIT 5");
    ASSERT_TRUE(lite && pgsql);
    // The local `lite` is the compiled statement and hides the fixture's connection of that name,
    // hence `this->`.
    EXPECT_EQ(Rows(RunSqlite(this->lite.get(), lite.Value())), 5);
    EXPECT_EQ(Rows(RunPostgres(pg.get(), pgsql.Value())), 5);

    // Text no stored value can hold is refused by both, with one reason.
    EXPECT_EQ(Same(Endpoint::Content, "SELECT id FROM Quorbel WHERE language = '\xff'").rfind("refused: ", 0),
              0u);
}

// The app's writes, one after the other on both: the same answers, and the
// same rows afterwards.
TEST_F(BothDatabases, TheAppsWritesChangeBothAlike) {
    const std::string writer = "3333333333333333333";
    const std::string other = "1111111111111111111";
    // Each read goes through Same, so it compares the tables themselves after a step: the writer's
    // cards, those of a writer who must stay untouched, and the votes on the catalogue.
    const auto rowsAfter = [&](const std::string& step) {
        Same(Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user = '" + writer + "'");
        Same(Endpoint::Content, "SELECT * FROM QuorbelFromUser WHERE user = '" + other + "'");
        Same(Endpoint::Content, "SELECT id,good,bad FROM Quorbel WHERE good > 0 OR bad > 0");
        SCOPED_TRACE(step);
    };
    // A writer keeps at most three cards here; ids continue after the four rows.
    constexpr std::int64_t kLimit = 3;
    // Characters that need care on the way through: a quote, a backslash, a bracket and a
    // semicolon, a line break and letters outside ASCII.
    const std::string texts[] = {"it's mine", "a \\ backslash, a ) and a ;", "Été \n ünïcödé"};
    // These become ids 5, 6 and 7. Only the prefix is checked here because Same has already
    // compared the numbers.
    for (const std::string& text : texts)
        EXPECT_EQ(Same(Endpoint::CardInsert, net::InsertCustomStatement(writer, "English", text), kLimit)
                      .substr(0, 3),
                  "id ");
    // The fourth card is in another language and is still refused: the limit counts a writer's
    // cards across languages.
    EXPECT_EQ(
        Same(Endpoint::CardInsert, net::InsertCustomStatement(writer, "French", "one too many"), kLimit),
        "limit");
    rowsAfter("inserts");

    // The ids come from the imported catalogue, so an existing card is looked up and not assumed.
    const int first = std::stoi(Scalar(pg.get(), "SELECT min(id) FROM \"Quorbel\""));
    const int last = std::stoi(Scalar(pg.get(), "SELECT max(id) FROM \"Quorbel\""));
    EXPECT_EQ(Same(Endpoint::StatementPost, net::LikeStatement(first)), "changed 1");
    EXPECT_EQ(Same(Endpoint::StatementPost, net::LikeStatement(first)), "changed 1");
    EXPECT_EQ(Same(Endpoint::StatementPost, net::DislikeStatement(last)), "changed 1");
    // No card has the id -1, so the statement is accepted and changes nothing.
    EXPECT_EQ(Same(Endpoint::StatementPost, net::LikeStatement(-1)), "changed 0");
    rowsAfter("likes");

    EXPECT_EQ(Same(Endpoint::StatementPost, net::SwitchCustomStatement(5, false, writer)), "changed 1");
    // Card 1 exists but belongs to the other writer; zero changed rows shows that the writer is
    // part of the condition.
    EXPECT_EQ(Same(Endpoint::StatementPost, net::SwitchCustomStatement(1, false, writer)), "changed 0");
    EXPECT_EQ(Same(Endpoint::StatementPost, net::EditCustomStatement(6, "now it's \"edited\"", writer)),
              "changed 1");
    EXPECT_EQ(Same(Endpoint::StatementPost, net::DeleteCustomStatement(7, writer)), "changed 1");
    // Card 2 is the other writer's as well, so the delete must pass it by.
    EXPECT_EQ(Same(Endpoint::StatementPost, net::DeleteCustomStatement(2, writer)), "changed 0");
    rowsAfter("edits");

    // A deleted card's id is not given again, and its place is free.
    EXPECT_EQ(Same(Endpoint::CardInsert, net::InsertCustomStatement(writer, "French", "again"), kLimit),
              "id 8");
    // Cards 5, 6 and 8 fill the three places again; card 5 still counts although it is switched
    // off.
    EXPECT_EQ(Same(Endpoint::CardInsert, net::InsertCustomStatement(writer, "French", "and again"), kLimit),
              "limit");
    rowsAfter("insert after delete");
}

// PostgreSQL runs inserts side by side; the writer's lock keeps its limit
// exact all the same.
TEST_F(BothDatabases, ConcurrentInsertsOfOneWriterStopAtItsLimit) {
    constexpr std::int64_t kLimit = 25;
    // 80 attempts for 25 places, so 55 have to be refused.
    constexpr int kThreads = 8, kEach = 10;
    const std::string writer = "4444444444444444444";
    auto compiled = CompileFor(Dialect::Postgres, Endpoint::CardInsert,
                               net::InsertCustomStatement(writer, "English", "race"), kLimit);
    ASSERT_TRUE(compiled) << compiled.ErrorText();
    // RunPostgres opens a transaction and takes the lock only when this text is set; without it
    // the race below would run unprotected.
    ASSERT_FALSE(compiled.Value().lockSql.empty());
    const std::string url = storetest::Postgres().Url("dialect");
    std::vector<std::thread> threads;
    // One slot per thread: no two threads write to the same element, so the counters need no lock.
    std::vector<int> stored(kThreads, 0), refused(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own connection, as libpq does not allow one to be used by two
            // threads at once and separate sessions are what makes the inserts compete.
            Connection mine = Connect(url);
            for (int i = 0; i < kEach; ++i) {
                const std::string answer = RunPostgres(mine.get(), compiled.Value());
                stored[t] += answer.rfind("id ", 0) == 0;
                refused[t] += answer == "limit";
            }
        });
    // The counters are summed only after each thread has ended.
    for (std::thread& t : threads) t.join();
    int storedAll = 0, refusedAll = 0;
    for (int t = 0; t < kThreads; ++t) storedAll += stored[t], refusedAll += refused[t];
    EXPECT_EQ(storedAll, kLimit);
    // An answer that is an error counts neither as stored nor as refused, so the exact 55 also
    // shows that no attempt failed in another way.
    EXPECT_EQ(refusedAll, kThreads * kEach - kLimit);
    // Asks the table itself, in case the answers and the stored rows do not agree.
    EXPECT_EQ(Scalar(pg.get(), "SELECT count(*) FROM \"QuorbelFromUser\" WHERE \"user\" = '" + writer + "'"),
              std::to_string(kLimit));
}

}  // namespace
