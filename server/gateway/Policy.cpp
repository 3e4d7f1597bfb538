// The per-endpoint policy and the compiler from an accepted syntax tree to the
// SQL the gateway runs. Names in the output come from the tables below, never
// from the statement; values only ever travel as bound parameters.
#include "server/gateway/Policy.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include <openssl/rand.h>

#include "base/ShareCode.h"
#include "base/Text.h"
#include "server/sql/Lexer.h"

namespace server {

using sql::Condition;
using sql::Literal;

const ColumnDef* TableDef::Find(std::string_view column) const {
    for (const ColumnDef& c : columns)
        if (base::EqualsIgnoringCase(c.name, column)) return &c;
    return nullptr;
}

const TableDef& CardTable() {
    static const TableDef table{"Quorbel",
                                {{"id", ColumnType::Integer},
                                 {"question", ColumnType::Text},
                                 {"gender", ColumnType::Text},
                                 {"age", ColumnType::Text},
                                 {"round", ColumnType::Integer},
                                 {"minplayer", ColumnType::Integer},
                                 {"mode", ColumnType::Integer},
                                 {"soft", ColumnType::Boolean},
                                 {"language", ColumnType::Text},
                                 {"good", ColumnType::Integer},
                                 {"bad", ColumnType::Integer},
                                 {"skipped", ColumnType::Integer}}};
    return table;
}

bool IsCardCounter(std::string_view column) {
    return column == "good" || column == "bad" || column == "skipped";
}

const TableDef& CustomTable() {
    static const TableDef table{"QuorbelFromUser",
                                {{"id", ColumnType::Integer},
                                 {"user", ColumnType::Text},
                                 {"language", ColumnType::Text},
                                 {"content", ColumnType::Text},
                                 {"ison", ColumnType::Integer}}};
    return table;
}

const TableDef& SoftTable() {
    // `soft` is what the endpoint answers; app, version and platform are what it
    // may be asked by; rows are answered in the order of their id.
    static const TableDef table{"Soft_manager",
                                {{"soft", ColumnType::Boolean},
                                 {"id", ColumnType::Integer},
                                 {"app", ColumnType::Text},
                                 {"version", ColumnType::Text},
                                 {"platform", ColumnType::Integer}}};
    return table;
}

const TableDef& ReportTable() {
    static const TableDef table{"Card_report",
                                {{"id", ColumnType::Integer},
                                 {"user", ColumnType::Text},
                                 {"cardtable", ColumnType::Text},
                                 {"card", ColumnType::Integer},
                                 {"reason", ColumnType::Text},
                                 {"day", ColumnType::Integer}}};
    return table;
}

const TableDef& ShareTable() {
    static const TableDef table{"Share_code",
                                {{"code", ColumnType::Text},
                                 {"user", ColumnType::Text},
                                 {"language", ColumnType::Text},
                                 {"blocked", ColumnType::Integer}}};
    return table;
}

std::string NewShareCode() {
    const std::size_t n = base::kShareCodeAlphabet.size();
    // Bytes at or above the largest multiple of n would favour the first
    // characters; they are drawn again.
    const unsigned limit = static_cast<unsigned>(256 / n * n);
    std::string code;
    while (code.size() < base::kShareCodeLength) {
        unsigned char bytes[16];
        if (RAND_bytes(bytes, sizeof bytes) != 1) std::abort();
        for (unsigned char b : bytes)
            if (b < limit && code.size() < base::kShareCodeLength) code += base::kShareCodeAlphabet[b % n];
    }
    return code;
}

std::string_view EndpointName(Endpoint endpoint) {
    switch (endpoint) {
        case Endpoint::Content:
            return "content";
        case Endpoint::StatementPost:
            return "statement post";
        case Endpoint::CardInsert:
            return "card insert";
        case Endpoint::Soft:
            return "soft";
    }
    return "unknown";
}

namespace {

using Refusal = base::Error;

// The advisory lock class of the per-writer insert lock on PostgreSQL.
constexpr int kWriterLockClass = 0x46445259;

std::string Quote(std::string_view name) {
    std::string out;
    out.reserve(name.size() + 2);
    out += '"';
    out += name;
    out += '"';
    return out;
}

const char* OpText(sql::CompareOp op) {
    switch (op) {
        case sql::CompareOp::Equal:
            return " = ";
        case sql::CompareOp::NotEqual:
            return " <> ";
        case sql::CompareOp::Less:
            return " < ";
        case sql::CompareOp::Greater:
            return " > ";
        case sql::CompareOp::LessEqual:
            return " <= ";
        case sql::CompareOp::GreaterEqual:
            return " >= ";
    }
    return " = ";
}

// Builds the SQL text and its parameter list side by side.
class Emitter {
public:
    explicit Emitter(CompiledStatement& out, Dialect dialect) : out(out), dialect(dialect) {
        out.dialect = dialect;
    }

