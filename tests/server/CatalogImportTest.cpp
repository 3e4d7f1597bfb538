// The catalogue importer and the operator's commands: every bad row reported
// with its file and line and nothing written, re-imports that change nothing,
// ids that never move, and the soft and stats commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/TempFolder.h"
#include "server/catalog/Importer.h"
#include "server/cli/Commands.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using gatewaytest::WriteFile;
namespace catalog = server::catalog;

// Catalogue files are written as text into a temporary folder, run through the importer or a
// command, and judged by the outcome it reports and by what the store then holds. The fixture
// gives each parameterised test a new folder and store, and its helpers carry a test from file
// text to outcome to query. Within one test the store is shared, so later steps build on earlier
// ones: votes are set before a re-import, and the statistics count what the gateway has just
// recorded. The command tests call the command functions directly, with their output caught in
// string streams.
const std::string kHeader = std::string(catalog::kHeader) + "\n";

// Joins a row in the file's column order: id, pack, round, age, gender, soft flag, minplayer,
// statement. The six codes travel as one tab-joined string, so a test can spoil one of them and
// keep the field count at eight. The defaults are valid, which leaves the id or the statement as
// the only possible fault.
std::string Row(const std::string& id, const std::string& statement,
                const std::string& codes = "0\t1\tB\tB\t0\t2") {
    return id + "\t" + codes + "\t" + statement + "\n";
}

// On both stores.
class CatalogImport : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    void SetUp() override { TESTSTORE_MAKE(store, GetParam(), dir.Path()); }

    // Rows come back as text, fields joined by "|" and each row ended by a newline; a statement
    // that yields no rows gives an empty string. The expected values below rely on this form.
    std::string Query(const std::string& sql) const { return store->Query(sql); }
    std::string Snapshot() const { return store->Snapshot(); }

    // The name matters, since the importer takes the language from it: English.tsv holds English
    // cards. Writing the same name again replaces the text, so two versions of a catalogue share
    // one path.
    std::filesystem::path File(const std::string& name, const std::string& text) {
        const auto path = dir.Path() / name;
        WriteFile(path, text);
        return path;
    }
    // Faulty rows do not make the result an error; they arrive in the outcome's problems, for the
    // caller to check. Only a run that could not be carried out fails here. EXPECT is used because
    // ASSERT cannot return from a function with a value.
    catalog::ImportOutcome Import(const std::vector<std::filesystem::path>& files) {
        auto r = catalog::ImportCatalog(store->location, files);
        EXPECT_TRUE(r.Ok()) << r.ErrorText();
        return r.Ok() ? r.Value() : catalog::ImportOutcome{};
    }

    // Declared before the store, so it is destroyed after it: the store may keep its database file
    // in this folder.
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
};

// Runs each TEST_P of the fixture once per store kind. Plain TESTs, such as the one on file names,
// run once.
INSTANTIATE_TEST_SUITE_P(Stores, CatalogImport, teststore::kBothStores, teststore::KindName);

