// import, soft and stats; see Commands.h.
#include "server/cli/Commands.h"

#include <charconv>
#include <iomanip>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/CommandLine.h"
#include "base/ShareCode.h"
#include "server/catalog/Coverage.h"
#include "server/catalog/Importer.h"
#include "server/catalog/Statistics.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"

namespace server::cli {

namespace {

// --name VALUE or --name=VALUE options, and the words that are not options.
using Arguments = base::CommandLine;

// Every command but moderation parses its line here. An empty result means the message is already
// on err, so the caller only returns 2. The names in known are the options that take a value;
// words that are not options stay in words for the command to judge.
std::optional<Arguments> ParseArguments(int argc, char** argv, const std::vector<std::string>& known,
                                        std::ostream& err) {
    const std::string command = argc > 0 ? argv[0] : "command";
    auto line = base::ParseCommandLine(argc, argv, {known, {}, true, false});
    if (!line) {
        err << command << ": " << line.ErrorText();
        // The hint follows the parser's wording: it is added only when the error text starts with
        // "unknown option", so a change of that phrase in the parser drops the hint without any
        // compile error.
        if (line.ErrorText().starts_with("unknown option")) err << " (see " << command << " --help)";
        err << "\n";
        return std::nullopt;
    }
    // Moves the arguments out of the local result, which is about to go; without the move the
    // optional would be built from a copy.
    return std::move(line.Value());
}

// Checks that each named option is present, not that its value makes sense, and stops at the first
// one missing. Commands call it after the help branch, so --help works without --db, and before
// they read options["db"], because operator[] on a missing key would quietly add an empty value.
bool Require(const Arguments& args, const std::vector<std::string>& names, const std::string& command,
             std::ostream& err) {
    for (const auto& name : names) {
        if (!args.options.count(name)) {
            err << command << ": --" << name << " is required (see " << command << " --help)\n";
            return false;
        }
    }
    return true;
}

constexpr const char* kImportHelp =
    "usage: contentserver import --db DB FILE...\n"
    "DB is an SQLite file (PATH or sqlite:PATH) or postgresql://USER@HOST/NAME.\n"
    "Loads catalogue files (content/cards/<Language>.tsv) into the database, creating\n"
    "the database and its schema when missing. Every row is checked first; any problem\n"
    "is reported as file:line and nothing is written. Cards are matched by id and\n"
    "updated in place; cards missing from their language's file are removed. Importing\n"
    "the same files again changes nothing.\n";

constexpr const char* kSoftHelp =
    "usage: contentserver soft --db DB --app NAME --version V --platform N on|off\n"
    "Switches soft mode on or off for one app, version and platform (the app sends\n"
    "app Fendry2020, version 1.3, platform 1).\n";

// The default of 10 named here is the starting value of top in StatsCommand; change the two
// together.
constexpr const char* kStatsHelp =
    "usage: contentserver stats --db DB [--top N]\n"
    "Shows the cards per language, pack and round; how many of them a game gets in\n"
    "each setting (an adult group with both genders, and with no gender chosen:\n"
    "adult, teen, soft adult, soft teen) against the least each needs; the N most\n"
    "liked, most disliked, most skipped and most reported cards (default 10), the\n"
    "custom cards, the soft switches and the result of SQLite's integrity check (on\n"
    "PostgreSQL, which checks its own pages: whether it answers).\n";

constexpr const char* kMigrateHelp =
    "usage: contentserver migrate --db DB\n"
    "Creates the schema, or brings an older one to this program's version, in one\n"
    "transaction. DB is an SQLite file (PATH or sqlite:PATH) or postgresql://...\n"
    "A schema newer than this program's is left alone and reported.\n";

// The default of 20 named here is the starting value of top in ModerationCommand; change the two
// together.
constexpr const char* kModerationHelp =
    "usage: contentserver moderation --db DB [--top N]\n"
    "       contentserver moderation --db DB hide|show|dismiss ID [--custom]\n"
    "       contentserver moderation --db DB block|unblock CODE\n"
    "Without a word: lists the N cards players reported most (default 20), with\n"
    "their reasons, and every hidden card. hide ID takes a catalogue card out of\n"
    "every answer the server gives (--custom: a custom card, by its row id); show\n"
    "ID puts it back. A running server answers the change at its next request; a\n"
    "catalogue import keeps the card hidden. dismiss ID closes the card's open\n"
    "reports and leaves the card as it is (the dashboard's report queue shows it\n"
    "again when another writer reports it). block CODE takes the cards shared\n"
    "under a code out of every answer (a new code of the same writer and language\n"
    "stays blocked); unblock CODE lifts it.\n";

// Shortens UTF-8 text to a number of code points, never splitting one. The dots are added only
// when something is left out: with chars 2, "año" has its third lead byte at "o" and gives
// "añ...", while "añ" comes back whole. The dots come on top of the limit.
std::string Cut(std::string_view text, std::size_t chars) {
    std::string out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A UTF-8 continuation byte has the form 10xxxxxx, so any other byte begins a new
        // character. "ñ" is C3 B1: C3 is counted, B1 is only copied.
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        // n goes up only at a lead byte, and the test uses its value before the step, so the cut
        // falls just before character number chars + 1.
        if (starts && n++ == chars) return out + "...";
        out += text[i];
    }
    return out;
}

// One row of a result, read the way the stats lines read it.
struct Row {
    // A reference, not a copy: a Row must not outlive the result it was made from.
    const storage::Rows& rows;
    std::size_t index;
    std::int64_t Int(std::size_t column) const { return rows.Int(index, column); }
    std::string_view Text(std::size_t column) const { return rows.Text(index, column); }
};

// Turns the --db text into a location and reports a malformed one under the command's name.
// Callers answer an empty result with 2, bad arguments; a well-formed location that cannot be
// opened is found later and gives 1.
std::optional<storage::DbLocation> Location(const std::string& text, const char* command, std::ostream& err) {
    auto location = storage::ParseDbLocation(text);
    if (!location) {
        err << command << ": " << location.ErrorText() << "\n";
        return std::nullopt;
    }
    return location.Value();
}

// The most reported cards, with their reasons and whether they are hidden.
base::Result<void> ListReported(storage::Database& db, std::int64_t top, std::ostream& out, const char* title,
                                const char* none) {
    // The query runs before the title is written, so a failure leaves no heading without a list
    // under it.
    auto reported = catalog::ReportedCards(db, catalog::Reports::All, top);
    // The error goes back to the caller instead of to err, because stats and moderation each put
    // their own name in front of it.
    if (!reported) return base::Error{reported.ErrorText()};
    out << title << "\n";
    if (reported.Value().empty()) out << "  " << none << "\n";
    for (const catalog::ReportedCard& card : reported.Value()) {
        // setw holds for the next value only, so just the report count is padded. Its side depends
        // on the stream's state: right by default, left when stats calls this after its tables.
        out << "  " << std::setw(5) << card.reports << "  " << catalog::TableWhat(card.table) << " "
            << card.id;
        // Reports can outlast the card they are about. Such a card keeps its line, with its id and
        // reasons, but language, hidden mark and text are left out.
        if (!card.present)
            out << ": no longer there";
        else
            out << " (" << card.language << (card.hidden ? ", hidden" : "") << "): " << Cut(card.text, 60);
        out << " [";
        // Each reason is a pair printed as first, space, second; the comma goes in front of every
        // pair but the first, so no trailing comma has to be removed.
        for (std::size_t r = 0; r < card.reasons.size(); ++r)
            out << (r ? ", " : "") << card.reasons[r].first << " " << card.reasons[r].second;
        out << "]\n";
    }
    return {};
}

// Returns the command's exit code, having printed any error itself. The reported cards are already
// on out if the query for hidden ones fails, so a result of 1 can follow partial output.
int ListModeration(storage::Database& db, std::int64_t top, std::ostream& out, std::ostream& err) {
    if (auto r = ListReported(db, top, out, "Reported cards, most reports first:", "none"); !r) {
        err << "moderation: " << r.ErrorText() << "\n";
        return 1;
    }
    out << "Hidden cards:\n";
    int hidden = 0;
    for (const catalog::CardTable table : {catalog::CardTable::Catalogue, catalog::CardTable::Custom}) {
        // The two tables keep the card's words in differently named columns. Both are selected
        // third, so the printing below reads column 2 for either table.
        const char* text = table == catalog::CardTable::Catalogue ? "question" : "content";
        // Table and column names cannot be bound as parameters, so they are joined into the SQL.
        // They come from the fixed list above and not from the command line; keep it so. The
        // quotes matter on PostgreSQL, which folds unquoted names to lower case.
        auto rows = db.Query(std::string("SELECT id, language, ") + text + " FROM \"" +
                             catalog::TableName(table) + "\" WHERE hidden = 1 ORDER BY id");
        if (!rows) {
            err << "moderation: " << rows.ErrorText() << "\n";
            return 1;
        }
        // hidden counts on across both tables while i starts again for each, so "none" appears
        // only when neither table has a hidden card.
        for (std::size_t i = 0; i < rows.Value().Count(); ++i, ++hidden) {
            const Row row{rows.Value(), i};
            out << "  " << catalog::TableWhat(table) << " " << row.Int(0) << " (" << row.Text(1)
                << "): " << Cut(row.Text(2), 70) << "\n";
        }
    }
    if (hidden == 0) out << "  none\n";
    return 0;
}

}  // namespace

