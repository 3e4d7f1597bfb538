// The statement parser: what it reads into a tree, and what it refuses and why.
#include <gtest/gtest.h>

#include <string>

#include "server/sql/Parser.h"

namespace {

using namespace server::sql;
using namespace std::string_literals;

// The closing quote of '42' already ends the literal, so AND must be recognised as a keyword
// although no space separates the two. Parse returns a result holding a variant, and
// std::get<Select> throws if the statement was read as another kind. The tree expected here is one
// And node whose two children are plain comparisons.
TEST(SqlParser, ReadsTheCustomFetchWithNoSpaceBeforeAnd) {
    auto r = Parse("SELECT id,content,ison FROM QuorbelFromUser WHERE user='42'AND language = 'English'");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    const auto& s = std::get<Select>(r.Value());
    EXPECT_EQ(s.columns, (std::vector<std::string>{"id", "content", "ison"}));
    EXPECT_EQ(s.table, "QuorbelFromUser");
    ASSERT_TRUE(s.where);
    ASSERT_EQ(s.where->kind, Condition::Kind::And);
    // Has to be fatal: the lines below index children[0] and children[1], which would read past
    // the end of a shorter vector.
    ASSERT_EQ(s.where->children.size(), 2u);
    EXPECT_EQ(s.where->children[0].compare.column, "user");
    // Quoted digits stay a text literal: '42' is Str("42"), not Int(42). The parser does not look
    // at the column to choose the type.
    EXPECT_EQ(s.where->children[0].compare.value, Literal::Str("42"));
    EXPECT_EQ(s.where->children[1].compare.value, Literal::Str("English"));
}

// Puts each literal behind the same comparison and compares the parsed value. Inside quotes only a
// doubled quote is special: a backslash is an ordinary character, and comment marks and line
// breaks are plain text. So 'a\'' OR 1=1' is one literal: the backslash is kept, the two quotes
// after it give one quote, and the text runs on to the last quote, giving a\' OR 1=1.
TEST(SqlParser, ReadsLiteralsAsWritten) {
    struct Case {
        const char* literal;
        Literal expected;
    };
    // The smallest integer is the edge case for signs: 9223372036854775808 without its minus is
    // one more than INT64_MAX, so the range can only be judged with the sign taken into account. A
    // sign may also stand apart from its digits, as in "- 3".
    const Case cases[] = {
        {"'it''s'", Literal::Str("it's")},
        {"''''", Literal::Str("'")},
        {"''", Literal::Str("")},
        {"'ends in a backslash\\'", Literal::Str("ends in a backslash\\")},
        {"'a\\'' OR 1=1'", Literal::Str("a\\' OR 1=1")},
        {"'two\nlines'", Literal::Str("two\nlines")},
        {"'-- not a comment; /* nor this */'", Literal::Str("-- not a comment; /* nor this */")},
        {"'caf\xC3\xA9'", Literal::Str("caf\xC3\xA9")},
        {"17", Literal::Int(17)},
        {"-1", Literal::Int(-1)},
        {"+5", Literal::Int(5)},
        {"- 3", Literal::Int(-3)},
        {"9223372036854775807", Literal::Int(INT64_MAX)},
        {"-9223372036854775808", Literal::Int(INT64_MIN)},
    };
    for (const Case& c : cases) {
        auto r = Parse(std::string("SELECT id FROM Quorbel WHERE question = ") + c.literal);
        ASSERT_TRUE(r.Ok()) << c.literal << ": " << r.ErrorText();
        // A condition with a single comparison has no And or Or node around it, so the root's
        // compare is read directly, without going through children.
        EXPECT_EQ(std::get<Select>(r.Value()).where->compare.value, c.expected) << c.literal;
    }
}

// Backquotes are removed from names, so `content` and content give the same column. The statement
// also ends in one semicolon, which is allowed; a second one is refused, as the refusal table
// further down shows.
TEST(SqlParser, KeywordsInAnyCaseNamesBackquotedOrBare) {
    auto r = Parse("uPdAtE `QuorbelFromUser` sEt `content`='x',ison = '1' WhErE id = 17 and `user` = '9';");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    const auto& u = std::get<Update>(r.Value());
    EXPECT_EQ(u.table, "QuorbelFromUser");
    ASSERT_EQ(u.assignments.size(), 2u);
    EXPECT_EQ(u.assignments[0].column, "content");
    EXPECT_EQ(u.assignments[1].column, "ison");
    // The value is dereferenced because an assignment carries it only when a literal is assigned;
    // the counter form in the next test leaves it unset.
    EXPECT_EQ(*u.assignments[1].value, Literal::Str("1"));
}

// An assignment has two forms: a literal in value, or a source column plus a delta. For good =
// good+1 the source is "good" and the delta 1. Here +1 has to be read as an operator and its
// operand, whereas after a comparison +5 is simply the literal 5. The WHERE id=-1 also shows that
// = and a minus sign may touch.
TEST(SqlParser, CounterArithmeticAndOrdering) {
    auto like = Parse("UPDATE Quorbel SET good = good+1 WHERE id=-1");
    ASSERT_TRUE(like.Ok()) << like.ErrorText();
    const auto& a = std::get<Update>(like.Value()).assignments.at(0);
    EXPECT_EQ(a.sourceColumn, "good");
    EXPECT_EQ(a.delta, 1);
    EXPECT_FALSE(a.value);

    auto select =
        Parse("SELECT * FROM Quorbel WHERE (mode = 0 OR mode = 3) AND round >= 2 ORDER BY RANDOM() LIMIT 5");
    ASSERT_TRUE(select.Ok()) << select.ErrorText();
    const auto& s = std::get<Select>(select.Value());
    EXPECT_TRUE(s.star);
    // RANDOM() is accepted as an ordering, although a call in the column list, such as count(id),
    // is refused.
    EXPECT_TRUE(s.orderBy->random);
    EXPECT_EQ(*s.limit, 5);
    // The parenthesised OR keeps its own node because its kind differs from the AND around it. The
    // root is And, with the Or over the two mode comparisons as child 0 and round >= 2 as child 1.
    // Losing that grouping would change which rows match.
    ASSERT_EQ(s.where->kind, Condition::Kind::And);
    EXPECT_EQ(s.where->children[0].kind, Condition::Kind::Or);
    EXPECT_EQ(s.where->children[1].compare.op, CompareOp::GreaterEqual);
}

TEST(SqlParser, ParenthesesOfTheSameKindFlatten) {
    // AND is associative: ((a AND b) AND c) is one AND of three.
    auto r = Parse("DELETE FROM QuorbelFromUser WHERE ((id = 1) AND (user = 'x'))");
    ASSERT_TRUE(r.Ok()) << r.ErrorText();
    const auto& d = std::get<Delete>(r.Value());
    // Neither the outer parentheses nor those around each comparison leave a node behind: the root
    // is the And itself, and its two children are the comparisons.
    ASSERT_EQ(d.where->kind, Condition::Kind::And);
    EXPECT_EQ(d.where->children.size(), 2u);
}

// Each row pairs a statement with a fragment its refusal must contain, so a statement refused for
// the wrong reason fails too. The search is case-sensitive, and rewording a refusal in the parser
// means changing the fragment here.
TEST(SqlParser, RefusesWhatTheSubsetLacks) {
    struct Case {
        // A std::string rather than a char pointer, because one row holds a NUL byte. Its s suffix
        // keeps the full length; as a C string the statement would stop after 'a and be refused as
        // a literal that is not closed, never reaching the NUL check.
        std::string statement;
        const char* reason;  // part of the refusal text
    };
    // Some rows sit close to accepted input: one closing semicolon is fine, two are not, and
    // 99999999999999999999 has 20 digits where the largest 64-bit integer has 19. Of the two UTF-8
    // rows, the first has a lead byte followed by an ordinary character, and the second encodes a
    // surrogate, which UTF-8 forbids although its bytes look well formed.
    const Case cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"SELECT id FROM Quorbel; SELECT id FROM Quorbel", "one statement"},
        {"SELECT id FROM Quorbel;;", "one statement"},
        {"UPDATE Quorbel SET good = good+1 WHERE id=1; DROP TABLE Quorbel", "one statement"},
        {"SELECT id FROM Quorbel -- trailing", "comments"},
        {"SELECT id FROM Quorbel /* x */", "comments"},
        {"SELECT id FROM Quorbel # x", "comments"},
        {"SELECT id FROM Quorbel WHERE id = 1 UNION SELECT id FROM QuorbelFromUser", "UNION"},
        {"SELECT id FROM Quorbel WHERE id = (SELECT id FROM Quorbel)", "subquer"},
        {"SELECT id FROM Quorbel WHERE id IN (1, 2)", "IN"},
        {"SELECT id FROM Quorbel WHERE NOT id = 1", "NOT"},
        {"SELECT count(id) FROM Quorbel", "functions"},
        {"SELECT id FROM Quorbel WHERE id = abs(1)", "literal"},
        {"SELECT id FROM Quorbel, QuorbelFromUser", "joins"},
        {"SELECT id FROM Quorbel JOIN QuorbelFromUser", "JOIN"},
        {"SELECT id FROM Quorbel WHERE 1 = 1", "name"},
        {"SELECT id FROM Quorbel WHERE id = id", "literal"},
        {"SELECT id FROM Quorbel WHERE question = \"x\"", "double quotes"},
        {"SELECT id FROM Quorbel WHERE question = 'open", "not closed"},
        {"SELECT id FROM `Quorbel WHERE id = 1", "not closed"},
        {"SELECT id FROM Quorbel WHERE id = 1.5", "whole"},
        {"SELECT id FROM Quorbel WHERE id = 99999999999999999999", "range"},
        {"SELECT id FROM Quorbel WHERE id != 1", "unexpected character"},
        {"SELECT id FROM Quorbel ORDER BY id, question", "one column"},
        {"SELECT id FROM Quorbel LIMIT -1", "LIMIT"},
        {"SELECT id FROM Quorbel LIMIT 1 OFFSET 2", "OFFSET"},
        {"INSERT INTO QuorbelFromUser (user) SELECT user FROM QuorbelFromUser", "subquer"},
        {"INSERT INTO QuorbelFromUser (user) VALUES ('a'), ('b')", "one row"},
        {"UPDATE Quorbel SET good = good * 2 WHERE id = 1", "expected"},
        {"DROP TABLE Quorbel", "DROP"},
        {"PRAGMA journal_mode=DELETE", "PRAGMA"},
        {"ATTACH DATABASE 'x.db' AS x", "ATTACH"},
        {"VACUUM", "VACUUM"},
        {"BEGIN", "BEGIN"},
        {"WITH x AS (SELECT 1) SELECT * FROM x", "WITH"},
        {"REPLACE INTO QuorbelFromUser (user) VALUES ('a')", "REPLACE"},
        {"EXPLAIN SELECT id FROM Quorbel", "EXPLAIN"},
        {"SHOW TABLES", "only SELECT"},
        {"SELECT id FROM Quorbel WHERE question = 'a\0b'"s, "NUL"},
        {"SELECT id FROM Quorbel WHERE question = '\xC3('", "UTF-8"},
        {"SELECT id FROM Quorbel WHERE question = '\xED\xA0\x80'", "UTF-8"},
    };
    for (const Case& c : cases) {
        auto r = Parse(c.statement);
        // An accepted statement ends the whole test here, since there is no refusal text to
        // search. A wrong reason below is only recorded, and the loop goes on to the next row.
        ASSERT_FALSE(r.Ok()) << "accepted: " << c.statement;
        EXPECT_NE(r.ErrorText().find(c.reason), std::string::npos)
            << c.statement << " -> " << r.ErrorText() << " (expected to mention " << c.reason << ")";
    }
}

