// The statement builders, byte for byte, as one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "app/net/Special.h"
#include "app/net/Statements.h"

namespace {

// Compares the SQL text from the statement builders with literal strings. The table calls the
// generic insert, update and owner helpers directly, then the app's own statements, of which
// several show the same column lists, quoting and owner condition. The strings are built while the
// table is initialised, and the loop then only compares them. No engine or server is needed, since
// the builders just return text.
struct BuilderCase {
    // Printed when the comparison fails, as the loop sets no other trace.
    const char* name;
    std::string built;
    // Written out by hand and never assembled from the builders' parts, so a change in spacing,
    // quoting or a closing semicolon shows up as a difference.
    std::string expected;
};

// Quoting doubles apostrophes and changes nothing else. A lone apostrophe becomes four: the
// opening quote, the doubled character and the closing quote. Updates end without a semicolon, so
// the owner condition can be appended to them, while inserts end with one. In the French literals
// the string is split after \xA7 because a hex escape takes in all hex digits that follow, and the
// a of "ais" would otherwise become part of it.
TEST(Special, BuildsStatementsByteForByte) {
    // clang-format off
    const BuilderCase cases[] = {
        {"insert with the editor's three pairs in order",
         Special::CreateInsertString("QuorbelFromUser", {{"user", "123"}, {"language", "English"}, {"content", "Hi"}}),
         "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES ('123','English','Hi');"},
        {"insert with one pair", Special::CreateInsertString("T", {{"content", "x"}}),
         "INSERT INTO `T` (`content`) VALUES ('x');"},
        {"apostrophe doubled", Special::CreateUpdateString("QuorbelFromUser", {{"content", "it's"}}, 3),
         "UPDATE `QuorbelFromUser` SET `content`='it''s' WHERE id = 3"},
        {"a lone quote gives four quote characters", Special::CreateInsertString("T", {{"content", "'"}}),
         "INSERT INTO `T` (`content`) VALUES ('''');"},
        {"backslash kept as it is, the literal still closes",
         Special::CreateUpdateString("T", {{"content", "end\\"}}, 1), "UPDATE `T` SET `content`='end\\' WHERE id = 1"},
        {"comma, parenthesis and semicolon stay inside the literal",
         Special::CreateInsertString("T", {{"content", "a,b); DROP TABLE T;--"}}),
         "INSERT INTO `T` (`content`) VALUES ('a,b); DROP TABLE T;--');"},
        {"line breaks and UTF-8 unchanged", Special::CreateInsertString("T", {{"content", "l1\nl2\r\n\xC3\xA9"}}),
         "INSERT INTO `T` (`content`) VALUES ('l1\nl2\r\n\xC3\xA9');"},
        {"empty value is an empty literal", Special::CreateUpdateString("T", {{"content", ""}}, 9),
         "UPDATE `T` SET `content`='' WHERE id = 9"},
        {"several assignments in pair order", Special::CreateUpdateString("T", {{"ison", "1"}, {"content", "c"}}, 17),
         "UPDATE `T` SET `ison`='1',`content`='c' WHERE id = 17"},
        {"negative id keeps its sign", Special::CreateUpdateString("T", {{"ison", "0"}}, -1),
         "UPDATE `T` SET `ison`='0' WHERE id = -1"},
        {"switch writes a quoted digit", net::SwitchCustomStatement(5, true, "42"),
         "UPDATE `QuorbelFromUser` SET `ison`='1' WHERE id = 5 AND `user` = '42'"},
        {"switch off", net::SwitchCustomStatement(5, false, "42"),
         "UPDATE `QuorbelFromUser` SET `ison`='0' WHERE id = 5 AND `user` = '42'"},
        {"text change with the owner condition", net::EditCustomStatement(8, "O'Neil", "42"),
         "UPDATE `QuorbelFromUser` SET `content`='O''Neil' WHERE id = 8 AND `user` = '42'"},
        {"owner condition quotes the writer id", Special::WithOwner("DELETE FROM X where id = 1", "a'b"),
         "DELETE FROM X where id = 1 AND `user` = 'a''b'"},
        {"delete with the owner condition", net::DeleteCustomStatement(12, "1234567890123456789"),
         "DELETE FROM QuorbelFromUser where id = 12 AND `user` = '1234567890123456789'"},
        {"new card insert", net::InsertCustomStatement("77", "Fran\xC3\xA7" "ais", "Qui a d\xC3\xA9j\xC3\xA0 ..."),
         "INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES ('77','Fran\xC3\xA7" "ais','Qui a "
         "d\xC3\xA9j\xC3\xA0 ...');"},
        {"like", net::LikeStatement(17), "UPDATE Quorbel SET good = good+1 WHERE id=17"},
        {"dislike of a custom card", net::DislikeStatement(-1), "UPDATE Quorbel SET bad = bad+1 WHERE id=-1"},
        {"custom fetch: no space between the quote and AND", net::CustomFetchStatement("123", "English"),
         "SELECT id,content,ison FROM QuorbelFromUser WHERE user='123'AND language = 'English'"},
        {"editor list", net::EditorListStatement("123"), "SELECT * FROM QuorbelFromUser WHERE user='123'"},
        {"soft statement", net::SoftStatement(),
         "Select soft from Soft_manager where app = 'Fendry2020' AND version = '1.3' AND platform = 1"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // An EXPECT lets the loop go on, so one run reports each statement that differs.
        EXPECT_EQ(c.built, c.expected) << c.name;
    }
}

}  // namespace