// Returns 2 for a bad command line, 1 when the import fails or finds problems, 0 when the files
// went in. Arguments are checked before the database is touched.
int ImportCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    auto args = ParseArguments(argc, argv, {"db"}, err);
    if (!args) return 2;
    if (args->help) {
        out << kImportHelp;
        return 0;
    }
    if (!Require(*args, {"db"}, "import", err)) return 2;
    if (args->words.empty()) {
        err << "import: name at least one catalogue file (see import --help)\n";
        return 2;
    }
    std::vector<std::filesystem::path> files(args->words.begin(), args->words.end());
    auto location = Location(args->options["db"], "import", err);
    if (!location) return 2;
    // The importer gets the location, not an open database. It can fail in two ways, handled apart
    // below: the outcome itself is an error, or the outcome is there but lists problems in the
    // files.
    auto outcome = catalog::ImportCatalog(*location, files);
    if (!outcome) {
        err << "import: " << outcome.ErrorText() << "\n";
        return 1;
    }
    // All problems are printed, not just the first, so one run shows everything to correct. The
    // per-file results further down are reached only when this list is empty.
    for (const auto& problem : outcome.Value().problems) err << problem.Text() << "\n";
    if (!outcome.Value().problems.empty()) {
        err << "import: " << outcome.Value().problems.size() << " problem(s); nothing was imported\n";
        return 1;
    }
    for (const auto& file : outcome.Value().files) out << file.Text() << "\n";
    return 0;
}

int SoftCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    auto args = ParseArguments(argc, argv, {"db", "app", "version", "platform"}, err);
    if (!args) return 2;
    if (args->help) {
        out << kSoftHelp;
        return 0;
    }
    if (!Require(*args, {"db", "app", "version", "platform"}, "soft", err)) return 2;
    // Exactly one word is taken, in lower case; "On" is refused. The size is tested first so that
    // words[0] exists when it is read.
    if (args->words.size() != 1 || (args->words[0] != "on" && args->words[0] != "off")) {
        err << "soft: say on or off (see soft --help)\n";
        return 2;
    }
    const std::string& platformText = args->options["platform"];
    std::int64_t platform = 0;
    // from_chars takes no leading space or plus sign and reports empty or overflowing text through
    // ec. It stops quietly at the first character that is not a digit, hence the check of end:
    // "1x" reads as 1 but leaves end at "x" and is refused.
    auto [end, ec] =
        std::from_chars(platformText.data(), platformText.data() + platformText.size(), platform);
    if (ec != std::errc() || end != platformText.data() + platformText.size()) {
        err << "soft: --platform is a whole number\n";
        return 2;
    }
    const bool on = args->words[0] == "on";

    auto location = Location(args->options["db"], "soft", err);
    if (!location) return 2;
    // This command writes, so an older schema is brought up to date first; stats, which only
    // reads, opens with Check.
    auto db = storage::OpenDatabase(*location, storage::SchemaAction::Migrate);
    if (!db) {
        err << "soft: " << db.ErrorText() << "\n";
        return 1;
    }
    // The platform goes in as the parsed number, so "01" and "1" name the same switch; app and
    // version are passed as the text typed.
    if (auto changed = catalog::SetSoftSwitch(*db.Value(),
                                              {args->options["app"], args->options["version"], platform, on});
        !changed) {
        err << "soft: " << changed.ErrorText() << "\n";
        return 1;
    }
    out << "soft " << (on ? "on" : "off") << " for app " << args->options["app"] << ", version "
        << args->options["version"] << ", platform " << platform << "\n";
    return 0;
}