// Two literals in a row: the parser has read the first in full when the second turns out to be
// misplaced. That is where a message quoting the nearby input would repeat what the user wrote, so
// neither text may appear in it.
TEST(SqlParser, RefusalsNeverRepeatATextLiteral) {
    auto r = Parse("SELECT id FROM Quorbel WHERE user = '1234567890123456789' 'again'");
    ASSERT_FALSE(r.Ok());
    EXPECT_EQ(r.ErrorText().find("1234567890123456789"), std::string::npos) << r.ErrorText();
    EXPECT_EQ(r.ErrorText().find("again"), std::string::npos) << r.ErrorText();
}

// Checks the three caps: statement length, nesting depth and number of comparisons. The last two
// are tested on both sides of the boundary, so the cap itself must be accepted and one more
// refused.
TEST(SqlParser, CapsLengthNestingAndConditions) {
    // The text alone fills the byte cap, so the SELECT wrapped around it is what takes the
    // statement over.
    std::string longText(kMaxStatementBytes, 'a');
    EXPECT_FALSE(Parse("SELECT id FROM Quorbel WHERE question = '" + longText + "'").Ok());

    // Wraps one comparison in the given number of parentheses: nested(2) ends in ((id = 1)).
    auto nested = [](int depth) {
        return "SELECT id FROM Quorbel WHERE " + std::string(static_cast<std::size_t>(depth), '(') +
               "id = 1" + std::string(static_cast<std::size_t>(depth), ')');
    };
    EXPECT_TRUE(Parse(nested(kMaxNestingDepth)).Ok());
    auto deep = Parse(nested(kMaxNestingDepth + 1));
    ASSERT_FALSE(deep.Ok());
    EXPECT_NE(deep.ErrorText().find("nested"), std::string::npos);
    // Far past the cap the parser still answers instead of running out of stack.
    EXPECT_FALSE(Parse(nested(5000)).Ok());

    // Builds n comparisons joined by OR. The first is already in the string, so the loop starts at
    // 1: conditions(3) gives id = 0 OR id = 1 OR id = 2.
    auto conditions = [](int n) {
        std::string s = "SELECT id FROM Quorbel WHERE id = 0";
        for (int i = 1; i < n; ++i) s += " OR id = " + std::to_string(i);
        return s;
    };
    // Both statements must also fit within kMaxStatementBytes. If kMaxComparisons were raised far
    // enough, the length cap would answer first and the message expected below would not appear.
    EXPECT_TRUE(Parse(conditions(kMaxComparisons)).Ok());
    auto many = Parse(conditions(kMaxComparisons + 1));
    ASSERT_FALSE(many.Ok());
    EXPECT_NE(many.ErrorText().find("too many conditions"), std::string::npos);
}

}  // namespace