    bool Postgres() const { return dialect == Dialect::Postgres; }
    void Text(std::string_view s) { out.sql += s; }
    void Name(const ColumnDef& c) { out.sql += Quote(c.name); }
    void Param(Literal value) {
        if (value.kind == Literal::Kind::Text && refusal.empty()) refusal = CheckTextValue(value.text);
        out.params.push_back(std::move(value));
        Ref(out.params.size());
    }
    // A parameter already bound, named again.
    void Ref(std::size_t number) {
        out.sql += Postgres() ? '$' : '?';
        out.sql += std::to_string(number);
        if (Postgres())
            out.sql += out.params[number - 1].kind == Literal::Kind::Integer ? "::bigint" : "::text";
    }
    void Read(const ColumnDef& c) {
        if (std::find(out.readColumns.begin(), out.readColumns.end(), c.name) == out.readColumns.end())
            out.readColumns.push_back(c.name);
    }
    void Write(const ColumnDef& c) { out.writtenColumns.push_back(c.name); }
    // Why a text value cannot be bound, from the first such value.
    const std::string& WhyRefused() const { return refusal; }

private:
    // Stored text is UTF-8 without NUL, and PostgreSQL cannot even take
    // anything else as a parameter: such a value is refused on both stores
    // alike rather than matching nothing on one and failing on the other.
    static std::string CheckTextValue(std::string_view text) {
        if (!base::IsValidUtf8(text)) return "a text value is not valid UTF-8";
        if (text.find('\0') != std::string_view::npos) return "a text value holds a NUL character";
        return {};
    }

    CompiledStatement& out;
    Dialect dialect;
    std::string refusal;
};

// What SQLite makes of a text compared with an integer column: it is read as
// a number when the whole text, blanks around it aside, is one; such a
// number is an integer when it is written as one and fits, else a double.
struct SqliteNumber {
    enum class Kind { NotANumber, Integer, Real };
    Kind kind = Kind::NotANumber;
    std::int64_t integer = 0;
    double real = 0;
};

bool IsSqliteSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

SqliteNumber ReadSqliteNumber(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && IsSqliteSpace(text[begin])) ++begin;
    while (end > begin && IsSqliteSpace(text[end - 1])) --end;
    const std::string_view t = text.substr(begin, end - begin);
    std::size_t i = 0, digits = 0;
    bool plainInteger = true;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    const auto isDigit = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    while (isDigit(i)) ++i, ++digits;
    if (i < t.size() && t[i] == '.') {
        plainInteger = false;
        ++i;
        while (isDigit(i)) ++i, ++digits;
    }
    if (digits > 0 && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        plainInteger = false;
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!isDigit(i)) return {};
        while (isDigit(i)) ++i;
    }
    if (digits == 0 || i != t.size()) return {};
    const std::string number(t);
    if (plainInteger) {
        errno = 0;
        char* stop = nullptr;
        const long long value = std::strtoll(number.c_str(), &stop, 10);
        if (errno == 0 && stop == number.c_str() + number.size())
            return {SqliteNumber::Kind::Integer, static_cast<std::int64_t>(value), 0};
    }
    return {SqliteNumber::Kind::Real, 0, std::strtod(number.c_str(), nullptr)};
}

// A comparison as PostgreSQL is to run it so that it answers what SQLite
// answers: with the literal converted to the column's kind, or, where no
// row's value could compare otherwise, a constant.
struct PortableComparison {
    enum class Kind { Compare, Always, Never };
    Kind kind = Kind::Compare;
    sql::CompareOp op = sql::CompareOp::Equal;
    Literal value;
};

PortableComparison Always() {
    return {PortableComparison::Kind::Always, {}, {}};
}
PortableComparison Never() {
    return {PortableComparison::Kind::Never, {}, {}};
}

PortableComparison WithReal(sql::CompareOp op, double d) {
    using Op = sql::CompareOp;
    // Every 64-bit integer lies in [-2^63, 2^63).
    constexpr double kTop = 9223372036854775808.0;
    if (d >= kTop || d < -kTop) {
        const bool above = d >= kTop;  // the number is above every integer
        switch (op) {
            case Op::Equal:
                return Never();
            case Op::NotEqual:
                return Always();
            case Op::Less:
            case Op::LessEqual:
                return above ? Always() : Never();
            case Op::Greater:
            case Op::GreaterEqual:
                return above ? Never() : Always();
        }
    }
    const auto whole = [](double v) { return Literal::Int(static_cast<std::int64_t>(v)); };
    const bool integral = std::floor(d) == d;
    switch (op) {
        case Op::Equal:
            if (!integral) return Never();
            return {PortableComparison::Kind::Compare, op, whole(d)};
        case Op::NotEqual:
            if (!integral) return Always();
            return {PortableComparison::Kind::Compare, op, whole(d)};
        // For an integer x: x < d is x < ceil(d), x <= d is x <= floor(d), and so on.
        case Op::Less:
        case Op::GreaterEqual:
            return {PortableComparison::Kind::Compare, op, whole(std::ceil(d))};
        case Op::LessEqual:
        case Op::Greater:
            return {PortableComparison::Kind::Compare, op, whole(std::floor(d))};
    }
    return Never();
}