// Prints its sections in order as each query succeeds. The first failure ends the command with 1
// and leaves the earlier sections on out. The format flags set on out carry over from section to
// section, so moving a section can change the alignment of the next.
int StatsCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    auto args = ParseArguments(argc, argv, {"db", "top"}, err);
    if (!args) return 2;
    if (args->help) {
        out << kStatsHelp;
        return 0;
    }
    if (!Require(*args, {"db"}, "stats", err)) return 2;
    if (!args->words.empty()) {
        err << "stats: unexpected argument " << args->words[0] << "\n";
        return 2;
    }
    std::int64_t top = 10;
    if (args->options.count("top")) {
        const std::string& t = args->options["top"];
        auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), top);
        // Refuses 0, negatives, anything above 1000 and trailing characters such as "10x"; the
        // value then limits every ranked list below.
        if (ec != std::errc() || end != t.data() + t.size() || top < 1 || top > 1000) {
            err << "stats: --top is a whole number from 1 to 1000\n";
            return 2;
        }
    }
    auto location = Location(args->options["db"], "stats", err);
    if (!location) return 2;
    auto opened = storage::OpenDatabase(*location, storage::SchemaAction::Check);
    if (!opened) {
        err << "stats: " << opened.ErrorText() << "\n";
        return 1;
    }
    // Only a reference: opened owns the database and has to stay in scope until the command
    // returns.
    storage::Database& db = *opened.Value();
    // Each row handed to `row` as (rows, index).
    auto query = [&](const char* sql, auto&& row) -> bool {
        const bool ranked = std::string_view(sql).find("$1") != std::string_view::npos;
        auto rows = db.Query(sql, ranked ? std::vector<storage::Value>{top} : std::vector<storage::Value>{});
        // The message is printed here, so a caller that gets false has only to return 1.
        if (!rows) {
            err << "stats: " << rows.ErrorText() << "\n";
            return false;
        }
        for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
            // The Row lives for one turn of the loop; a callback must not keep it.
            Row current{rows.Value(), i};
            row(current);
        }
        return true;
    };

    out << "Cards per language, pack and round\n";
    // left stays in force until changed, while setw must be repeated for each value. The widths
    // 12, 6 and 9 are used again for the rows below, so change heading and rows together.
    out << "  " << std::left << std::setw(12) << "language" << std::setw(6) << "pack";
    for (int round = 1; round <= catalog::kMaxRound; ++round)
        out << std::setw(9) << ("round " + std::to_string(round));
    out << "total\n";
    // Prints the message and gives back the exit code, so a failed step can be written as one
    // return.
    auto failed = [&](const std::string& text) {
        err << "stats: " << text << "\n";
        return 1;
    };
    auto counts = catalog::CountCards(db);
    if (!counts) return failed(counts.ErrorText());
    for (const catalog::PackCount& line : counts.Value()) {
        out << "  " << std::setw(12) << line.language << std::setw(6) << line.pack;
        for (std::int64_t n : line.rounds) out << std::setw(9) << n;
        out << line.total << "\n";
    }
    if (counts.Value().empty()) out << "  (no cards)\n";

    out << "Cards a game can get, per language, pack and round (no gender chosen: gender B only), "
           "against the least each needs (! marks a cell short)\n";
    // Names go to the left and figures to the right, so the heading switches sides midway and
    // leaves the stream at right.
    out << "  " << std::left << std::setw(12) << "language" << std::setw(6) << "pack" << std::setw(7)
        << "round" << std::right;
    for (const auto& setting : catalog::kCoverageSettings) out << std::setw(12) << setting.column;
    out << "\n";
    auto coverage = catalog::GameCoverage(db);
    if (!coverage) return failed(coverage.ErrorText());
    for (const catalog::CoverageRow& row : coverage.Value()) {
        // Goes back to left first, because the heading and each earlier row end at right.
        out << "  " << std::left << std::setw(12) << row.language << std::setw(6) << row.pack << std::setw(7)
            << row.round << std::right;
        // The same settings list, in the same order, made the heading. Each entry carries a
        // pointer to a member, which picks the matching figure out of both have and least, so a
        // new setting needs no change here.
        for (const auto& setting : catalog::kCoverageSettings) {
            const int n = row.have.*setting.cell;
            const int need = row.least.*setting.cell;
            // The cell is joined into one string first because setw would pad only its first part.
            // With 28 cards against 30 it reads "28/30!"; with 30 it reads "30/30 ", since meeting
            // the least is enough. The trailing space keeps the figures in line with marked cells.
            out << std::setw(12) << (std::to_string(n) + "/" + std::to_string(need) + (n < need ? "!" : " "));
        }
        out << "\n";
    }
    if (coverage.Value().empty()) out << "  (no cards)\n";
    // Undoes the right alignment of the coverage table for everything after it, also when the
    // table had no rows.
    out << std::left;

    // These two rankings share one row layout, good and bad votes. The skipped list shows a
    // different figure, so it has its own loop below.
    for (const auto& [title, ranking] : {std::pair{"Most liked cards", catalog::Ranking::MostLiked},
                                         std::pair{"Most disliked cards", catalog::Ranking::MostDisliked}}) {
        auto ranked = catalog::RankCards(db, ranking, top);
        if (!ranked) return failed(ranked.ErrorText());
        out << title << "\n";
        for (const catalog::RankedCard& card : ranked.Value()) {
            // Right for the figures, then left again before the text, so each row leaves the
            // stream as the next section expects it.
            out << "  " << std::right << std::setw(8) << card.id << "  good " << std::setw(6) << card.good
                << "  bad " << std::setw(6) << card.bad << "  " << std::left << card.language << "  "
                << Cut(card.text, 60) << "\n";
        }
        if (ranked.Value().empty()) out << "  (none yet)\n";
    }
    auto skipped = catalog::RankCards(db, catalog::Ranking::MostSkipped, top);
    if (!skipped) return failed(skipped.ErrorText());
    out << "Most skipped cards\n";
    for (const catalog::RankedCard& card : skipped.Value())
        out << "  " << std::right << std::setw(8) << card.id << "  skipped " << std::setw(6) << card.skipped
            << "  " << std::left << card.language << "  " << Cut(card.text, 60) << "\n";
    if (skipped.Value().empty()) out << "  (none yet)\n";
    if (auto r = ListReported(db, top, out, "Most reported cards", "(none yet)"); !r) {
        err << "stats: " << r.ErrorText() << "\n";
        return 1;
    }

    // Aggregates without GROUP BY give exactly one row even for an empty table, so the line is
    // printed once. There sum is NULL rather than 0, which coalesce turns into 0. The quotes
    // around user are needed on PostgreSQL, where the bare word means the current database user.
    if (!query("SELECT count(*), count(DISTINCT \"user\"), coalesce(sum(CASE WHEN ison = 1 THEN 1 ELSE 0 "
               "END), 0) "
               "FROM \"QuorbelFromUser\"",
               [&](auto& s) {
                   out << "Custom cards: " << s.Int(0) << " by " << s.Int(1) << " writer(s), " << s.Int(2)
                       << " switched on\n";
               }))
        return 1;
    out << "Soft switches\n";
    auto switches = catalog::SoftSwitches(db);
    if (!switches) return failed(switches.ErrorText());
    for (const catalog::SoftSwitch& soft : switches.Value()) {
        out << "  app " << soft.app << ", version " << soft.version << ", platform " << soft.platform << ": "
            << (soft.on ? "on" : "off") << "\n";
    }
    if (switches.Value().empty()) out << "  (none: soft mode is off everywhere)\n";

    auto check = db.IntegrityCheck(true);
    if (!check) {
        err << "stats: " << check.ErrorText() << "\n";
        return 1;
    }
    out << "Integrity check: " << check.Value() << "\n";
    // The exit code carries the verdict: the full report is printed either way, but any answer
    // other than "ok" gives 1, so a script can test it.
    return check.Value() == "ok" ? 0 : 1;
}

