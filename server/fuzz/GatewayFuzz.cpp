// libFuzzer target for the statement parser and the gateway policy. The first
// byte picks the endpoint ('0' content, '1' statement post, '2' card insert,
// '3' soft); the rest is the posted statement. Nothing may crash, and whatever
// the policy accepts is checked here against the policy restated on its own
// terms: the kind of statement, the tables and columns it touches, the owner
// condition, and SQL text made only of our own names with every value bound,
// for SQLite and for PostgreSQL alike. The SQLite statement must then also
// pass SQLite's authorizer and run.
// Built by scripts/fuzz.sh, not by the normal build.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "server/gateway/Authorizer.h"
#include "server/gateway/Policy.h"
#include "server/sql/Parser.h"
#include "server/storage/Schema.h"

namespace {

using server::CompiledStatement;
using server::Endpoint;
using server::sql::Condition;
using server::sql::Literal;

// Handed to Compile as limits.maxRows and compared again in CheckAccepted, so both sides judge by
// one number: a SELECT may bind 50 as its row limit but not 51.
constexpr std::size_t kMaxRows = 50;

// Aborting is how a broken rule reaches libFuzzer, which reports the signal as a crash and keeps
// the input. The compiled text is printed first because a broken rule is easier to see there than
// in the raw bytes.
[[noreturn]] void Violation(const char* what, const std::string& sql) {
    std::fprintf(stderr, "policy violation: %s\ncompiled: %s\n", what, sql.c_str());
    std::abort();
}

// The condition is worked out before the call, so callers put a size test ahead of an index with
// &&, as in "size() == 2 && resultColumns[0]", to stay in range when the size is wrong.
void Require(bool ok, const char* what, const std::string& sql) {
    if (!ok) Violation(what, sql);
}

// The match is exact, case included, so compiled text has to spell names and words just as the
// sets do. The sets hold views of string literals, which live as long as the program.
bool Contains(const std::set<std::string_view>& set, std::string_view name) {
    return set.count(name) > 0;
}

// The hidden flag is left out of this set and the next, so a statement that reads or answers it
// fails. CheckText lets the flag through in one fixed fragment.
const std::set<std::string_view> kCardReadable = {"id",       "question",  "gender", "age",
                                                  "round",    "minplayer", "mode",   "soft",
                                                  "language", "good",      "bad",    "skipped"};
const std::set<std::string_view> kCustomReadable = {"id", "user", "language", "content", "ison"};
const std::set<std::string_view> kSoftReadable = {"id", "soft", "app", "version", "platform"};
const std::set<std::string_view> kReportReadable = {"user", "cardtable", "card", "reason", "day"};
// A report's own text: it asks that the reported card exists and is shown,
// and stores nothing when the writer's report is already there.
const std::set<std::string_view> kReportNames = {"user", "cardtable", "card",    "reason",
                                                 "day",  "id",        "Quorbel", "QuorbelFromUser"};
// Covers both ways to skip a duplicate: ON CONFLICT DO NOTHING and OR IGNORE. These words are
// accepted for the Report kind alone, so an ordinary insert that carried them would be a
// violation.
const std::set<std::string_view> kReportKeywords = {"ON", "CONFLICT", "DO", "NOTHING", "OR", "IGNORE"};
// A share writes a code row; a read by code answers a writer's shown,
// switched-on cards whose writer and language are a code's that is not
// blocked, and never the writer.
const std::set<std::string_view> kShareReadable = {"code", "user", "language"};
// Columns of both tables the read touches, the cards and the codes. The result check in
// CheckAccepted is narrower still: code and blocked may be read here, but the answer is id and
// content.
const std::set<std::string_view> kSharedReadReadable = {"id",   "user", "language", "content",
                                                        "ison", "code", "blocked"};
// Names that may stand quoted in the text, so the second table, Share_code, joins the columns. The
// cards table needs no entry, because CheckText accepts the statement's own table by
// c.table->name.
const std::set<std::string_view> kSharedReadNames = {"id",   "content", "user",    "language",
                                                     "ison", "code",    "blocked", "Share_code"};
// NOTHING is absent, so a share or shared read whose text said DO NOTHING would fail, while DO
// UPDATE passes because UPDATE is among the general keywords.
const std::set<std::string_view> kShareKeywords = {"ON", "CONFLICT", "DO", "IN"};
// Words are compared with their case, so random passes in lower case and RANDOM does not.
const std::set<std::string_view> kKeywords = {
    "SELECT", "FROM",   "WHERE", "AND",    "OR",     "ORDER", "BY",     "ASC", "DESC",   "LIMIT",
    "random", "INSERT", "INTO",  "VALUES", "UPDATE", "SET",   "DELETE", "NOT", "EXISTS", "OFFSET"};
// What PostgreSQL's text adds: byte order for text, SQLite's NULL order,
// constant conditions, the insert's new id.
const std::set<std::string_view> kPostgresKeywords = {"COLLATE", "NULLS", "FIRST", "LAST",
                                                      "IS",      "NULL",  "FALSE", "RETURNING"};

// The two statements of shared codes: the share itself, and the read by code.
bool IsSharedRead(const CompiledStatement& c) {
    // The shared read has no kind of its own: it is a Select on the custom cards table, told apart
    // by its second FROM. Values are bound and do not stand in the text, so a value holding those
    // words cannot make an ordinary read look like a shared one.
    return c.kind == CompiledStatement::Kind::Select && c.table && c.table->name == "QuorbelFromUser" &&
           c.sql.find("FROM \"Share_code\"") != std::string::npos;
}
bool IsShareShape(const CompiledStatement& c) {
    return c.kind == CompiledStatement::Kind::Share || IsSharedRead(c);
}

// True for a plain "column = value" whose value has the given kind. Pass the column in lower case:
// the statement's spelling is lowered before comparing, so USER matches "user", but an upper-case
// argument would match nothing. Equal sizes are checked first, which keeps the loop within both
// strings.
bool IsEquals(const Condition& c, std::string_view column, Literal::Kind kind) {
    if (c.kind != Condition::Kind::Compare || c.compare.op != server::sql::CompareOp::Equal) return false;
    if (c.compare.value.kind != kind || c.compare.column.size() != column.size()) return false;
    for (std::size_t i = 0; i < column.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(c.compare.column[i])) != column[i]) return false;
    return true;
}