TEST_P(CatalogImport, ReportsEveryProblemWithFileAndLineAndWritesNothing) {
    struct Case {
        const char* name;
        std::string text;
        int line;             // 0: the file as a whole
        const char* message;  // part of the problem text
    };
    const std::string ok = Row("1", "has ever sung in the rain");
    const Case cases[] = {
        {"too few fields", kHeader + ok + "2\t0\t1\tB\tB\t0\thas ever\n", 3,
         "expected 8 tab-separated fields, found 7"},
        {"too many fields", kHeader + "2\t0\t1\tB\tB\t0\t2\ta\tb\n", 2, "found 9"},
        {"unknown pack", kHeader + Row("2", "x", "5\t1\tB\tB\t0\t2"), 2, "unknown pack '5'"},
        {"unknown round", kHeader + Row("2", "x", "0\t0\tB\tB\t0\t2"), 2, "unknown round '0'"},
        {"round past the last", kHeader + Row("2", "x", "0\t5\tB\tB\t0\t2"), 2, "unknown round '5'"},
        {"unknown age", kHeader + Row("2", "x", "0\t1\tX\tB\t0\t2"), 2, "unknown age code 'X'"},
        {"age in lower case", kHeader + Row("2", "x", "0\t1\tt\tB\t0\t2"), 2, "unknown age code 't'"},
        {"unknown gender", kHeader + Row("2", "x", "0\t1\tB\tF\t0\t2"), 2, "unknown gender code 'F'"},
        {"unknown soft flag", kHeader + Row("2", "x", "0\t1\tB\tB\tyes\t2"), 2, "unknown soft flag 'yes'"},
        {"minplayer", kHeader + Row("2", "x", "0\t1\tB\tB\t0\t1"), 2, "minplayer"},
        {"id zero", kHeader + Row("0", "x"), 2, "id must be"},
        {"id not a number", kHeader + Row("12a", "x"), 2, "id must be"},
        {"id past 32 bits", kHeader + Row("2147483648", "x"), 2, "id must be"},
        {"empty statement", kHeader + Row("2", ""), 2, "the statement is empty"},
        {"blank statement", kHeader + Row("2", "    "), 2, "the statement is empty"},
        {"over-long statement", kHeader + Row("2", std::string(catalog::kMaxStatementChars + 1, 'a')), 2,
         "longer than 240"},
        {"control character", kHeader + Row("2", "bell\x07"), 2, "control character"},
        {"bad UTF-8", kHeader + ok + Row("2", "caf\xE9"), 3, "not valid UTF-8"},
        {"duplicate id", kHeader + ok + "# a comment\n\n" + Row("1", "again"), 5, "id 1 is used twice"},
        {"wrong header", "id\tpack\tround\tstatement\n" + ok, 1, "header"},
        {"no header", "# nothing but a comment\n", 0, "no header"},
    };
    for (const Case& c : cases) {
        // All cases reuse this path and the same store, so anything one case wrote would also fail
        // the cases after it.
        const auto path = File("English.tsv", c.text);
        const auto outcome = Import({path});
        ASSERT_EQ(outcome.problems.size(), 1u) << c.name;
        // With a line the prefix is "path:3: ", and for a fault of the whole file just "path: ".
        // Searching backwards from position 0 can match only at the start, so the text must begin
        // with the prefix.
        const std::string expected = path.string() + (c.line > 0 ? ":" + std::to_string(c.line) : "") + ": ";
        const std::string text = outcome.problems[0].Text();
        EXPECT_EQ(text.rfind(expected, 0), 0u) << c.name << ": " << text;
        EXPECT_NE(text.find(c.message), std::string::npos) << c.name << ": " << text;
        EXPECT_TRUE(outcome.files.empty()) << c.name;
        // The PostgreSQL database exists before the import, so the sign of a write is the table:
        // to_regclass gives NULL while there is none. The name is quoted inside the literal
        // because PostgreSQL folds unquoted names to lower case. For the other store even the
        // database file must not appear.
        if (store->Postgres())
            EXPECT_EQ(Query("SELECT to_regclass('\"Quorbel\"') IS NULL"), "1\n")
                << c.name << ": a schema was made";
        else
            EXPECT_FALSE(std::filesystem::exists(store->location.file))
                << c.name << ": a database was written";
    }
}

TEST_P(CatalogImport, ReportsAllProblemsOfARunAtOnce) {
    // Row 2 has two faults, an unknown pack and an empty statement, yet yields one problem, for
    // the pack. Row 3 shows that reading goes on after a bad row.
    const auto english =
        File("English.tsv", kHeader + Row("1", "a") + Row("2", "", "9\t1\tB\tB\t0\t2") + Row("3", ""));
    const auto french = File("French.tsv", kHeader + Row("1", "b"));
    const auto notes = File("notes.txt", "hello");
    const auto outcome = Import({english, french, notes, dir.Path() / "Missing.tsv"});
    std::vector<std::string> texts;
    for (const auto& p : outcome.problems) texts.push_back(p.Text());
    ASSERT_EQ(texts.size(), 5u) << ::testing::PrintToString(texts);
    EXPECT_EQ(texts[0], english.string() + ":3: unknown pack '9' (0 to 4)");
    EXPECT_EQ(texts[1], english.string() + ":4: the statement is empty");
    EXPECT_NE(texts[2].find(notes.string() + ": a catalogue file"), std::string::npos) << texts[2];
    EXPECT_NE(texts[3].find("Missing.tsv: cannot be read"), std::string::npos) << texts[3];
    // The id clash between the two files comes last, after the unreadable file, although
    // French.tsv was passed second. It names both places, the later use first.
    EXPECT_NE(texts[4].find(french.string() + ":2: id 1 is used twice (first at " + english.string() + ":2)"),
              std::string::npos)
        << texts[4];
}