// Serves three forms, told apart by the words: none lists, block or unblock takes a share code,
// and hide, show or dismiss takes a card id. All checks of the words come before the database is
// opened. It calls the parser directly because --custom is a flag without a value, which
// ParseArguments does not offer.
int ModerationCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    auto args = base::ParseCommandLine(argc, argv, {{"db", "top"}, {"custom"}, true, false});
    if (!args) {
        err << "moderation: " << args.ErrorText() << " (see moderation --help)\n";
        return 2;
    }
    if (args.Value().help) {
        out << kModerationHelp;
        return 0;
    }
    Arguments& a = args.Value();
    if (!Require(a, {"db"}, "moderation", err)) return 2;
    std::int64_t top = 20;
    if (auto text = a.Option("top")) {
        auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), top);
        // Unlike stats, no upper limit is set here; zero, negatives and trailing characters are
        // refused.
        if (ec != std::errc() || end != text->data() + text->size() || top < 1) {
            err << "moderation: --top is a whole number from 1\n";
            return 2;
        }
    }
    const bool listing = a.words.empty();
    // listing is tested first because words[0] does not exist when there are no words.
    const bool codes = !listing && (a.words[0] == "block" || a.words[0] == "unblock");
    if (codes && (a.words.size() != 2 || !base::IsShareCode(a.words[1]))) {
        err << "moderation: say block CODE or unblock CODE, CODE being the six characters the game shows\n";
        return 2;
    }
    std::int64_t id = 0;
    if (!listing && !codes) {
        // With a wrong number of words this is an empty string, so words[1] is never read out of
        // range. The conditional yields a temporary, which the const reference keeps alive to the
        // end of the block; the pointers given to from_chars rely on that.
        const std::string& idText = a.words.size() == 2 ? a.words[1] : std::string();
        auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        // One message covers a wrong count, an unknown word and a bad id. For "hide 12x"
        // from_chars stores 12 and stops at "x", so the comparison of end is what refuses it.
        if (a.words.size() != 2 ||
            (a.words[0] != "hide" && a.words[0] != "show" && a.words[0] != "dismiss") || idText.empty() ||
            ec != std::errc() || end != idText.data() + idText.size()) {
            err << "moderation: say hide ID, show ID or dismiss ID, or nothing to list (see moderation "
                   "--help)\n";
            return 2;
        }
    }
    auto location = Location(a.options["db"], "moderation", err);
    if (!location) return 2;
    // Listing changes nothing; hiding brings an older schema up as import does.
    auto db = storage::OpenDatabase(*location,
                                    listing ? storage::SchemaAction::Check : storage::SchemaAction::Migrate);
    if (!db) {
        err << "moderation: " << db.ErrorText() << "\n";
        return 1;
    }
    if (listing) return ListModeration(*db.Value(), top, out, err);
    if (codes) {
        const bool block = a.words[0] == "block";
        // There are three answers: an error when the change could not be made, false when the code
        // is not known, true when it is done. The first two both end with 1 but with different
        // messages.
        auto changed = catalog::SetCodeBlocked(*db.Value(), a.words[1], block);
        if (!changed) {
            err << "moderation: " << changed.ErrorText() << "\n";
            return 1;
        }
        if (!changed.Value()) {
            err << "moderation: there is no shared code " << a.words[1] << "\n";
            return 1;
        }
        out << "moderation: code " << a.words[1] << (block ? " blocked" : " unblocked") << "\n";
        return 0;
    }

    const bool hide = a.words[0] == "hide";
    // --custom is read only for the words that take an id; the listing goes through both tables
    // anyway.
    const catalog::CardTable table =
        a.Flag("custom") ? catalog::CardTable::Custom : catalog::CardTable::Catalogue;
    // Has to return before SetHidden below: hide is false for dismiss as well as for show, so
    // falling through would put a hidden card back.
    if (a.words[0] == "dismiss") {
        auto dismissed = catalog::DismissReports(*db.Value(), table, id);
        if (!dismissed) {
            err << "moderation: " << dismissed.ErrorText() << "\n";
            return 1;
        }
        // The value is the number of reports closed. Zero counts as a failure, so dismissing the
        // same card twice gives 1 the second time unless a new report came in between.
        if (dismissed.Value() == 0) {
            err << "moderation: " << catalog::TableWhat(table) << " " << id << " has no open reports\n";
            return 1;
        }
        out << "moderation: dismissed " << dismissed.Value() << " report(s) of " << catalog::TableWhat(table)
            << " " << id << "\n";
        return 0;
    }
    auto changed = catalog::SetHidden(*db.Value(), table, id, hide);
    if (!changed) {
        err << "moderation: " << changed.ErrorText() << "\n";
        return 1;
    }
    if (!changed.Value()) {
        err << "moderation: there is no " << catalog::TableWhat(table) << " " << id << "\n";
        return 1;
    }
    out << "moderation: " << catalog::TableWhat(table) << " " << id << (hide ? " hidden" : " shown") << "\n";
    return 0;
}