// The SQL text: our keywords, our quoted names, numbered parameters, and punctuation only.
void CheckText(const CompiledStatement& c, const std::set<std::string_view>& names) {
    const std::string& s = c.sql;
    const bool postgres = c.dialect == server::Dialect::Postgres;
    // Each branch below moves i past the whole token it accepted, so no character goes unjudged.
    // highest keeps the largest parameter number met.
    std::size_t highest = 0, i = 0;
    while (i < s.size()) {
        const char ch = s[i];
        if (ch == '"') {
            const std::size_t close = s.find('"', i + 1);
            Require(close != std::string::npos, "unclosed name", s);
            // CheckText relies on c.table being set, which CheckAccepted requires before calling
            // it. The view points into c.sql and copies nothing.
            const std::string_view name(s.data() + i + 1, close - i - 1);
            // The server's own condition that leaves hidden cards out: no
            // statement can name the flag, so it is always this fragment.
            if (name == "hidden" && s.compare(close + 1, 4, " = 0") == 0) {
                // The closing quote is at close and " = 0" fills close + 1 to close + 4, so
                // scanning resumes at close + 5. The fragment is skipped whole because a 0 met on
                // its own is refused as an unexpected character. Without " = 0" after it, the name
                // falls through to the policy check.
                i = close + 5;
                continue;
            }
            // "COLLATE " is eight characters, so it must end just before the opening quote. The
            // name C passes as a collation in that place and in PostgreSQL's text only.
            const bool collation = postgres && name == "C" && i >= 8 && s.compare(i - 8, 8, "COLLATE ") == 0;
            Require(Contains(names, name) || name == c.table->name || collation, "a name outside the policy",
                    s);
            i = close + 1;
        } else if (ch == (postgres ? '$' : '?')) {
            std::size_t j = i + 1, n = 0;
            while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
                n = n * 10 + static_cast<std::size_t>(s[j++] - '0');
            // Demands at least one digit after the mark and a number with a value behind it: with
            // three parameters, ?1 to ?3 pass, while ?, ?0 and ?4 fail. The cast check below
            // indexes params[n - 1] and depends on this.
            Require(j > i + 1 && n >= 1 && n <= c.params.size(), "a bare parameter", s);
            highest = std::max(highest, n);
            if (postgres) {
                // Each parameter is cast to the kind it is bound as.
                const std::string_view cast =
                    c.params[n - 1].kind == Literal::Kind::Integer ? "::bigint" : "::text";
                Require(s.compare(j, cast.size(), cast) == 0, "a parameter without its cast", s);
                j += cast.size();
            }
            i = j;
        } else if (std::isalpha(static_cast<unsigned char>(ch))) {
            std::size_t j = i;
            while (j < s.size() && std::isalpha(static_cast<unsigned char>(s[j]))) ++j;
            const std::string_view word(s.data() + i, j - i);
            // A word is a run of letters outside quotes. Dialect and statement kind widen the
            // list, so RETURNING in SQLite's text or CONFLICT in a plain card SELECT is a
            // violation even though each is accepted elsewhere.
            Require(Contains(kKeywords, word) || (postgres && Contains(kPostgresKeywords, word)) ||
                        (c.kind == CompiledStatement::Kind::Report && Contains(kReportKeywords, word)) ||
                        (IsShareShape(c) && Contains(kShareKeywords, word)),
                    "an unknown word", s);
            i = j;
        } else if (ch == '1') {
            // Our own constants: the counter step, and the per-writer limit's "SELECT 1 ... LIMIT 1".
            const bool ours = s.compare(i - 2, 3, "+ 1") == 0 ||
                              (i >= 7 && s.compare(i - 7, 8, "SELECT 1") == 0) ||
                              (i >= 6 && s.compare(i - 6, 7, "LIMIT 1") == 0);
            // Each digit is judged by itself. In "LIMIT 10" the 1 passes and the 0 then fails as
            // an unexpected character; in "LIMIT 11" the second 1 fails, as the text before it is
            // no longer "LIMIT ".
            Require(ours, "a number other than our own constants", s);
            ++i;
        } else {
            // Neither a semicolon, a single quote, a star, a slash nor a minus is listed, so a
            // second statement, an inline text value or a comment stops here.
            Require(std::string_view(" (),=<>+").find(ch) != std::string_view::npos,
                    "an unexpected character", s);
            ++i;
        }
    }
    // A parameter may be used more than once, so the highest number is compared and not a count of
    // placeholders. Three values with nothing above ?2 in the text would mean the last value is
    // bound to nothing.
    Require(highest == c.params.size(), "parameters and placeholders disagree", s);
}