TEST_P(CatalogImport, ReimportChangesNothingAndIdsStay) {
    const auto v1 = File("English.tsv", kHeader + Row("1", "has ever sung in the rain") +
                                            Row("2", "has ever hiccuped") + Row("7", "has ever juggled"));
    auto first = Import({v1});
    ASSERT_EQ(first.files.size(), 1u);
    EXPECT_EQ(first.files[0].Text(),
              v1.string() + " (English): 3 cards, 3 added, 0 changed, 0 unchanged, 0 removed");
    // Votes given since the first import. They are in no catalogue file, so a re-import that
    // replaced rows instead of updating them would lose them.
    ASSERT_EQ(Query("UPDATE Quorbel SET good = 5, bad = 2 WHERE id = 2"), "");

    // Taken after the votes, so the comparison starts from the state the second import finds.
    const std::string before = Snapshot();
    auto again = Import({v1});
    EXPECT_EQ(again.files[0].Text(),
              v1.string() + " (English): 3 cards, 0 added, 0 changed, 3 unchanged, 0 removed");
    EXPECT_EQ(Snapshot(), before);

    // Card 2 reworded and moved to pack 3, card 7 dropped, card 9 new.
    const auto v2 = File("English.tsv", kHeader + Row("1", "has ever sung in the rain") +
                                            Row("2", "has ever hiccuped for an hour", "3\t2\tT\tB\t1\t2") +
                                            Row("9", "has ever whistled a whole song"));
    // The file's three cards split into 9 added, 2 changed and 1 unchanged. Card 7 is counted
    // apart as removed, since it is no longer in the file.
    auto changed = Import({v2});
    EXPECT_EQ(changed.files[0].Text(),
              v2.string() + " (English): 3 cards, 1 added, 1 changed, 1 unchanged, 1 removed");
    // Card 2 keeps its 5 and 2 votes through the new wording and the move, because the id is what
    // identifies a card. The pack is stored in the mode column. Card 9 starts with no votes and
    // card 7 is gone.
    EXPECT_EQ(Query("SELECT id, mode, round, age, soft, question, good, bad FROM Quorbel ORDER BY id"),
              "1|0|1|B|0|has ever sung in the rain|0|0\n"
              "2|3|2|T|1|has ever hiccuped for an hour|5|2\n"
              "9|0|1|B|0|has ever whistled a whole song|0|0\n");
}

TEST_P(CatalogImport, AnIdHeldByAnotherLanguageIsAProblem) {
    Import({File("French.tsv", kHeader + Row("1", "a deja chante"))});
    const std::string before = Snapshot();
    // Only the English file is passed, so the clash can be found only against the database. The
    // valid row 2 comes first, to show that it is not kept when a later row fails.
    const auto english = File("English.tsv", kHeader + Row("2", "fine") + Row("1", "has ever sung"));
    const auto outcome = Import({english});
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_EQ(outcome.problems[0].Text(),
              english.string() + ":3: id 1 belongs to a card of French in the database");
    EXPECT_EQ(Snapshot(), before) << "the import was not rolled back";
}

// The catalogue folder also holds the writers' side files; only a language's
// own file is a catalogue file.
TEST(CatalogFiles, AreTheLanguageFilesOnly) {
    TempFolder dir;
    // French is created first but expected second, so the result must be sorted and not left in
    // creation order. A second dot in the name or another extension rules a file out.
    for (const char* name : {"French.tsv", "English.tsv", "English.kinds.tsv", "English.alcohol.txt",
                             "notes.md", "Bad.name!.tsv"})
        std::ofstream(dir.Path() / name) << "x\n";
    const auto files = server::catalog::CatalogueFiles(dir.Path());
    EXPECT_EQ(files,
              (std::vector<std::filesystem::path>{dir.Path() / "English.tsv", dir.Path() / "French.tsv"}));
}