// Opens the connection itself, by kind, rather than through OpenDatabase as the other commands do,
// because it needs the version number that MigrateSchema gives back for its message.
int MigrateCommand(int argc, char** argv, std::ostream& out, std::ostream& err) {
    auto args = ParseArguments(argc, argv, {"db"}, err);
    if (!args) return 2;
    if (args->help) {
        out << kMigrateHelp;
        return 0;
    }
    if (!Require(*args, {"db"}, "migrate", err)) return 2;
    if (!args->words.empty()) {
        err << "migrate: unexpected argument " << args->words[0] << "\n";
        return 2;
    }
    auto location = Location(args->options["db"], "migrate", err);
    if (!location) return 2;
    // Starts as an error only because a result must hold something. Each branch below either
    // replaces it or returns, so the empty text is not printed.
    base::Result<int> before = base::Error{""};
    if (location->kind == storage::DbLocation::Kind::Sqlite) {
        auto connection = storage::Connection::Open(location->file, {});
        if (!connection) {
            err << "migrate: " << connection.ErrorText() << "\n";
            return 1;
        }
        before = storage::MigrateSchema(*connection.Value());
    } else {
        auto connection = storage::PgConnection::Open(location->url, {});
        if (!connection) {
            err << "migrate: " << connection.ErrorText() << "\n";
            return 1;
        }
        before = storage::MigrateSchema(*connection.Value());
    }
    if (!before) {
        // Messages name the database through Redacted() and not by the raw url, since a postgresql
        // URL can carry a password.
        err << "migrate: " << location->Redacted() << ": " << before.ErrorText() << "\n";
        return 1;
    }
    // before is the version found at the start, so equality with the program's own version means
    // there was nothing to bring up; both cases return 0, and the command can be run again freely.
    if (before.Value() == storage::kSchemaVersion)
        out << "migrate: " << location->Redacted() << " already has schema version "
            << storage::kSchemaVersion << "\n";
    else
        out << "migrate: " << location->Redacted() << " went from schema version " << before.Value() << " to "
            << storage::kSchemaVersion << "\n";
    return 0;
}

}  // namespace server::cli