PortableComparison Portable(const ColumnDef& column, sql::CompareOp op, const Literal& value) {
    if (column.type == ColumnType::Text) {
        // SQLite compares a number with a text column as its decimal text.
        if (value.kind == Literal::Kind::Integer)
            return {PortableComparison::Kind::Compare, op, Literal::Str(std::to_string(value.integer))};
        return {PortableComparison::Kind::Compare, op, value};
    }
    if (value.kind == Literal::Kind::Integer) return {PortableComparison::Kind::Compare, op, value};
    const SqliteNumber number = ReadSqliteNumber(value.text);
    switch (number.kind) {
        case SqliteNumber::Kind::Integer:
            return {PortableComparison::Kind::Compare, op, Literal::Int(number.integer)};
        case SqliteNumber::Kind::Real:
            return WithReal(op, number.real);
        case SqliteNumber::Kind::NotANumber:
            break;
    }
    // A text that is no number sorts after every number.
    switch (op) {
        case sql::CompareOp::NotEqual:
        case sql::CompareOp::Less:
        case sql::CompareOp::LessEqual:
            return Always();
        default:
            return Never();
    }
}

bool OrdersBytes(sql::CompareOp op) {
    return op != sql::CompareOp::Equal && op != sql::CompareOp::NotEqual;
}

// The columns a condition may test, or null for "any column of the table".
using ColumnFilter = bool (*)(std::string_view column);

bool AnyColumn(std::string_view) {
    return true;
}
bool SoftQueryColumn(std::string_view column) {
    return column == "app" || column == "version" || column == "platform";
}

base::Result<bool> EmitCondition(const Condition& c, const TableDef& table, ColumnFilter filter,
                                 Emitter& emit) {
    if (c.kind == Condition::Kind::Compare) {
        const ColumnDef* column = table.Find(c.compare.column);
        if (!column || !filter(column->name))
            return Refusal{"a condition names a column that is not accepted here"};
        emit.Read(*column);
        if (!emit.Postgres()) {
            emit.Name(*column);
            emit.Text(OpText(c.compare.op));
            emit.Param(c.compare.value);
            return true;
        }
        const PortableComparison p = Portable(*column, c.compare.op, c.compare.value);
        if (p.kind == PortableComparison::Kind::Never) {
            emit.Text("FALSE");
        } else if (p.kind == PortableComparison::Kind::Always) {
            // True for every row that has a value, as the comparison was.
            emit.Name(*column);
            emit.Text(" IS NOT NULL");
        } else {
            emit.Name(*column);
            if (column->type == ColumnType::Text && OrdersBytes(p.op)) emit.Text(" COLLATE \"C\"");
            emit.Text(OpText(p.op));
            emit.Param(p.value);
        }
        return true;
    }
    assert(c.children.size() >= 2 && "AND and OR nodes join two or more conditions");
    emit.Text("(");
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        if (i > 0) emit.Text(c.kind == Condition::Kind::And ? " AND " : " OR ");
        auto r = EmitCondition(c.children[i], table, filter, emit);
        if (!r) return r;
    }
    emit.Text(")");
    return true;
}

// The conditions joined by AND at the top of a WHERE.
std::vector<const Condition*> TopConjuncts(const Condition& c) {
    std::vector<const Condition*> out;
    if (c.kind == Condition::Kind::And) {
        for (const Condition& child : c.children) out.push_back(&child);
    } else {
        out.push_back(&c);
    }
    return out;
}

bool IsEquals(const Condition& c, std::string_view column, Literal::Kind kind) {
    return c.kind == Condition::Kind::Compare && base::EqualsIgnoringCase(c.compare.column, column) &&
           c.compare.op == sql::CompareOp::Equal && c.compare.value.kind == kind;
}