TEST_P(CatalogImport, ShippedCataloguesImportCleanly) {
    // The language files; the kinds and word lists beside them are not the import's.
    const auto files =
        server::catalog::CatalogueFiles(std::filesystem::path(FENDRY_SOURCE_DIR) / "content/cards");
    // With no files found, the loop would report nothing and the sizes would match at 0, so the
    // test would pass without importing anything.
    ASSERT_FALSE(files.empty());
    const auto outcome = Import(files);
    for (const auto& p : outcome.problems) ADD_FAILURE() << p.Text();
    EXPECT_EQ(outcome.files.size(), files.size());
}

// The commands as the operator runs them.
struct CommandRun {
    int status;
    std::string out, err;
};

// The arguments are taken by value because main-style functions want writable char pointers; these
// point into the strings and last for the call. The first argument stands for the command's name.
// No null pointer ends the array, so a command must go by the count.
CommandRun Command(int (*command)(int, char**, std::ostream&, std::ostream&), std::vector<std::string> args) {
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    const int status = command(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

TEST_P(CatalogImport, CommandsDoTheirWorkAndRefuseBadArguments) {
    const std::string d = store->Argument();
    const auto good = File("English.tsv", kHeader + Row("1", "has ever sung") + Row("2", "has ever danced"));
    // Both the gender code and the statement are at fault; the gender code is the one looked for
    // below.
    const auto bad = File("French.tsv", kHeader + Row("3", "", "0\t1\tB\tQ\t0\t2"));

    CommandRun r = Command(server::cli::ImportCommand, {"import", "--db", d, good.string()});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("2 cards, 2 added"), std::string::npos) << r.out;

    // The --db=value form, where the import above gave the value as a separate argument. Status 1
    // means the command was understood but its work failed.
    r = Command(server::cli::ImportCommand, {"import", "--db=" + d, bad.string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(bad.string() + ":2: unknown gender code 'Q'"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing was imported"), std::string::npos) << r.err;

    r = Command(server::cli::SoftCommand,
                {"soft", "--db", d, "--app", "Fendry2020", "--version", "1.3", "--platform", "1", "on"});
    EXPECT_EQ(r.status, 0) << r.err;
    // Stays open while the commands below run, so the "off" written by a separate command must
    // show in this gateway's next answer: the first character goes from 1 to 0.
    auto gateway = server::OpenGateway(store->location);
    ASSERT_TRUE(gateway.Ok()) << gateway.ErrorText();
    const char* soft =
        "Select soft from Soft_manager where app = 'Fendry2020' AND version = '1.3' AND platform = 1";
    EXPECT_EQ(gateway.Value()->Handle(server::Endpoint::Soft, soft, "1").body, "11");
    r = Command(server::cli::SoftCommand,
                {"soft", "--db", d, "--app", "Fendry2020", "--version", "1.3", "--platform", "1", "off"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(gateway.Value()->Handle(server::Endpoint::Soft, soft, "1").body, "01");

    // Card 2 gets three good votes, card 1 one bad vote and two skips. The three counts differ, so
    // a figure printed in the wrong list would not match.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gateway.Value()
                      ->Handle(server::Endpoint::StatementPost, "UPDATE Quorbel SET good = good+1 WHERE id=2",
                               std::nullopt)
                      .body,
                  "1");
    EXPECT_EQ(gateway.Value()
                  ->Handle(server::Endpoint::StatementPost, "UPDATE Quorbel SET bad = bad+1 WHERE id=1",
                           std::nullopt)
                  .body,
              "1");
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(gateway.Value()
                      ->Handle(server::Endpoint::StatementPost,
                               "UPDATE Quorbel SET skipped = skipped+1 WHERE id=1", std::nullopt)
                      .body,
                  "1");
    r = Command(server::cli::StatsCommand, {"stats", "--db", d});
    EXPECT_EQ(r.status, 0) << r.err;
    // Both cards use the default codes, pack 0 and round 1, hence one count of 2, zeros, and 2
    // again at the end. The spacing is matched exactly, so a change of column width fails here.
    EXPECT_NE(r.out.find("English     0     2        0        0        0        2"), std::string::npos)
        << r.out;
    const auto liked = r.out.find("Most liked cards\n");
    const auto disliked = r.out.find("Most disliked cards\n");
    ASSERT_NE(liked, std::string::npos) << r.out;
    ASSERT_NE(disliked, std::string::npos) << r.out;
    // Cut to the part between two headings, so a card listed under another heading cannot satisfy
    // the check. This relies on the order liked, disliked, skipped.
    EXPECT_NE(
        r.out.substr(liked, disliked - liked).find("2  good      3  bad      0  English  has ever danced"),
        std::string::npos)
        << r.out;
    const auto skipped = r.out.find("Most skipped cards\n");
    ASSERT_NE(skipped, std::string::npos) << r.out;
    EXPECT_NE(
        r.out.substr(disliked, skipped - disliked).find("1  good      0  bad      1  English  has ever sung"),
        std::string::npos)
        << r.out;
    EXPECT_NE(r.out.substr(skipped).find("1  skipped      2  English  has ever sung"), std::string::npos)
        << r.out;
    EXPECT_EQ(r.out.substr(skipped).find("has ever danced"), std::string::npos) << "a card nobody skipped";
    EXPECT_NE(r.out.find("app Fendry2020, version 1.3, platform 1: off"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Integrity check: ok"), std::string::npos) << r.out;

    struct Bad {
        int (*command)(int, char**, std::ostream&, std::ostream&);
        std::vector<std::string> args;
        const char* message;
    };
    // Each entry has a single mistake, so its message can have only one cause. "--bd" is a
    // misspelt --db, and a final "--db" has nothing after it.
    const Bad bads[] = {
        {server::cli::ImportCommand, {"import", good.string()}, "--db is required"},
        {server::cli::ImportCommand, {"import", "--db", d}, "at least one catalogue file"},
        {server::cli::ImportCommand, {"import", "--db"}, "--db needs a value"},
        {server::cli::ImportCommand, {"import", "--bd", d, good.string()}, "unknown option --bd"},
        {server::cli::SoftCommand,
         {"soft", "--db", d, "--app", "A", "--version", "1", "--platform", "1"},
         "on or off"},
        {server::cli::SoftCommand,
         {"soft", "--db", d, "--app", "A", "--version", "1", "--platform", "x", "on"},
         "--platform is a whole number"},
        {server::cli::SoftCommand,
         {"soft", "--db", d, "--version", "1", "--platform", "1", "on"},
         "--app is required"},
        {server::cli::StatsCommand, {"stats", "--db", d, "--db", d}, "given twice"},
        {server::cli::StatsCommand, {"stats", "--db", d, "--top", "0"}, "--top"},
    };
    for (const Bad& b : bads) {
        r = Command(b.command, b.args);
        // Status 2 is for arguments the command refuses, apart from the 1 of work that failed.
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(b.args);
        EXPECT_NE(r.err.find(b.message), std::string::npos)
            << ::testing::PrintToString(b.args) << ": " << r.err;
    }
    // Help is answered without --db, goes to the normal output and counts as success.
    for (auto command : {server::cli::ImportCommand, server::cli::SoftCommand, server::cli::StatsCommand}) {
        r = Command(command, {"cmd", "--help"});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out.rfind("usage: contentserver ", 0), 0u) << r.out;
    }
    // The arguments are valid but the database does not exist, so the status is 1 and not 2.
    // Opening a database file can create it, which is why its absence is checked afterwards.
    const std::string missing = store->Postgres() ? PostgresServer::Shared()->Url("no_such_database")
                                                  : (dir.Path() / "none.db").string();
    r = Command(server::cli::StatsCommand, {"stats", "--db", missing});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "none.db")) << "stats must not create a database";
}

}  // namespace
