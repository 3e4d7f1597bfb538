// What each endpoint may run, and the SQL the gateway runs for it. A parsed
// statement that the policy accepts is compiled to SQL text made only of the
// policy's own table and column names, with every literal a bound parameter;
// everything else is refused with a short reason.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "server/gateway/Gateway.h"
#include "server/sql/Ast.h"

namespace server {

enum class ColumnType { Integer, Text, Boolean };

// The SQL a statement is compiled to. Both databases hold the same schema:
// integer columns (soft included, as 0 or 1) are integers, text columns are
// UTF-8 text; a PostgreSQL database keeps the names as written here (quoted,
// case kept) and answers text comparisons as SQLite does because its
// statements say COLLATE "C" wherever byte order decides.
enum class Dialect { Sqlite, Postgres };

struct ColumnDef {
    std::string_view name;
    ColumnType type;
};

struct TableDef {
    std::string_view name;
    std::vector<ColumnDef> columns;                        // the columns a statement may name, in `*` order
    const ColumnDef* Find(std::string_view column) const;  // case-insensitive
};

const TableDef& CardTable();    // Quorbel
const TableDef& CustomTable();  // QuorbelFromUser
const TableDef& SoftTable();    // Soft_manager
const TableDef& ReportTable();  // Card_report: written by reports, read by no statement
const TableDef& ShareTable();   // Share_code: written by a writer's share, read only by its code

// The card's counters that players raise (likes, dislikes, skips): the only
// columns of a card a statement may write, and never answered from the cache.
bool IsCardCounter(std::string_view column);

struct CompiledStatement {
    enum class Kind { Select, Insert, Update, Delete, Report, Share };
    // How the answer body is made.
    enum class Answer {
        Rows,         // JSON array of objects named after resultColumns
        ChangedRows,  // the number of rows changed, in decimal
        InsertedId,   // the new row's id, in decimal
        Soft,         // the soft values of the rows, then their count
        Reported,     // "1"; a report that changed nothing is refused with 409
        ShareCode,    // the code made for the writer (params[0]), once its row is written
    };
    Kind kind = Kind::Select;
    Answer answer = Answer::Rows;
    const TableDef* table = nullptr;
    Dialect dialect = Dialect::Sqlite;
    // Placeholders ?1, ?2, ... (SQLite) or $1, $2, ... each with its cast
    // (PostgreSQL), in order of params. A parameter's kind is the kind the
    // store binds; on PostgreSQL it is also the column's kind, since SQLite's
    // conversions between text and numbers are done here.
    std::string sql;
    std::vector<sql::Literal> params;
    std::vector<const ColumnDef*> resultColumns;
    // A SELECT: `sql` up to its ORDER BY and LIMIT is sql.substr(0, orderByAt);
    // LIMIT is always its last parameter. randomOrder: ORDER BY RANDOM().
    std::size_t orderByAt = 0;
    bool randomOrder = false;
    // Every column the statement reads (in conditions and ordering too) and
    // writes: what the fuzz target and the tests hold against the policy.
    std::vector<std::string_view> readColumns;
    std::vector<std::string_view> writtenColumns;
    // An insert: the writer's card limit it was compiled with (an insert that
    // changes nothing passed it). On SQLite the new id is the connection's
    // last insert rowid; on PostgreSQL `sql` ends in RETURNING "id" and
    // answers one row holding it, or no row when the limit held it back.
    std::int64_t maxCustomCards = 0;
    // PostgreSQL, an insert: a statement to run first, in the same
    // transaction, with params[0] (the writer id) as its one parameter. It
    // takes a lock per writer until the transaction ends, so that the limit
    // check of a concurrent insert by the same writer sees this row (SQLite
    // runs one writer at a time, so it needs none). Empty otherwise.
    std::string lockSql;
    // PostgreSQL, a like or dislike: the same raise by $2 instead of 1, so
    // that the likes of one card in one group of writes run as one statement
    // (each answered with its row count). Empty otherwise.
    std::string raiseSql;
};

struct CompileLimits {
    std::size_t maxRows = 1000;  // cap on every SELECT
    std::int64_t softRows = 1;   // rows the soft endpoint answers ("rownbr")
    // Custom cards one writer keeps at most: an insert beyond it changes
    // nothing and is answered 403.
    std::int64_t maxCustomCards = 500;
    Dialect dialect = Dialect::Sqlite;
    // Reports one writer id sends a UTC day at most, and that day (days since
    // the epoch): a report beyond them changes nothing.
    std::int64_t reportsPerWriter = 20;
    std::int64_t day = 0;
};

// Why a player reports a card: what a report's reason may be.
inline constexpr std::string_view kReportReasons[] = {"offensive", "nonsense", "wrong-language", "other"};

// Characters a custom card's text holds at most: what the editor's field and
// the card face show.
inline constexpr std::size_t kMaxCardCharacters = 240;

// Why a custom card's text cannot be stored, or empty when it can: valid
// UTF-8, at most kMaxCardCharacters characters, no control character but a
// line break, and no character that hides or reorders text (base/Text.h).
std::string CheckCardText(std::string_view text);

// A fresh share code from the system's random source (base/ShareCode.h).
std::string NewShareCode();

base::Result<CompiledStatement> Compile(Endpoint endpoint, const sql::Statement& statement,
                                        const CompileLimits& limits);

std::string_view EndpointName(Endpoint endpoint);

}  // namespace server