// WHERE id = <integer> AND user = '<text>', in either order: the owner condition of writes.
bool IsOwnedRow(const std::optional<Condition>& where) {
    if (!where || where->kind != Condition::Kind::And || where->children.size() != 2) return false;
    const Condition& a = where->children[0];
    const Condition& b = where->children[1];
    return (IsEquals(a, "id", Literal::Kind::Integer) && IsEquals(b, "user", Literal::Kind::Text)) ||
           (IsEquals(b, "id", Literal::Kind::Integer) && IsEquals(a, "user", Literal::Kind::Text));
}

bool IsTable(std::string_view name, const TableDef& table) {
    return base::EqualsIgnoringCase(name, table.name);
}

// The cards shared under a code: exactly `SELECT id,content FROM
// QuorbelFromUser WHERE code = '<code>'`. The answer is the switched-on,
// shown cards of the code's writer and language while the code is not
// blocked, read as they are now (an edit or a delete shows at once); it
// never names the writer, whose id is what guards their cards.
bool IsSharedRead(const sql::Select& s) {
    return IsTable(s.table, CustomTable()) && s.where && s.where->kind == Condition::Kind::Compare &&
           base::EqualsIgnoringCase(s.where->compare.column, "code");
}

base::Result<CompiledStatement> CompileSharedRead(const sql::Select& s, const CompileLimits& limits) {
    const sql::Comparison& c = s.where->compare;
    if (c.op != sql::CompareOp::Equal || c.value.kind != Literal::Kind::Text)
        return Refusal{"shared cards are read only with code = '<code>'"};
    if (s.star || s.columns.size() != 2 || !base::EqualsIgnoringCase(s.columns[0], "id") ||
        !base::EqualsIgnoringCase(s.columns[1], "content"))
        return Refusal{"shared cards are read as id,content"};
    if (s.orderBy || s.limit) return Refusal{"shared cards come in their own order"};

    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Select;
    out.answer = CompiledStatement::Answer::Rows;
    out.table = &CustomTable();
    Emitter emit(out, limits.dialect);
    const TableDef& cards = CustomTable();
    const TableDef& codes = ShareTable();
    for (const char* name : {"id", "content"}) out.resultColumns.push_back(cards.Find(name));
    // Row values rather than a join: the text keeps to the schema's own
    // names, and every value but the hidden flag's is bound.
    emit.Text("SELECT \"id\",\"content\" FROM \"QuorbelFromUser\" WHERE \"hidden\" = 0 AND \"ison\" = ");
    emit.Param(Literal::Int(1));
    emit.Text(
        " AND (\"user\",\"language\") IN (SELECT \"user\",\"language\" FROM \"Share_code\" WHERE \"code\" "
        "= ");
    // A text that is no code matches nothing; it is bound all the same, so
    // that every code costs the same.
    emit.Param(Literal::Str(base::IsShareCode(c.value.text) ? c.value.text : std::string()));
    emit.Text(" AND \"blocked\" = ");
    emit.Param(Literal::Int(0));
    emit.Text(")");
    out.orderByAt = out.sql.size();
    emit.Text(" ORDER BY \"id\" LIMIT ");
    emit.Param(Literal::Int(static_cast<std::int64_t>(limits.maxRows)));
    for (const char* name : {"id", "content", "user", "language", "ison"}) emit.Read(*cards.Find(name));
    for (const char* name : {"code", "user", "language", "blocked"}) emit.Read(*codes.Find(name));
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

base::Result<CompiledStatement> CompileSelect(Endpoint endpoint, const sql::Select& s,
                                              const CompileLimits& limits) {
    const Dialect dialect = limits.dialect;
    if (endpoint == Endpoint::Content && IsSharedRead(s)) return CompileSharedRead(s, limits);
    const TableDef* table = nullptr;
    ColumnFilter filter = AnyColumn;
    if (endpoint == Endpoint::Content) {
        if (IsTable(s.table, CardTable()))
            table = &CardTable();
        else if (IsTable(s.table, CustomTable()))
            table = &CustomTable();
        else
            return Refusal{"the content endpoint reads only Quorbel and QuorbelFromUser"};
    } else if (endpoint == Endpoint::Soft) {
        if (!IsTable(s.table, SoftTable())) return Refusal{"the soft endpoint reads only Soft_manager"};
        table = &SoftTable();
        filter = SoftQueryColumn;
    } else {
        return Refusal{"this endpoint does not take SELECT"};
    }

    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Select;
    out.answer =
        endpoint == Endpoint::Soft ? CompiledStatement::Answer::Soft : CompiledStatement::Answer::Rows;
    out.table = table;
    Emitter emit(out, dialect);

    if (endpoint == Endpoint::Soft) {
        if (s.star || s.columns.size() != 1 || !base::EqualsIgnoringCase(s.columns[0], "soft"))
            return Refusal{"the soft endpoint selects only soft"};
    }
    if (s.star) {
        for (const ColumnDef& c : table->columns) out.resultColumns.push_back(&c);
    } else {
        for (const std::string& name : s.columns) {
            const ColumnDef* c = table->Find(name);
            if (!c) return Refusal{"a selected column is not accepted"};
            if (std::find(out.resultColumns.begin(), out.resultColumns.end(), c) != out.resultColumns.end())
                return Refusal{"a column is selected twice"};
            out.resultColumns.push_back(c);
        }
    }
    if (table == &CustomTable()) {
        // Custom cards are read only by their owner: the rows must be pinned to one writer id.
        bool owned = false;
        if (s.where)
            for (const Condition* c : TopConjuncts(*s.where))
                owned = owned || IsEquals(*c, "user", Literal::Kind::Text);
        if (!owned) return Refusal{"custom cards are read only with user = '<writer id>'"};
    }
    if (endpoint == Endpoint::Soft && !s.where) return Refusal{"the soft endpoint needs a condition"};

    emit.Text("SELECT ");
    for (std::size_t i = 0; i < out.resultColumns.size(); ++i) {
        if (i > 0) emit.Text(",");
        emit.Name(*out.resultColumns[i]);
        emit.Read(*out.resultColumns[i]);
    }
    emit.Text(" FROM ");
    emit.Text(Quote(table->name));
    // A card an operator hid is in no answer; the flag is the server's own,
    // so no statement can name it.
    const bool hides = table == &CardTable() || table == &CustomTable();
    if (hides) emit.Text(" WHERE \"hidden\" = 0");
    if (s.where) {
        emit.Text(hides ? " AND (" : " WHERE ");
        auto r = EmitCondition(*s.where, *table, filter, emit);
        if (!r) return Refusal{r.ErrorText()};
        if (hides) emit.Text(")");
    }
    out.orderByAt = out.sql.size();
    // Rows come in one order on every store: ties of an ORDER BY column, and
    // rows with no ORDER BY at all, in the order of their id. (The editor
    // lists a writer's cards in the order they were written; soft switches
    // come in the order they were made.)
    const ColumnDef& id = *table->Find("id");
    if (s.orderBy && s.orderBy->random) {
        out.randomOrder = true;
        emit.Text(" ORDER BY random()");
    } else if (s.orderBy) {
        const ColumnDef* c = table->Find(s.orderBy->column);
        if (!c) return Refusal{"ORDER BY names a column that is not accepted"};
        emit.Read(*c);
        emit.Text(" ORDER BY ");
        emit.Name(*c);
        if (emit.Postgres() && c->type == ColumnType::Text) emit.Text(" COLLATE \"C\"");
        emit.Text(s.orderBy->descending ? " DESC" : " ASC");
        // SQLite puts NULL before every value.
        if (emit.Postgres()) emit.Text(s.orderBy->descending ? " NULLS LAST" : " NULLS FIRST");
        if (c != &id) {
            emit.Read(id);
            emit.Text(",\"id\"");
        }
    } else {
        emit.Read(id);
        emit.Text(" ORDER BY \"id\"");
    }
    std::int64_t cap = static_cast<std::int64_t>(limits.maxRows);
    if (endpoint == Endpoint::Soft) cap = std::min(cap, limits.softRows);
    if (s.limit) cap = std::min(cap, *s.limit);
    emit.Text(" LIMIT ");
    emit.Param(Literal::Int(cap));
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

// A player's report of a card: exactly user, cardtable, card and reason, as
// literals. It is stored only for a card there is and not hidden, once per
// writer id and card, and while the writer sent fewer than its reports of
// the day; otherwise it changes nothing.
base::Result<CompiledStatement> CompileReport(const sql::Insert& s, const CompileLimits& limits) {
    static constexpr std::string_view order[] = {"user", "cardtable", "card", "reason"};
    if (s.columns.size() != s.values.size()) return Refusal{"the insert has as many values as columns"};
    if (s.columns.size() != std::size(order))
        return Refusal{"a report names user, cardtable, card and reason"};
    std::vector<const Literal*> values(std::size(order), nullptr);
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        std::size_t k = 0;
        while (k < std::size(order) && !base::EqualsIgnoringCase(s.columns[i], order[k])) ++k;
        if (k == std::size(order)) return Refusal{"a report names user, cardtable, card and reason"};
        if (values[k]) return Refusal{"a column is named twice"};
        const Literal::Kind kind = order[k] == "card" ? Literal::Kind::Integer : Literal::Kind::Text;
        if (s.values[i].kind != kind)
            return Refusal{"a report's card is a number and the rest text literals"};
        values[k] = &s.values[i];
    }
    const TableDef* cards = nullptr;
    for (const TableDef* table : {&CardTable(), &CustomTable()})
        if (values[1]->text == table->name) cards = table;
    if (!cards) return Refusal{"a report's cardtable is 'Quorbel' or 'QuorbelFromUser'"};
    if (std::find(std::begin(kReportReasons), std::end(kReportReasons), values[3]->text) ==
        std::end(kReportReasons))
        return Refusal{"a report's reason is offensive, nonsense, wrong-language or other"};

    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Report;
    out.answer = CompiledStatement::Answer::Reported;
    out.table = &ReportTable();
    Emitter emit(out, limits.dialect);
    const TableDef& reports = ReportTable();
    emit.Text("INSERT INTO \"Card_report\" (\"user\",\"cardtable\",\"card\",\"reason\",\"day\") SELECT ");
    for (std::size_t k = 0; k < std::size(order); ++k) {
        emit.Param(*values[k]);
        emit.Text(",");
        emit.Write(*reports.Find(order[k]));
    }
    emit.Param(Literal::Int(limits.day));
    emit.Write(*reports.Find("day"));
    // The parameters: 1 writer id, 2 table, 3 card id, 4 reason, 5 day.
    emit.Text(" WHERE EXISTS (SELECT 1 FROM ");
    emit.Text(Quote(cards->name));
    emit.Text(" WHERE \"id\" = ");
    emit.Ref(3);
    emit.Text(" AND \"hidden\" = 0) AND NOT EXISTS (SELECT 1 FROM \"Card_report\" WHERE \"user\" = ");
    emit.Ref(1);
    emit.Text(" AND \"day\" = ");
    emit.Ref(5);
    emit.Text(" LIMIT 1 OFFSET ");
    emit.Param(Literal::Int(std::max<std::int64_t>(0, limits.reportsPerWriter - 1)));
    emit.Text(") ON CONFLICT DO NOTHING");
    emit.Read(*reports.Find("user"));
    emit.Read(*reports.Find("day"));
    if (emit.Postgres())
        out.lockSql =
            "SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLockClass) + ", hashtext($1::text))";
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

// A writer shares its cards of one language: exactly `INSERT INTO
// Share_code (user, language) VALUES ('<writer id>', '<language>')`. The
// server makes the code; the writer's earlier code of that language stops
// answering, and a block on it stays with the new one.
base::Result<CompiledStatement> CompileShare(const sql::Insert& s, const CompileLimits& limits) {
    static constexpr std::string_view order[] = {"user", "language"};
    if (s.columns.size() != s.values.size()) return Refusal{"the insert has as many values as columns"};
    if (s.columns.size() != std::size(order)) return Refusal{"a share names user and language"};
    std::vector<const Literal*> values(std::size(order), nullptr);
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        std::size_t k = 0;
        while (k < std::size(order) && !base::EqualsIgnoringCase(s.columns[i], order[k])) ++k;
        if (k == std::size(order)) return Refusal{"a share names user and language"};
        if (values[k]) return Refusal{"a column is named twice"};
        if (s.values[i].kind != Literal::Kind::Text) return Refusal{"a share's values are text literals"};
        values[k] = &s.values[i];
    }
    if (values[0]->text.empty() || values[1]->text.empty())
        return Refusal{"a share names a writer id and a language"};

    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Share;
    out.answer = CompiledStatement::Answer::ShareCode;
    out.table = &ShareTable();
    Emitter emit(out, limits.dialect);
    const TableDef& codes = ShareTable();
    emit.Text("INSERT INTO \"Share_code\" (\"code\",\"user\",\"language\") VALUES (");
    emit.Param(Literal::Str(NewShareCode()));
    for (std::size_t k = 0; k < std::size(order); ++k) {
        emit.Text(",");
        emit.Param(*values[k]);
    }
    emit.Text(") ON CONFLICT (\"user\",\"language\") DO UPDATE SET \"code\" = ");
    emit.Ref(1);
    for (const char* name : {"code", "user", "language"}) emit.Write(*codes.Find(name));
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

base::Result<CompiledStatement> CompileInsert(Endpoint endpoint, const sql::Insert& s,
                                              const CompileLimits& limits) {
    const Dialect dialect = limits.dialect;
    if (endpoint == Endpoint::StatementPost && IsTable(s.table, ReportTable()))
        return CompileReport(s, limits);
    if (endpoint == Endpoint::CardInsert && IsTable(s.table, ShareTable())) return CompileShare(s, limits);
    if (endpoint != Endpoint::CardInsert) return Refusal{"this endpoint does not take INSERT"};
    if (!IsTable(s.table, CustomTable())) return Refusal{"cards are inserted only into QuorbelFromUser"};
    if (s.columns.size() != s.values.size()) return Refusal{"the insert has as many values as columns"};

    // The row is exactly user, language and content; ison starts at 1 by the schema.
    static constexpr std::string_view order[] = {"user", "language", "content"};
    if (s.columns.size() != std::size(order))
        return Refusal{"a card insert names user, language and content"};
    std::vector<const Literal*> values(std::size(order), nullptr);
    for (std::size_t i = 0; i < s.columns.size(); ++i) {
        std::size_t k = 0;
        while (k < std::size(order) && !base::EqualsIgnoringCase(s.columns[i], order[k])) ++k;
        if (k == std::size(order)) return Refusal{"a card insert names user, language and content"};
        if (values[k]) return Refusal{"a column is named twice"};
        if (s.values[i].kind != Literal::Kind::Text) return Refusal{"card values are text literals"};
        values[k] = &s.values[i];
    }
    if (std::string why = CheckCardText(values[2]->text); !why.empty()) return Refusal{why};

    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Insert;
    out.answer = CompiledStatement::Answer::InsertedId;
    out.table = &CustomTable();
    Emitter emit(out, dialect);
    // The row goes in only while its writer keeps fewer than the limit: the
    // check and the insert are one statement, so concurrent inserts cannot
    // both pass it. The first parameter is the writer id.
    emit.Text("INSERT INTO \"QuorbelFromUser\" (\"user\",\"language\",\"content\") SELECT ");
    for (std::size_t k = 0; k < std::size(order); ++k) {
        if (k > 0) emit.Text(",");
        emit.Write(*CustomTable().Find(order[k]));
        emit.Param(*values[k]);
    }
    emit.Text(" WHERE NOT EXISTS (SELECT 1 FROM \"QuorbelFromUser\" WHERE \"user\" = ");
    emit.Ref(1);
    emit.Text(" LIMIT 1 OFFSET ");
    emit.Param(Literal::Int(std::max<std::int64_t>(0, limits.maxCustomCards - 1)));
    emit.Text(")");
    if (emit.Postgres()) {
        emit.Text(" RETURNING \"id\"");
        // Keyed by the writer id's hash under a class of its own, so it meets
        // no other advisory lock; two writers sharing a hash only wait for
        // each other.
        out.lockSql =
            "SELECT pg_advisory_xact_lock(" + std::to_string(kWriterLockClass) + ", hashtext($1::text))";
    }
    emit.Read(*CustomTable().Find("user"));
    out.maxCustomCards = limits.maxCustomCards;
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

base::Result<CompiledStatement> CompileUpdate(Endpoint endpoint, const sql::Update& s, Dialect dialect) {
    if (endpoint != Endpoint::StatementPost) return Refusal{"this endpoint does not take UPDATE"};
    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Update;
    out.answer = CompiledStatement::Answer::ChangedRows;
    Emitter emit(out, dialect);

    if (IsTable(s.table, CardTable())) {
        // Likes, dislikes and skips: one counter up by one, for one card.
        if (s.assignments.size() != 1) return Refusal{"a card update raises one counter"};
        const sql::Assignment& a = s.assignments[0];
        const ColumnDef* c = CardTable().Find(a.column);
        if (!c || !IsCardCounter(c->name) || a.value || !base::EqualsIgnoringCase(a.sourceColumn, c->name) ||
            a.delta != 1)
            return Refusal{"a card update is only good = good+1, bad = bad+1 or skipped = skipped+1"};
        if (!s.where || !IsEquals(*s.where, "id", Literal::Kind::Integer))
            return Refusal{"a card update names one card: WHERE id = <number>"};
        out.table = &CardTable();
        emit.Text("UPDATE \"Quorbel\" SET ");
        emit.Name(*c);
        emit.Text(" = ");
        emit.Name(*c);
        emit.Text(" + 1 WHERE \"id\" = ");
        emit.Param(s.where->compare.value);
        emit.Write(*c);
        emit.Read(*c);
        emit.Read(*CardTable().Find("id"));
        if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
        if (dialect == Dialect::Postgres) {
            const std::string column = "\"" + std::string(c->name) + "\"";
            out.raiseSql = "UPDATE \"Quorbel\" SET " + column + " = " + column +
                           " + $2::bigint WHERE \"id\" = $1::bigint";
        }
        return out;
    }
    if (!IsTable(s.table, CustomTable())) return Refusal{"updates change only Quorbel and QuorbelFromUser"};
    if (!IsOwnedRow(s.where))
        return Refusal{"a custom card update needs WHERE id = <number> AND user = '<writer id>'"};

    out.table = &CustomTable();
    emit.Text("UPDATE \"QuorbelFromUser\" SET ");
    bool contentSet = false, isonSet = false;
    for (std::size_t i = 0; i < s.assignments.size(); ++i) {
        const sql::Assignment& a = s.assignments[i];
        const ColumnDef* c = CustomTable().Find(a.column);
        if (!c || (c->name != "content" && c->name != "ison") || !a.value)
            return Refusal{"a custom card update sets only content and ison to literals"};
        bool& seen = c->name == "content" ? contentSet : isonSet;
        if (seen) return Refusal{"a column is set twice"};
        seen = true;
        if (i > 0) emit.Text(",");
        emit.Name(*c);
        emit.Text(" = ");
        if (c->name == "content") {
            if (a.value->kind != Literal::Kind::Text) return Refusal{"content is a text literal"};
            if (std::string why = CheckCardText(a.value->text); !why.empty()) return Refusal{why};
            emit.Param(*a.value);
        } else {
            // The switch writes the text '1' or '0'; store the integer it stands for.
            const Literal& v = *a.value;
            std::int64_t on = -1;
            if (v.kind == Literal::Kind::Text && (v.text == "0" || v.text == "1")) on = v.text == "1";
            if (v.kind == Literal::Kind::Integer && (v.integer == 0 || v.integer == 1)) on = v.integer;
            if (on < 0) return Refusal{"ison is '1' or '0'"};
            emit.Param(Literal::Int(on));
        }
        emit.Write(*c);
    }
    const bool idFirst = IsEquals(s.where->children[0], "id", Literal::Kind::Integer);
    const Condition& idCond = s.where->children[idFirst ? 0 : 1];
    const Condition& userCond = s.where->children[idFirst ? 1 : 0];
    emit.Text(" WHERE \"id\" = ");
    emit.Param(idCond.compare.value);
    emit.Text(" AND \"user\" = ");
    emit.Param(userCond.compare.value);
    emit.Read(*CustomTable().Find("id"));
    emit.Read(*CustomTable().Find("user"));
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

base::Result<CompiledStatement> CompileDelete(Endpoint endpoint, const sql::Delete& s, Dialect dialect) {
    if (endpoint != Endpoint::StatementPost) return Refusal{"this endpoint does not take DELETE"};
    if (!IsTable(s.table, CustomTable())) return Refusal{"only custom cards are deleted"};
    if (!IsOwnedRow(s.where))
        return Refusal{"a custom card delete needs WHERE id = <number> AND user = '<writer id>'"};
    CompiledStatement out;
    out.kind = CompiledStatement::Kind::Delete;
    out.answer = CompiledStatement::Answer::ChangedRows;
    out.table = &CustomTable();
    Emitter emit(out, dialect);
    const bool idFirst = IsEquals(s.where->children[0], "id", Literal::Kind::Integer);
    const Condition& idCond = s.where->children[idFirst ? 0 : 1];
    const Condition& userCond = s.where->children[idFirst ? 1 : 0];
    emit.Text("DELETE FROM \"QuorbelFromUser\" WHERE \"id\" = ");
    emit.Param(idCond.compare.value);
    emit.Text(" AND \"user\" = ");
    emit.Param(userCond.compare.value);
    emit.Read(*CustomTable().Find("id"));
    emit.Read(*CustomTable().Find("user"));
    if (!emit.WhyRefused().empty()) return Refusal{emit.WhyRefused()};
    return out;
}

}  // namespace

std::string CheckCardText(std::string_view text) {
    if (!base::IsValidUtf8(text)) return "a card's text is not valid UTF-8";
    std::size_t characters = 0;
    for (std::size_t i = 0; i < text.size(); i += base::Utf8Step(text, i)) {
        ++characters;
        const auto c = static_cast<unsigned char>(text[i]);
        const bool control =
            c < 0x20 || c == 0x7F ||
            (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0);
        if (control && c != '\n' && c != '\r') return "a card's text holds a control character";
    }
    if (base::FindHiddenCharacter(text))
        return "a card's text holds an invisible or direction-changing character";
    if (characters > kMaxCardCharacters)
        return "a card's text is longer than " + std::to_string(kMaxCardCharacters) + " characters";
    return {};
}

base::Result<CompiledStatement> Compile(Endpoint endpoint, const sql::Statement& statement,
                                        const CompileLimits& limits) {
    if (const auto* s = std::get_if<sql::Select>(&statement)) return CompileSelect(endpoint, *s, limits);
    if (const auto* s = std::get_if<sql::Insert>(&statement)) return CompileInsert(endpoint, *s, limits);
    if (const auto* s = std::get_if<sql::Update>(&statement))
        return CompileUpdate(endpoint, *s, limits.dialect);
    return CompileDelete(endpoint, std::get<sql::Delete>(statement), limits.dialect);
}

}  // namespace server
