// The syntax tree of the small SQL subset the content server reads. It only
// records what a statement says; whether it may run is the gateway policy's
// question, and the policy compiles it to SQL of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace server::sql {

struct Literal {
    enum class Kind { Integer, Text };
    Kind kind = Kind::Integer;
    std::int64_t integer = 0;
    std::string text;

    static Literal Int(std::int64_t v) { return Literal{Kind::Integer, v, {}}; }
    static Literal Str(std::string v) { return Literal{Kind::Text, 0, std::move(v)}; }
    bool operator==(const Literal&) const = default;
};

enum class CompareOp { Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual };

// column <op> literal: the only comparison form; a literal always stands on the right.
struct Comparison {
    std::string column;
    CompareOp op = CompareOp::Equal;
    Literal value;
};

// A WHERE condition: a comparison, or an AND / OR of two or more conditions.
// Parentheses leave no node of their own; they only shape the tree.
struct Condition {
    enum class Kind { Compare, And, Or };
    Kind kind = Kind::Compare;
    Comparison compare;               // Kind::Compare
    std::vector<Condition> children;  // Kind::And, Kind::Or
};

struct OrderBy {
    bool random = false;  // ORDER BY RANDOM()
    std::string column;   // otherwise this column
    bool descending = false;
};

struct Select {
    bool star = false;                 // SELECT *
    std::vector<std::string> columns;  // otherwise these, in order
    std::string table;
    std::optional<Condition> where;
    std::optional<OrderBy> orderBy;
    std::optional<std::int64_t> limit;
};

struct Insert {
    std::string table;
    std::vector<std::string> columns;
    std::vector<Literal> values;
};

// column = literal, or column = sourceColumn (+|-) integer.
struct Assignment {
    std::string column;
    std::optional<Literal> value;  // column = literal
    std::string sourceColumn;      // column = sourceColumn + delta
    std::int64_t delta = 0;
};

struct Update {
    std::string table;
    std::vector<Assignment> assignments;
    std::optional<Condition> where;
};

struct Delete {
    std::string table;
    std::optional<Condition> where;
};

using Statement = std::variant<Select, Insert, Update, Delete>;

}  // namespace server::sql
