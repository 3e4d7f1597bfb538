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

struct CompiledStatement {
    enum class Kind { Select, Insert, Update, Delete };
    // How the answer body is made.
    enum class Answer {
        Rows,         // JSON array of objects named after resultColumns
        ChangedRows,  // the number of rows changed, in decimal
        InsertedId,   // the new row's id, in decimal
        Soft,         // the soft values of the rows, then their count
    };
    Kind kind = Kind::Select;
    Answer answer = Answer::Rows;
    const TableDef* table = nullptr;
    std::string sql;  // placeholders ?1, ?2, ... in order of params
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
    // changes nothing passed it).
    std::int64_t maxCustomCards = 0;
};

struct CompileLimits {
    std::size_t maxRows = 1000;  // cap on every SELECT
    std::int64_t softRows = 1;   // rows the soft endpoint answers ("rownbr")
    // Custom cards one writer keeps at most: an insert beyond it changes
    // nothing and is answered 403.
    std::int64_t maxCustomCards = 500;
};

// Characters a custom card's text holds at most: what the editor's field and
// the card face show.
inline constexpr std::size_t kMaxCardCharacters = 240;

// Why a custom card's text cannot be stored, or empty when it can: valid
// UTF-8, at most kMaxCardCharacters characters, no control character but a
// line break.
std::string CheckCardText(std::string_view text);

engine::Result<CompiledStatement> Compile(Endpoint endpoint, const sql::Statement& statement,
                                          const CompileLimits& limits);

std::string_view EndpointName(Endpoint endpoint);

}  // namespace server