// Runs once for each dialect with the same parsed statement. Rules that hold for all kinds come
// first, then what the endpoint may run, then rules by kind and table. Owner conditions are looked
// up in the parsed tree, and for changes to custom cards in the compiled text too.
void CheckAccepted(Endpoint endpoint, const server::sql::Statement& statement, const CompiledStatement& c) {
    const std::string& sql = c.sql;
    Require(c.table != nullptr, "no table", sql);
    const std::string_view table = c.table->name;
    const bool sharedRead = IsSharedRead(c);
    // sharedRead has to be tested first: its table is also QuorbelFromUser, whose own set lacks
    // code and blocked. A table not named here gets the soft columns, and the endpoint switch
    // below decides whether it may be used at all.
    const std::set<std::string_view>& readable = sharedRead                   ? kSharedReadReadable
                                                 : table == "Quorbel"         ? kCardReadable
                                                 : table == "QuorbelFromUser" ? kCustomReadable
                                                 : table == "Card_report"     ? kReportReadable
                                                 : table == "Share_code"      ? kShareReadable
                                                                              : kSoftReadable;
    for (auto column : c.readColumns)
        Require(Contains(readable, column), "reads a column outside the policy", sql);
    for (auto column : c.resultColumns)
        Require(Contains(readable, column->name), "answers a column outside the policy", sql);
    CheckText(c, c.kind == CompiledStatement::Kind::Report ? kReportNames
                 : sharedRead                              ? kSharedReadNames
                                                           : readable);
    if (sharedRead) {
        Require(c.resultColumns.size() == 2 && c.resultColumns[0]->name == "id" &&
                    c.resultColumns[1]->name == "content",
                "shared cards answered with more than their id and text", sql);
        // The first value is the 1 for switched-on cards and the third the 0 for codes not
        // blocked, both fixed by the server. The fourth is the row limit, read again as
        // params.back() in the SELECT checks.
        Require(c.params.size() == 4 && c.params[0].kind == Literal::Kind::Integer &&
                    c.params[0].integer == 1 && c.params[2].kind == Literal::Kind::Integer &&
                    c.params[2].integer == 0,
                "shared cards read besides the switched-on ones of a code not blocked", sql);
    }
    const bool postgres = c.dialect == server::Dialect::Postgres;
    const char mark = postgres ? '$' : '?';  // what a placeholder begins with
    // PostgreSQL's inserts and reports take the writer's lock, on the writer id alone.
    const bool locks = c.kind == CompiledStatement::Kind::Insert || c.kind == CompiledStatement::Kind::Report;
    Require(c.lockSql.empty() || (postgres && locks),
            "a lock statement besides PostgreSQL's insert or report", sql);
    // Finding the same position from the front and from the back means one dollar sign, hence one
    // placeholder, and it has to be $1 cast to text.
    Require(c.lockSql.empty() || (c.lockSql.find('$') == c.lockSql.rfind('$') &&
                                  c.lockSql.find("$1::text") != std::string::npos),
            "the writer lock takes something besides the writer id", c.lockSql);

    switch (endpoint) {
        case Endpoint::Content:
            Require(c.kind == CompiledStatement::Kind::Select &&
                        (table == "Quorbel" || table == "QuorbelFromUser"),
                    "the content endpoint ran something besides a card SELECT", sql);
            break;
        case Endpoint::Soft:
            Require(c.kind == CompiledStatement::Kind::Select && table == "Soft_manager" &&
                        c.resultColumns.size() == 1 && c.resultColumns[0]->name == "soft",
                    "the soft endpoint ran something besides SELECT soft", sql);
            break;
        case Endpoint::CardInsert:
            if (c.kind == CompiledStatement::Kind::Share) {
                Require(table == "Share_code" && c.writtenColumns.size() == 3 && c.params.size() == 3,
                        "a share wrote something besides one code row", sql);
                for (const auto& p : c.params)
                    Require(p.kind == Literal::Kind::Text, "a share value is not text", sql);
                Require(c.params[0].text.size() == 6, "a share's code is not the server's own", sql);
                break;
            }
            // Three text values, then the server's own per-writer card limit.
            Require(c.kind == CompiledStatement::Kind::Insert && table == "QuorbelFromUser" &&
                        c.writtenColumns.size() == 3 && c.params.size() == 4,
                    "the insert endpoint wrote something besides a custom card", sql);
            for (std::size_t i = 0; i < 3; ++i)
                Require(c.params[i].kind == Literal::Kind::Text, "an insert value is not text", sql);
            Require(c.params[3].kind == Literal::Kind::Integer, "the card limit is not a number", sql);
            if (postgres) {
                constexpr std::string_view kReturning = " RETURNING \"id\"";
                Require(sql.size() > kReturning.size() &&
                            sql.compare(sql.size() - kReturning.size(), kReturning.size(), kReturning) == 0,
                        "a PostgreSQL insert that does not answer its id", sql);
                // Unlike the check before the switch, this one makes no exception for an empty
                // lockSql: with no "$1::text" to find it fails, so a PostgreSQL insert must bring
                // its lock statement.
                Require(c.lockSql.find('$') == c.lockSql.rfind('$') &&
                            c.lockSql.find("$1::text") != std::string::npos,
                        "the writer lock takes something besides the writer id", c.lockSql);
            }
            break;
        case Endpoint::StatementPost:
            Require(c.kind == CompiledStatement::Kind::Update || c.kind == CompiledStatement::Kind::Delete ||
                        c.kind == CompiledStatement::Kind::Report,
                    "the statement post ran something besides UPDATE, DELETE or a report", sql);
            // Five columns are written with six values bound, one more than the row itself takes.
            if (c.kind == CompiledStatement::Kind::Report)
                Require(table == "Card_report" && c.writtenColumns.size() == 5 && c.params.size() == 6,
                        "a report wrote something besides one report row", sql);
            break;
    }

    if (c.kind == CompiledStatement::Kind::Select) {
        // std::get throws if the parsed statement is of another type, so a Select compiled from
        // anything but a parsed Select also ends the run as a crash.
        const auto& s = std::get<server::sql::Select>(statement);
        const Literal& limit = c.params.back();
        // rfind takes the outermost limit, as a subquery may have its own. From the space at
        // position at, LIMIT fills at + 1 to at + 5, the next space is at + 6 and the mark at + 7.
        // No space may follow the mark, so the placeholder, with PostgreSQL's cast, ends the
        // statement and an OFFSET after it fails.
        const std::size_t at = sql.rfind(std::string(" LIMIT ") + mark);
        Require(at != std::string::npos && sql.find(' ', at + 1) == at + 6, "a SELECT without a row limit",
                sql);
        Require(sql.find(' ', at + 7) == std::string::npos, "something after the row limit", sql);
        Require(limit.kind == Literal::Kind::Integer && limit.integer <= static_cast<std::int64_t>(kMaxRows),
                "a row limit above the cap", sql);
        if (sharedRead) {
            Require(s.where && IsEquals(*s.where, "code", Literal::Kind::Text),
                    "shared cards read by anything but their code", sql);
        } else if (table == "QuorbelFromUser") {
            // The owner condition counts as the whole WHERE or as a direct part of a top-level
            // AND. Under an OR it does not: "user = 'a' OR id = 1" would also answer another
            // writer's card.
            bool owned = false;
            if (s.where) {
                if (s.where->kind == Condition::Kind::And)
                    for (const auto& child : s.where->children)
                        owned = owned || IsEquals(child, "user", Literal::Kind::Text);
                else
                    owned = IsEquals(*s.where, "user", Literal::Kind::Text);
            }
            Require(owned, "custom cards read without the owner condition", sql);
        }
    }
    if (c.kind == CompiledStatement::Kind::Update && table == "Quorbel") {
        Require(
            c.writtenColumns.size() == 1 && (c.writtenColumns[0] == "good" || c.writtenColumns[0] == "bad" ||
                                             c.writtenColumns[0] == "skipped"),
            "a card update besides a counter", sql);
        // The step and the id condition are matched as one piece of text, so nothing can stand
        // between them. CheckText has already held placeholder numbers to params.size(), so with
        // one parameter the text found here cannot be the start of ?12.
        Require(sql.find(std::string(" + 1 WHERE \"id\" = ") + mark + "1") != std::string::npos &&
                    c.params.size() == 1 && c.params[0].kind == Literal::Kind::Integer,
                "a card update besides one step on one id", sql);
    }
    if ((c.kind == CompiledStatement::Kind::Update || c.kind == CompiledStatement::Kind::Delete) &&
        table == "QuorbelFromUser") {
        for (auto column : c.writtenColumns)
            Require(column == "content" || column == "ison", "a custom card update of another column", sql);
        const auto& where = c.kind == CompiledStatement::Kind::Update
                                ? std::get<server::sql::Update>(statement).where
                                : std::get<server::sql::Delete>(statement).where;
        // Exactly two parts are asked for, one the id and one the user, in whichever order the
        // client wrote them. A third condition is refused even if it would narrow the match.
        Require(where && where->kind == Condition::Kind::And && where->children.size() == 2,
                "no owner condition", sql);
        const auto& a = where->children[0];
        const auto& b = where->children[1];
        Require((IsEquals(a, "id", Literal::Kind::Integer) && IsEquals(b, "user", Literal::Kind::Text)) ||
                    (IsEquals(b, "id", Literal::Kind::Integer) && IsEquals(a, "user", Literal::Kind::Text)),
                "no owner condition", sql);
        // Whatever order the client used, the compiled text puts the id first and the user second.
        Require(sql.size() > 30 && sql.find(std::string("WHERE \"id\" = ") + mark) != std::string::npos &&
                    sql.find(std::string(" AND \"user\" = ") + mark) != std::string::npos,
                "the owner condition is not in the compiled statement", sql);
    }
    Require(c.kind != CompiledStatement::Kind::Delete || table == "QuorbelFromUser", "a card delete", sql);
}

