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
#include "server/catalog/Coverage.h"
#include "server/catalog/Importer.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"

namespace server::cli {

namespace {

// --name VALUE or --name=VALUE options, and the words that are not options.
using Arguments = base::CommandLine;

std::optional<Arguments> ParseArguments(int argc, char** argv, const std::vector<std::string>& known,
                                        std::ostream& err) {
    const std::string command = argc > 0 ? argv[0] : "command";
    auto line = base::ParseCommandLine(argc, argv, {known, {}, true, false});
    if (!line) {
        err << command << ": " << line.ErrorText();
        if (line.ErrorText().starts_with("unknown option")) err << " (see " << command << " --help)";
        err << "\n";
        return std::nullopt;
    }
    return std::move(line.Value());
}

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

constexpr const char* kModerationHelp =
    "usage: contentserver moderation --db DB [--top N]\n"
    "       contentserver moderation --db DB hide|show ID [--custom]\n"
    "Without a word: lists the N cards players reported most (default 20), with\n"
    "their reasons, and every hidden card. hide ID takes a catalogue card out of\n"
    "every answer the server gives (--custom: a custom card, by its row id); show\n"
    "ID puts it back. A running server answers the change at its next request; a\n"
    "catalogue import keeps the card hidden.\n";

std::string Cut(std::string_view text, std::size_t chars) {
    std::string out;
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool starts = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (starts && n++ == chars) return out + "...";
        out += text[i];
    }
    return out;
}

// One row of a result, read the way the stats lines read it.
struct Row {
    const storage::Rows& rows;
    std::size_t index;
    std::int64_t Int(std::size_t column) const { return rows.Int(index, column); }
    std::string_view Text(std::size_t column) const { return rows.Text(index, column); }
};

std::optional<storage::DbLocation> Location(const std::string& text, const char* command, std::ostream& err) {
    auto location = storage::ParseDbLocation(text);
    if (!location) {
        err << command << ": " << location.ErrorText() << "\n";
        return std::nullopt;
    }
    return location.Value();
}

// The card tables an operator moderates, as a report row names them.
struct CardTableOf {
    const char* table;  // the table, as the report rows name it
    const char* what;   // as the operator reads it
    const char* text;   // the column of the card's text
};
constexpr CardTableOf kCatalogueCards{"Quorbel", "catalogue card", "question"};
constexpr CardTableOf kCustomCards{"QuorbelFromUser", "custom card", "content"};

const CardTableOf* TableNamed(std::string_view name) {
    for (const CardTableOf* cards : {&kCatalogueCards, &kCustomCards})
        if (name == cards->table) return cards;
    return nullptr;
}

// The most reported cards, with their reasons and whether they are hidden.
base::Result<void> ListReported(storage::Database& db, std::int64_t top, std::ostream& out, const char* title,
                                const char* none) {
    auto reported = db.Query(
        "SELECT cardtable, card, count(*) AS reports FROM \"Card_report\" GROUP BY cardtable, card "
        "ORDER BY reports DESC, cardtable, card LIMIT $1",
        {top});
    if (!reported) return base::Error{reported.ErrorText()};
    out << title << "\n";
    if (reported.Value().Count() == 0) out << "  " << none << "\n";
    for (std::size_t i = 0; i < reported.Value().Count(); ++i) {
        const Row row{reported.Value(), i};
        const CardTableOf* cards = TableNamed(row.Text(0));
        if (!cards) continue;
        const std::int64_t id = row.Int(1);
        auto reasons = db.Query(
            "SELECT reason, count(*) FROM \"Card_report\" WHERE cardtable = $1 AND card = $2 GROUP BY reason "
            "ORDER BY count(*) DESC, reason",
            {std::string(cards->table), id});
        if (!reasons) return base::Error{reasons.ErrorText()};
        auto card = db.Query(std::string("SELECT language, ") + cards->text + ", hidden FROM \"" +
                                 cards->table + "\" WHERE id = $1",
                             {id});
        if (!card) return base::Error{card.ErrorText()};
        out << "  " << std::setw(5) << row.Int(2) << "  " << cards->what << " " << id;
        if (card.Value().Count() == 0) {
            out << ": no longer there";
        } else {
            const Row c{card.Value(), 0};
            out << " (" << c.Text(0) << (c.Int(2) ? ", hidden" : "") << "): " << Cut(c.Text(1), 60);
        }
        out << " [";
        for (std::size_t r = 0; r < reasons.Value().Count(); ++r)
            out << (r ? ", " : "") << reasons.Value().Text(r, 0) << " " << reasons.Value().Int(r, 1);
        out << "]\n";
    }
    return {};
}

int ListModeration(storage::Database& db, std::int64_t top, std::ostream& out, std::ostream& err) {
    if (auto r = ListReported(db, top, out, "Reported cards, most reports first:", "none"); !r) {
        err << "moderation: " << r.ErrorText() << "\n";
        return 1;
    }
    out << "Hidden cards:\n";
    int hidden = 0;
    for (const CardTableOf& cards : {kCatalogueCards, kCustomCards}) {
        auto rows = db.Query(std::string("SELECT id, language, ") + cards.text + " FROM \"" + cards.table +
                             "\" WHERE hidden = 1 ORDER BY id");
        if (!rows) {
            err << "moderation: " << rows.ErrorText() << "\n";
            return 1;
        }
        for (std::size_t i = 0; i < rows.Value().Count(); ++i, ++hidden) {
            const Row row{rows.Value(), i};
            out << "  " << cards.what << " " << row.Int(0) << " (" << row.Text(1)
                << "): " << Cut(row.Text(2), 70) << "\n";
        }
    }
    if (hidden == 0) out << "  none\n";
    return 0;
}

}  // namespace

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
    auto outcome = catalog::ImportCatalog(*location, files);
    if (!outcome) {
        err << "import: " << outcome.ErrorText() << "\n";
        return 1;
    }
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
    if (args->words.size() != 1 || (args->words[0] != "on" && args->words[0] != "off")) {
        err << "soft: say on or off (see soft --help)\n";
        return 2;
    }
    const std::string& platformText = args->options["platform"];
    std::int64_t platform = 0;
    auto [end, ec] =
        std::from_chars(platformText.data(), platformText.data() + platformText.size(), platform);
    if (ec != std::errc() || end != platformText.data() + platformText.size()) {
        err << "soft: --platform is a whole number\n";
        return 2;
    }
    const bool on = args->words[0] == "on";

    auto location = Location(args->options["db"], "soft", err);
    if (!location) return 2;
    auto db = storage::OpenDatabase(*location, storage::SchemaAction::Migrate);
    if (!db) {
        err << "soft: " << db.ErrorText() << "\n";
        return 1;
    }
    auto changed = db.Value()->Change(
        "INSERT INTO \"Soft_manager\" (app, version, platform, soft) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (app, version, platform) DO UPDATE SET soft = excluded.soft",
        {args->options["app"], args->options["version"], platform, static_cast<std::int64_t>(on ? 1 : 0)});
    if (!changed) {
        err << "soft: " << changed.ErrorText() << "\n";
        return 1;
    }
    out << "soft " << (on ? "on" : "off") << " for app " << args->options["app"] << ", version "
        << args->options["version"] << ", platform " << platform << "\n";
    return 0;
}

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
    storage::Database& db = *opened.Value();
    // Each row handed to `row` as (rows, index).
    auto query = [&](const char* sql, auto&& row) -> bool {
        const bool ranked = std::string_view(sql).find("$1") != std::string_view::npos;
        auto rows = db.Query(sql, ranked ? std::vector<storage::Value>{top} : std::vector<storage::Value>{});
        if (!rows) {
            err << "stats: " << rows.ErrorText() << "\n";
            return false;
        }
        for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
            Row current{rows.Value(), i};
            row(current);
        }
        return true;
    };

    out << "Cards per language, pack and round\n";
    out << "  " << std::left << std::setw(12) << "language" << std::setw(6) << "pack";
    for (int round = 1; round <= catalog::kMaxRound; ++round)
        out << std::setw(9) << ("round " + std::to_string(round));
    out << "total\n";
    struct Line {
        std::int64_t rounds[catalog::kMaxRound + 1] = {};
        std::int64_t total = 0;
    };
    std::map<std::pair<std::string, std::int64_t>, Line> counts;
    if (!query("SELECT language, mode, round, count(*) FROM \"Quorbel\" GROUP BY language, mode, round",
               [&](auto& s) {
                   Line& line = counts[{std::string(s.Text(0)), s.Int(1)}];
                   const std::int64_t round = s.Int(2);
                   if (round >= 1 && round <= catalog::kMaxRound) line.rounds[round] += s.Int(3);
                   line.total += s.Int(3);
               }))
        return 1;
    for (const auto& [key, line] : counts) {
        out << "  " << std::setw(12) << key.first << std::setw(6) << key.second;
        for (int round = 1; round <= catalog::kMaxRound; ++round) out << std::setw(9) << line.rounds[round];
        out << line.total << "\n";
    }
    if (counts.empty()) out << "  (no cards)\n";

    // What a game gets of them: the content query picks a pack and round, the
    // age setting and the players' genders; soft mode keeps soft cards only.
    out << "Cards a game can get, per language, pack and round (no gender chosen: gender B only), "
           "against the least each needs (! marks a cell short)\n";
    out << "  " << std::left << std::setw(12) << "language" << std::setw(6) << "pack" << std::setw(7)
        << "round" << std::right;
    for (const auto& setting : catalog::kCoverageSettings) out << std::setw(12) << setting.column;
    out << "\n";
    bool anyCoverage = false;
    if (!query("SELECT language, mode, round, "
               "sum(CASE WHEN age <> 'T' THEN 1 ELSE 0 END), "
               "sum(CASE WHEN age <> 'T' AND gender = 'B' THEN 1 ELSE 0 END), "
               "sum(CASE WHEN age <> 'A' AND gender = 'B' THEN 1 ELSE 0 END), "
               "sum(CASE WHEN age <> 'T' AND gender = 'B' AND soft = 1 THEN 1 ELSE 0 END), "
               "sum(CASE WHEN age <> 'A' AND gender = 'B' AND soft = 1 THEN 1 ELSE 0 END) "
               "FROM \"Quorbel\" GROUP BY language, mode, round ORDER BY language, mode, round",
               [&](auto& s) {
                   anyCoverage = true;
                   const catalog::Coverage have{static_cast<int>(s.Int(3)), static_cast<int>(s.Int(4)),
                                                static_cast<int>(s.Int(5)), static_cast<int>(s.Int(6)),
                                                static_cast<int>(s.Int(7)), 0};
                   const catalog::Coverage least = catalog::MinimumCoverage(static_cast<int>(s.Int(2)));
                   out << "  " << std::left << std::setw(12) << s.Text(0) << std::setw(6) << s.Int(1)
                       << std::setw(7) << s.Int(2) << std::right;
                   for (const auto& setting : catalog::kCoverageSettings) {
                       const int n = have.*setting.cell;
                       const int need = least.*setting.cell;
                       out << std::setw(12)
                           << (std::to_string(n) + "/" + std::to_string(need) + (n < need ? "!" : " "));
                   }
                   out << "\n";
               }))
        return 1;
    if (!anyCoverage) out << "  (no cards)\n";
    out << std::left;

    auto ranking = [&](const char* title, const char* sql) {
        out << title << "\n";
        bool any = false;
        const bool ok = query(sql, [&](auto& s) {
            any = true;
            out << "  " << std::right << std::setw(8) << s.Int(0) << "  good " << std::setw(6) << s.Int(1)
                << "  bad " << std::setw(6) << s.Int(2) << "  " << std::left << s.Text(3) << "  "
                << Cut(s.Text(4), 60) << "\n";
        });
        if (ok && !any) out << "  (none yet)\n";
        return ok;
    };
    if (!ranking("Most liked cards",
                 "SELECT id, good, bad, language, question FROM \"Quorbel\" WHERE good > 0 "
                 "ORDER BY good DESC, id LIMIT $1"))
        return 1;
    if (!ranking("Most disliked cards",
                 "SELECT id, good, bad, language, question FROM \"Quorbel\" WHERE bad > 0 "
                 "ORDER BY bad DESC, id LIMIT $1"))
        return 1;
    out << "Most skipped cards\n";
    bool anySkipped = false;
    if (!query("SELECT id, skipped, language, question FROM \"Quorbel\" WHERE skipped > 0 "
               "ORDER BY skipped DESC, id LIMIT $1",
               [&](auto& s) {
                   anySkipped = true;
                   out << "  " << std::right << std::setw(8) << s.Int(0) << "  skipped " << std::setw(6)
                       << s.Int(1) << "  " << std::left << s.Text(2) << "  " << Cut(s.Text(3), 60) << "\n";
               }))
        return 1;
    if (!anySkipped) out << "  (none yet)\n";
    if (auto r = ListReported(db, top, out, "Most reported cards", "(none yet)"); !r) {
        err << "stats: " << r.ErrorText() << "\n";
        return 1;
    }

    if (!query("SELECT count(*), count(DISTINCT \"user\"), coalesce(sum(CASE WHEN ison = 1 THEN 1 ELSE 0 "
               "END), 0) "
               "FROM \"QuorbelFromUser\"",
               [&](auto& s) {
                   out << "Custom cards: " << s.Int(0) << " by " << s.Int(1) << " writer(s), " << s.Int(2)
                       << " switched on\n";
               }))
        return 1;
    out << "Soft switches\n";
    bool anySwitch = false;
    if (!query("SELECT app, version, platform, soft FROM \"Soft_manager\" ORDER BY app, version, platform",
               [&](auto& s) {
                   anySwitch = true;
                   out << "  app " << s.Text(0) << ", version " << s.Text(1) << ", platform " << s.Int(2)
                       << ": " << (s.Int(3) ? "on" : "off") << "\n";
               }))
        return 1;
    if (!anySwitch) out << "  (none: soft mode is off everywhere)\n";

    auto check = db.IntegrityCheck(true);
    if (!check) {
        err << "stats: " << check.ErrorText() << "\n";
        return 1;
    }
    out << "Integrity check: " << check.Value() << "\n";
    return check.Value() == "ok" ? 0 : 1;
}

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
        if (ec != std::errc() || end != text->data() + text->size() || top < 1) {
            err << "moderation: --top is a whole number from 1\n";
            return 2;
        }
    }
    const bool listing = a.words.empty();
    std::int64_t id = 0;
    if (!listing) {
        const std::string& idText = a.words.size() == 2 ? a.words[1] : std::string();
        auto [end, ec] = std::from_chars(idText.data(), idText.data() + idText.size(), id);
        if (a.words.size() != 2 || (a.words[0] != "hide" && a.words[0] != "show") || idText.empty() ||
            ec != std::errc() || end != idText.data() + idText.size()) {
            err << "moderation: say hide ID or show ID, or nothing to list (see moderation --help)\n";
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

    const bool hide = a.words[0] == "hide";
    const CardTableOf& cards = a.Flag("custom") ? kCustomCards : kCatalogueCards;
    storage::Database& d = *db.Value();
    // The flag and the catalogue generation change together, so every
    // server, on this machine or sharing the PostgreSQL database (told by
    // a notification there), drops the answers it cached, as after an import.
    if (auto r = d.Begin(); !r) {
        err << "moderation: " << r.ErrorText() << "\n";
        return 1;
    }
    auto changed = d.Change(std::string("UPDATE \"") + cards.table + "\" SET hidden = $1 WHERE id = $2",
                            {static_cast<std::int64_t>(hide ? 1 : 0), id});
    base::Result<std::int64_t> raised = changed
                                            ? storage::RaiseCatalogGeneration(d)
                                            : base::Result<std::int64_t>(base::Error{changed.ErrorText()});
    if (!raised) {
        d.Rollback();
        err << "moderation: " << raised.ErrorText() << "\n";
        return 1;
    }
    if (changed.Value() == 0) {
        d.Rollback();
        err << "moderation: there is no " << cards.what << " " << id << "\n";
        return 1;
    }
    if (auto r = d.Commit(); !r) {
        d.Rollback();
        err << "moderation: " << r.ErrorText() << "\n";
        return 1;
    }
    out << "moderation: " << cards.what << " " << id << (hide ? " hidden" : " shown") << "\n";
    return 0;
}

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
        err << "migrate: " << location->Redacted() << ": " << before.ErrorText() << "\n";
        return 1;
    }
    if (before.Value() == storage::kSchemaVersion)
        out << "migrate: " << location->Redacted() << " already has schema version "
            << storage::kSchemaVersion << "\n";
    else
        out << "migrate: " << location->Redacted() << " went from schema version " << before.Value() << " to "
            << storage::kSchemaVersion << "\n";
    return 0;
}

}  // namespace server::cli
