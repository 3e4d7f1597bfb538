// A recursive-descent parser for the statements the app sends: SELECT, INSERT,
// UPDATE and DELETE of one table, with AND / OR conditions comparing a column
// with a literal. One statement, an optional final semicolon, nothing else.
#pragma once

#include <cstddef>
#include <string_view>

#include "base/Result.h"
#include "server/sql/Ast.h"

namespace server::sql {

// The caps keep a hostile statement cheap to refuse.
inline constexpr std::size_t kMaxStatementBytes = 16 * 1024;
inline constexpr int kMaxNestingDepth = 16;       // parentheses inside a condition
inline constexpr int kMaxComparisons = 64;        // comparisons in one WHERE
inline constexpr std::size_t kMaxListItems = 32;  // columns, values or assignments

// Ok: the tree. Error: a short reason fit to answer the client with; it never
// repeats a text literal of the statement.
base::Result<Statement> Parse(std::string_view statement);

}  // namespace server::sql