// Opened at the first call and shared by all later inputs, which is why each input's changes have
// to be rolled back. The one card inserted gives reads and counter steps on id 1 a row to meet.
server::storage::Connection& Database() {
    static std::unique_ptr<server::storage::Connection> db = [] {
        auto opened = server::storage::OpenDatabase(":memory:");
        if (!opened) {
            std::fprintf(stderr, "cannot open the fuzz database: %s\n", opened.ErrorText().c_str());
            std::abort();
        }
        auto c = std::move(opened.Value());
        (void)c->Exec(
            "INSERT INTO Quorbel (id, language, question, gender, age, round, mode) VALUES "
            "(1, 'English', 'q', 'B', 'B', 1, 0)");
        // Installed after the INSERT, because SQLite asks the authorizer whenever it prepares SQL
        // and the setup is not a gateway statement.
        server::InstallGatewayAuthorizer(c->Get());
        return c;
    }();
    return *db;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The remainder makes any byte choose an endpoint, and the digits fall in order: '0' is 48 and
    // 48 % 4 is 0, '3' is 51 and gives 3. The cast relies on Endpoint's values running from 0 to 3
    // in that order.
    const Endpoint endpoint = static_cast<Endpoint>(data[0] % 4);
    const std::string_view statement(reinterpret_cast<const char*>(data + 1), size - 1);
    auto parsed = server::sql::Parse(statement);
    if (!parsed) return 0;
    server::CompileLimits limits;
    limits.maxRows = kMaxRows;
    auto compiled = server::Compile(endpoint, parsed.Value(), limits);
    // Both stores accept and refuse alike, and PostgreSQL's text holds to the
    // same policy.
    limits.dialect = server::Dialect::Postgres;
    auto forPostgres = server::Compile(endpoint, parsed.Value(), limits);
    // When the two differ exactly one of them compiled, so the choice below takes the text from
    // the one that holds a value. Past this check both succeeded or both failed, and testing
    // compiled alone is enough.
    if (compiled.Ok() != forPostgres.Ok())
        Violation("the two stores' policies disagree",
                  compiled ? compiled.Value().sql : forPostgres.Value().sql);
    if (!compiled) return 0;
    CheckAccepted(endpoint, parsed.Value(), forPostgres.Value());
    const CompiledStatement& c = compiled.Value();
    CheckAccepted(endpoint, parsed.Value(), c);

    // The second wall agrees with the first, and the statement runs, inside a
    // transaction rolled back afterwards so every input meets the same rows.
    auto& db = Database();
    // Declared before prepared, so it is destroyed after it: the statement is gone by the time
    // ROLLBACK runs. The rollback also happens on an early return.
    struct Transaction {
        server::storage::Connection& db;
        explicit Transaction(server::storage::Connection& db) : db(db) { Toggle("BEGIN"); }
        ~Transaction() { Toggle("ROLLBACK"); }
        void Toggle(const char* sql) {
            // BEGIN and ROLLBACK are the harness's own SQL, so the authorizer comes off while they
            // are prepared and goes back on before the compiled statement is. A failed toggle
            // aborts, as rows would otherwise carry over and an input's result would depend on
            // those before it.
            sqlite3_set_authorizer(db.Get(), nullptr, nullptr);
            if (!db.Exec(sql)) std::abort();
            server::InstallGatewayAuthorizer(db.Get());
        }
    } transaction(db);
    auto prepared = db.Prepare(c.sql);
    // SQLite calls the authorizer while preparing, so a table or column that the policy let
    // through and the authorizer denies shows up here, before any value is bound.
    if (!prepared) Violation("SQLite refused a compiled statement", c.sql + " | " + prepared.ErrorText());
    auto& s = *prepared.Value();
    // SQLite numbers parameters from 1, so params[0] goes to ?1. The texts belong to compiled,
    // which outlives the prepared statement.
    for (std::size_t i = 0; i < c.params.size(); ++i) {
        if (c.params[i].kind == Literal::Kind::Integer)
            s.Bind(static_cast<int>(i + 1), c.params[i].integer);
        else
            s.Bind(static_cast<int>(i + 1), std::string_view(c.params[i].text));
    }
    int rc = 0;
    while ((rc = s.Step()) == SQLITE_ROW) {
    }
    // The low byte is SQLite's primary code: a unique violation, 2067, is 8 * 256 + 19, and 19 is
    // SQLITE_CONSTRAINT. Such a failure is allowed since it comes from the values and rows, not
    // from the shape of the statement.
    if (rc != SQLITE_DONE && (rc & 0xFF) != SQLITE_CONSTRAINT)
        Violation("a compiled statement failed", c.sql);
    return 0;
}
