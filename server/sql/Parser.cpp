// The recursive-descent parser of the statement subset; see Parser.h.
#include "server/sql/Parser.h"

#include <array>
#include <cstdint>
#include <limits>
#include <unordered_set>

#include "base/Text.h"
#include "server/sql/Lexer.h"

namespace server::sql {

namespace {

// Words a client may try that the subset never accepts, named in the refusal
// so the log says what was attempted.
constexpr std::array kRefusedWords = {
    "UNION",  "INTERSECT", "EXCEPT",   "JOIN",    "PRAGMA",    "ATTACH",  "DETACH",    "DROP",     "CREATE",
    "ALTER",  "VACUUM",    "REPLACE",  "WITH",    "NOT",       "LIKE",    "GLOB",      "IN",       "IS",
    "NULL",   "BETWEEN",   "EXISTS",   "CASE",    "CAST",      "GROUP",   "HAVING",    "OFFSET",   "BEGIN",
    "COMMIT", "ROLLBACK",  "ANALYZE",  "REINDEX", "EXPLAIN",   "TRIGGER", "RETURNING", "ESCAPE",   "COLLATE",
    "MATCH",  "REGEXP",    "DISTINCT", "ALL",     "SAVEPOINT", "RELEASE", "UPSERT",    "CONFLICT", "DEFAULT",
};

// The subset's own keywords: never bare names.
constexpr std::array kKeywords = {
    "SELECT", "FROM", "WHERE",  "AND",    "OR",  "ORDER",  "BY",  "LIMIT",
    "INSERT", "INTO", "VALUES", "UPDATE", "SET", "DELETE", "ASC", "DESC",
};

// Every word of a statement is looked up here, so the lists are hashed once.
template <std::size_t N>
bool InList(const std::array<const char*, N>& list, std::string_view word) {
    // One set exists per instantiation, and the template varies only by N, so two lists of the
    // same length would share the words of whichever was looked up first. The lists here have 45
    // and 16 words; a change must keep their lengths different.
    static const std::unordered_set<std::string_view> set(list.begin(), list.end());
    char upper[16];
    // No listed word is longer than 9 letters, so a word that does not fit the buffer cannot
    // match. A listed word of more than 16 letters would never be found.
    if (word.size() > sizeof upper) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        const char c = word[i];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return set.count(std::string_view(upper, word.size())) > 0;
}

// The result goes into refusals, so it is cut to 24 bytes to keep a long word from filling the
// message.
std::string Upper(std::string_view word) {
    std::string out(word.substr(0, 24));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// How a token is named in a refusal: never the content of a text literal.
std::string Describe(const Token& t) {
    switch (t.kind) {
        case Token::Kind::Word:
            return "'" + Upper(t.text) + "'";
        case Token::Kind::Identifier:
            return "a backquoted name";
        case Token::Kind::String:
            return "a text literal";
        case Token::Kind::Integer:
            return "a number";
        case Token::Kind::Symbol:
            return "'" + t.text + "'";
        case Token::Kind::End:
            return "the end of the statement";
    }
    return "a token";
}

// The parsing methods look at the current token, move `pos` past what they accept and, on failure,
// return false or an empty optional with the reason left in `error`. The Accept methods differ:
// false there only means that the token is not present. Callers pass a failure straight up, and
// Run turns it into the result. Nothing is rewound, as the current token is enough to decide each
// choice. A Parser is good for one Run.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : tokens(std::move(tokens)) {}

    base::Result<Statement> Run() {
        std::optional<Statement> statement = ParseStatement();
        if (!statement) return Fail();
        if (IsSymbol(";")) ++pos;
        // Whatever the body left unread is refused here: 'SELECT * FROM t GROUP BY a' stops at
        // GROUP and gives 'GROUP is not accepted'. When the token before is the semicolon just
        // passed, the text goes on after a complete statement, even if only with a second
        // semicolon.
        if (Peek().kind != Token::Kind::End) {
            if (pos > 0 && tokens[pos - 1].kind == Token::Kind::Symbol && tokens[pos - 1].text == ";")
                return base::Error{"only one statement is accepted"};
            Unexpected();
            return Fail();
        }
        return std::move(*statement);
    }

private:
    std::vector<Token> tokens;
    std::size_t pos = 0;
    std::string error;
    // Counted over the whole statement, so a new pair of parentheses does not reset it.
    int comparisons = 0;

    base::Result<Statement> Fail() {
        return base::Error{error.empty() ? "the statement cannot be read" : error};
    }

    // No bounds check is needed: Parse hands over only token lists that end with End, and `pos`
    // moves only past a token already matched as another kind, so it cannot pass the last one.
    const Token& Peek() const { return tokens[pos]; }

    bool SetError(std::string why) {
        // The first reason wins, so a later report on the way up cannot hide the cause.
        if (error.empty()) error = std::move(why);
        return false;
    }

    bool Unexpected() {
        const Token& t = Peek();
        if (t.kind == Token::Kind::Word && InList(kRefusedWords, t.text))
            return SetError(Upper(t.text) + " is not accepted");
        if (t.kind == Token::Kind::Symbol && t.text == ";") return SetError("only one statement is accepted");
        return SetError("unexpected " + Describe(t));
    }

    // Only bare words match, so a backquoted name spelled like a keyword can still name a column.
    bool IsWord(const char* keyword) const {
        return Peek().kind == Token::Kind::Word && base::EqualsIgnoringCase(Peek().text, keyword);
    }
    bool IsSymbol(std::string_view symbol) const {
        return Peek().kind == Token::Kind::Symbol && Peek().text == symbol;
    }
    bool AcceptWord(const char* keyword) {
        if (!IsWord(keyword)) return false;
        ++pos;
        return true;
    }
    bool AcceptSymbol(std::string_view symbol) {
        if (!IsSymbol(symbol)) return false;
        ++pos;
        return true;
    }
    bool ExpectWord(const char* keyword) {
        if (AcceptWord(keyword)) return true;
        if (Peek().kind == Token::Kind::Word && InList(kRefusedWords, Peek().text)) return Unexpected();
        return SetError(std::string("expected ") + keyword + " but found " + Describe(Peek()));
    }
    bool ExpectSymbol(std::string_view symbol) {
        if (AcceptSymbol(symbol)) return true;
        if (Peek().kind == Token::Kind::Word && InList(kRefusedWords, Peek().text)) return Unexpected();
        return SetError("expected '" + std::string(symbol) + "' but found " + Describe(Peek()));
    }

    // A column name: a table name that is not called like a function.
    bool Name(std::string& out) {
        if (!TableName(out)) return false;
        // The name is already read, so a parenthesis after it means a call: COUNT(*) stops here.
        // INSERT reads its table with TableName instead, as its column list opens with a
        // parenthesis right after the name.
        if (IsSymbol("(")) return SetError("functions are not accepted");
        return true;
    }

    // A bare word that is no keyword, or a backquoted name.
    bool TableName(std::string& out) {
        const Token& t = Peek();
        if (t.kind == Token::Kind::Identifier) {
            out = t.text;
            ++pos;
        } else if (t.kind == Token::Kind::Word && !InList(kKeywords, t.text) &&
                   !InList(kRefusedWords, t.text)) {
            out = t.text;
            ++pos;
        } else if (t.kind == Token::Kind::Symbol && t.text == "(") {
            return SetError("subqueries and expressions are not accepted");
        } else {
            if (t.kind == Token::Kind::Word && InList(kRefusedWords, t.text)) return Unexpected();
            return SetError("expected a name but found " + Describe(t));
        }
        return true;
    }

    bool SignedInteger(std::int64_t& out) {
        bool negative = false;
        if (AcceptSymbol("-"))
            negative = true;
        else
            AcceptSymbol("+");
        const Token& t = Peek();
        if (t.kind != Token::Kind::Integer) return SetError("expected a number but found " + Describe(t));
        constexpr std::uint64_t maxPositive =
            static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
        // The negative side reaches one further than the positive: 9223372036854775808 is refused
        // bare but allowed after a minus.
        if (t.overflow || t.integer > maxPositive + (negative ? 1 : 0))
            return SetError("a number is out of range");
        if (negative) {
            // That one value does not fit a positive int64, so it cannot be cast first and negated
            // afterwards.
            out = t.integer == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                               : -static_cast<std::int64_t>(t.integer);
        } else {
            out = static_cast<std::int64_t>(t.integer);
        }
        ++pos;
        return true;
    }

    bool LiteralValue(Literal& out) {
        const Token& t = Peek();
        if (t.kind == Token::Kind::String) {
            out = Literal::Str(t.text);
            ++pos;
            return true;
        }
        if (t.kind == Token::Kind::Integer ||
            (t.kind == Token::Kind::Symbol && (t.text == "-" || t.text == "+"))) {
            std::int64_t v = 0;
            if (!SignedInteger(v)) return false;
            out = Literal::Int(v);
            return true;
        }
        if (t.kind == Token::Kind::Symbol && t.text == "(")
            return SetError("subqueries and expressions are not accepted");
        if (t.kind == Token::Kind::Word && InList(kRefusedWords, t.text)) return Unexpected();
        if (t.kind == Token::Kind::Word || t.kind == Token::Kind::Identifier)
            return SetError("a condition compares a column with a literal");
        return SetError("expected a literal but found " + Describe(t));
    }

    template <typename Item>
    bool List(std::vector<Item>& out, bool (Parser::*one)(Item&)) {
        do {
            // Checked before the item is read: 32 items pass, and a comma after the 32nd brings
            // the refusal. The loop reads an item before it looks for a comma, so an empty list
            // fails, as does a trailing comma.
            if (out.size() == kMaxListItems) return SetError("too many items in a list");
            Item item{};
            if (!(this->*one)(item)) return false;
            out.push_back(std::move(item));
        } while (AcceptSymbol(","));
        return true;
    }

    bool ComparisonOp(CompareOp& op) {
        const Token& t = Peek();
        if (t.kind == Token::Kind::Symbol) {
            if (t.text == "=")
                op = CompareOp::Equal;
            else if (t.text == "<>")
                op = CompareOp::NotEqual;
            else if (t.text == "<")
                op = CompareOp::Less;
            else if (t.text == ">")
                op = CompareOp::Greater;
            else if (t.text == "<=")
                op = CompareOp::LessEqual;
            else if (t.text == ">=")
                op = CompareOp::GreaterEqual;
            else
                return SetError("expected a comparison but found " + Describe(t));
            ++pos;
            return true;
        }
        if (t.kind == Token::Kind::Word && InList(kRefusedWords, t.text)) return Unexpected();
        return SetError("expected a comparison but found " + Describe(t));
    }

    bool ComparisonNode(Condition& out) {
        if (++comparisons > kMaxComparisons) return SetError("too many conditions");
        out.kind = Condition::Kind::Compare;
        return Name(out.compare.column) && ComparisonOp(out.compare.op) && LiteralValue(out.compare.value);
    }

    // Joins children under one AND or OR node, merging nested nodes of the same kind.
    static void Join(Condition& node, Condition child) {
        // Keeps the tree flat: (a = 1 AND b = 2) AND c = 3 becomes one AND with three children.
        // Merging one level is enough, because the child was itself built through Join and so
        // holds no child of its own kind.
        if (child.kind == node.kind) {
            for (auto& c : child.children) node.children.push_back(std::move(c));
        } else {
            node.children.push_back(std::move(child));
        }
    }

    bool Primary(Condition& out, int depth) {
        if (AcceptSymbol("(")) {
            // Depth starts at 0 in Where and grows only here, so 16 open parentheses pass and the
            // 17th is refused. This bounds the recursion from Primary through Or and And back to
            // Primary.
            if (depth + 1 > kMaxNestingDepth) return SetError("conditions are nested too deeply");
            if (IsWord("SELECT")) return SetError("subqueries are not accepted");
            if (!Or(out, depth + 1)) return false;
            return ExpectSymbol(")");
        }
        return ComparisonNode(out);
    }

    bool Chain(Condition& out, int depth, const char* keyword, Condition::Kind kind,
               bool (Parser::*part)(Condition&, int)) {
        // Or chains And parts and And chains Primary parts, which gives AND the tighter hold: a =
        // 1 OR b = 2 AND c = 3 becomes an OR of a = 1 and an AND of the other two.
        Condition first;
        if (!(this->*part)(first, depth)) return false;
        // A lone part goes up unwrapped, so an AND or OR node has at least two children.
        if (!IsWord(keyword)) {
            out = std::move(first);
            return true;
        }
        Condition node;
        // Must be set before the first Join. A new Condition is of kind Compare, so a single
        // comparison would pass for a child of the same kind and, having no children to merge, be
        // lost.
        node.kind = kind;
        Join(node, std::move(first));
        while (AcceptWord(keyword)) {
            Condition next;
            if (!(this->*part)(next, depth)) return false;
            Join(node, std::move(next));
        }
        out = std::move(node);
        return true;
    }

    bool And(Condition& out, int depth) {
        return Chain(out, depth, "AND", Condition::Kind::And, &Parser::Primary);
    }
    bool Or(Condition& out, int depth) { return Chain(out, depth, "OR", Condition::Kind::Or, &Parser::And); }

    bool Where(std::optional<Condition>& out) {
        // Without WHERE this succeeds and leaves `out` empty, so an UPDATE or DELETE of a whole
        // table parses; whoever reads the tree has to look for the empty condition.
        if (!AcceptWord("WHERE")) return true;
        Condition c;
        if (!Or(c, 0)) return false;
        out = std::move(c);
        return true;
    }

    std::optional<Statement> ParseStatement() {
        const Token& t = Peek();
        if (t.kind == Token::Kind::Word) {
            if (AcceptWord("SELECT")) return Wrap(SelectBody());
            if (AcceptWord("INSERT")) return Wrap(InsertBody());
            if (AcceptWord("UPDATE")) return Wrap(UpdateBody());
            if (AcceptWord("DELETE")) return Wrap(DeleteBody());
            // None of the attempts above moved `pos`, so `t` is still the current token and
            // Unexpected names it, as in 'DROP is not accepted'.
            if (InList(kRefusedWords, t.text)) {
                Unexpected();
                return std::nullopt;
            }
        }
        if (t.kind == Token::Kind::End)
            SetError("the statement is empty");
        else
            SetError("only SELECT, INSERT, UPDATE and DELETE are accepted");
        return std::nullopt;
    }

    template <typename T>
    static std::optional<Statement> Wrap(std::optional<T> body) {
        if (!body) return std::nullopt;
        return Statement{std::move(*body)};
    }

    // Clauses are tried in the fixed order WHERE, ORDER BY, LIMIT. One that comes late is left
    // unread for Run to refuse: 'LIMIT 5 WHERE a = 1' stops at WHERE as unexpected.
    std::optional<Select> SelectBody() {
        Select s;
        if (AcceptSymbol("*")) {
            s.star = true;
        } else if (!List(s.columns, &Parser::Name)) {
            return std::nullopt;
        }
        if (!ExpectWord("FROM") || !Name(s.table)) return std::nullopt;
        if (IsSymbol(",")) {
            SetError("joins are not accepted");
            return std::nullopt;
        }
        if (!Where(s.where)) return std::nullopt;
        if (AcceptWord("ORDER")) {
            if (!ExpectWord("BY")) return std::nullopt;
            OrderBy order;
            // Tested before Name, which would refuse the parenthesis as a function call. A column
            // called random can be sorted by only in backquotes.
            if (IsWord("RANDOM")) {
                ++pos;
                if (!ExpectSymbol("(") || !ExpectSymbol(")")) return std::nullopt;
                order.random = true;
            } else {
                if (!Name(order.column)) return std::nullopt;
                if (AcceptWord("DESC"))
                    order.descending = true;
                else
                    AcceptWord("ASC");
            }
            if (IsSymbol(",")) {
                SetError("ORDER BY takes one column");
                return std::nullopt;
            }
            s.orderBy = std::move(order);
        }
        if (AcceptWord("LIMIT")) {
            std::int64_t limit = 0;
            if (!SignedInteger(limit)) return std::nullopt;
            // SignedInteger takes a minus sign, so a negative limit has to be turned away here;
            // LIMIT 0 passes.
            if (limit < 0) {
                SetError("LIMIT takes a number of rows");
                return std::nullopt;
            }
            s.limit = limit;
        }
        return s;
    }

    std::optional<Insert> InsertBody() {
        // The lengths of the two lists are not compared in the parser: '(a, b) VALUES (1)' gives
        // two columns and one value, so code using the tree must compare them before pairing them.
        Insert s;
        if (!ExpectWord("INTO") || !TableName(s.table) || !ExpectSymbol("(") ||
            !List(s.columns, &Parser::Name) || !ExpectSymbol(")"))
            return std::nullopt;
        if (IsWord("SELECT")) {
            SetError("subqueries are not accepted");
            return std::nullopt;
        }
        if (!ExpectWord("VALUES") || !ExpectSymbol("(") || !List(s.values, &Parser::LiteralValue) ||
            !ExpectSymbol(")"))
            return std::nullopt;
        if (IsSymbol(",")) {
            SetError("one row per insert");
            return std::nullopt;
        }
        return s;
    }

    bool AssignmentItem(Assignment& out) {
        if (!Name(out.column) || !ExpectSymbol("=")) return false;
        const Token& t = Peek();
        // A name on the right means the counting form: 'hits = hits + 1' gives sourceColumn 'hits'
        // and delta 1, with `value` left empty. The source may be another column, but a plain copy
        // of one fails at the missing sign.
        if (t.kind == Token::Kind::Word || t.kind == Token::Kind::Identifier) {
            if (!Name(out.sourceColumn)) return false;
            bool minus = false;
            if (AcceptSymbol("-"))
                minus = true;
            else if (!ExpectSymbol("+"))
                return false;
            const Token& n = Peek();
            if (n.kind != Token::Kind::Integer) return SetError("expected a number but found " + Describe(n));
            // The step is at most 1,000,000 either way, which also keeps the cast and the negation
            // below in range.
            if (n.overflow || n.integer > 1'000'000) return SetError("a number is out of range");
            out.delta = minus ? -static_cast<std::int64_t>(n.integer) : static_cast<std::int64_t>(n.integer);
            ++pos;
            return true;
        }
        Literal value;
        if (!LiteralValue(value)) return false;
        // A set `value` is what tells this form from the other; sourceColumn stays empty.
        out.value = std::move(value);
        return true;
    }

    std::optional<Update> UpdateBody() {
        Update s;
        if (!Name(s.table) || !ExpectWord("SET") || !List(s.assignments, &Parser::AssignmentItem) ||
            !Where(s.where))
            return std::nullopt;
        return s;
    }

    std::optional<Delete> DeleteBody() {
        Delete s;
        if (!ExpectWord("FROM") || !Name(s.table) || !Where(s.where)) return std::nullopt;
        return s;
    }
};

}  // namespace

base::Result<Statement> Parse(std::string_view statement) {
    // Tested before lexing, so an overlong statement costs only this comparison.
    if (statement.size() > kMaxStatementBytes) return base::Error{"the statement is too long"};
    LexResult lexed = Lex(statement);
    if (!lexed.error.empty()) return base::Error{lexed.error};
    // A lexer error has returned by now, so the token list ends with End, which Peek relies on.
    return Parser(std::move(lexed.tokens)).Run();
}

}  // namespace server::sql
