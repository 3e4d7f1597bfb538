// See Statistics.h. Statements of our own, written for both stores: names
// quoted keep their case on PostgreSQL, and every value is a parameter.
#include "server/catalog/Statistics.h"

#include <map>

#include "server/storage/Schema.h"

namespace server::catalog {

namespace {

// Runs the queries behind the card counts, rankings, reports, soft switches and share codes, and
// the small changes made to them. The query functions copy rows into plain structs and return the
// first failed statement's text as an Error. A CardTable value chooses the table's name, its
// wording and its text column from parallel arrays through Index. Most changes are a single
// statement, but SetHidden needs a transaction because it also raises the catalogue generation.
constexpr const char* kTables[] = {"Quorbel", "QuorbelFromUser"};
constexpr const char* kWhat[] = {"catalogue card", "custom card"};
constexpr const char* kTextColumn[] = {"question", "content"};

// The three arrays above share this order, so a further table needs an entry in each of them and a
// case here; as it stands, anything but Catalogue gives 1.
std::size_t Index(CardTable table) {
    return table == CardTable::Catalogue ? 0 : 1;
}

// A table name cannot be a query parameter, so it is joined into the SQL; it comes from kTables,
// not from input.
std::string Quoted(CardTable table) {
    return std::string("\"") + TableName(table) + "\"";
}

}  // namespace

const char* TableName(CardTable table) {
    return kTables[Index(table)];
}

const char* TableWhat(CardTable table) {
    return kWhat[Index(table)];
}

// The reverse of TableName, by exact match including case. On false, table is left as it was.
bool TableNamed(std::string_view name, CardTable& table) {
    for (CardTable t : {CardTable::Catalogue, CardTable::Custom}) {
        if (name == TableName(t)) {
            table = t;
            return true;
        }
    }
    return false;
}

// One setting below its minimum is enough: in round 1, 40 adult cards but 31 without gender is
// short, as 32 are needed. The all count is not among the settings and plays no part.
bool CoverageRow::Short() const {
    for (const auto& setting : kCoverageSettings)
        if (have.*setting.cell < least.*setting.cell) return true;
    return false;
}

base::Result<std::vector<PackCount>> CountCards(storage::Database& db) {
    auto rows =
        db.Query("SELECT language, mode, round, count(*) FROM \"Quorbel\" GROUP BY language, mode, round");
    if (!rows) return base::Error{rows.ErrorText()};
    // Folds the rows, one for each language, pack and round, into one line for each language and
    // pack. The map also sorts the result, by language and then pack, which the query leaves open.
    std::map<std::pair<std::string, std::int64_t>, PackCount> counts;
    for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
        const storage::Rows& r = rows.Value();
        PackCount& line = counts[{std::string(r.Text(i, 0)), r.Int(i, 1)}];
        line.language = r.Text(i, 0);
        line.pack = r.Int(i, 1);
        const std::int64_t round = r.Int(i, 2);
        // A round outside 1 to 4 has no cell but still counts in the total, so 10 cards in round 1
        // and 3 in round 5 show as 10 and a total of 13.
        if (round >= 1 && round <= kMaxRound) line.rounds[static_cast<std::size_t>(round - 1)] += r.Int(i, 3);
        line.total += r.Int(i, 3);
    }
    std::vector<PackCount> out;
    for (auto& [key, line] : counts) out.push_back(std::move(line));
    return out;
}

// What a game gets: the content query picks a pack and round, the age
// setting and the players' genders; soft mode keeps soft cards only.
base::Result<std::vector<CoverageRow>> GameCoverage(storage::Database& db) {
    // The sums repeat the tests of CountCoverage in SQL, so a change to one needs the same change
    // in the other. GROUP BY yields only groups that have cards: a pack and round with none gets
    // no row, rather than a row of zeros.
    auto rows = db.Query(
        "SELECT language, mode, round, "
        "sum(CASE WHEN age <> 'T' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN age <> 'T' AND gender = 'B' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN age <> 'A' AND gender = 'B' THEN 1 ELSE 0 END), "
        "sum(CASE WHEN age <> 'T' AND gender = 'B' AND soft = 1 THEN 1 ELSE 0 END), "
        "sum(CASE WHEN age <> 'A' AND gender = 'B' AND soft = 1 THEN 1 ELSE 0 END) "
        "FROM \"Quorbel\" GROUP BY language, mode, round ORDER BY language, mode, round");
    if (!rows) return base::Error{rows.ErrorText()};
    std::vector<CoverageRow> out;
    for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
        const storage::Rows& r = rows.Value();
        auto n = [&](std::size_t column) { return static_cast<int>(r.Int(i, column)); };
        CoverageRow& row = out.emplace_back();
        row.language = r.Text(i, 0);
        row.pack = r.Int(i, 1);
        row.round = n(2);
        // In the field order of Coverage. The last, all, is not queried and stays 0.
        row.have = {n(3), n(4), n(5), n(6), n(7), 0};
        row.least = MinimumCoverage(row.round);
    }
    return out;
}

base::Result<std::vector<RankedCard>> RankCards(storage::Database& db, Ranking ranking, std::int64_t top) {
    // A column name cannot be a parameter either, so it is picked from three fixed words. Cards
    // whose counter is 0 are left out, and the id settles ties so that the order is stable.
    const char* counter = ranking == Ranking::MostLiked      ? "good"
                          : ranking == Ranking::MostDisliked ? "bad"
                                                             : "skipped";
    auto rows =
        db.Query(std::string("SELECT id, good, bad, skipped, language, question FROM \"Quorbel\" WHERE ") +
                     counter + " > 0 ORDER BY " + counter + " DESC, id LIMIT $1",
                 {top});
    if (!rows) return base::Error{rows.ErrorText()};
    std::vector<RankedCard> out;
    for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
        const storage::Rows& r = rows.Value();
        out.push_back({r.Int(i, 0), r.Int(i, 1), r.Int(i, 2), r.Int(i, 3), std::string(r.Text(i, 4)),
                       std::string(r.Text(i, 5))});
    }
    return out;
}

base::Result<std::vector<ReportedCard>> ReportedCards(storage::Database& db, Reports which,
                                                      std::int64_t top) {
    // The query for the reasons below repeats this filter; both must agree, or a card's reasons
    // would not add up to its reports.
    const std::string open = which == Reports::Open ? " WHERE dismissed = 0" : "";
    auto reported = db.Query("SELECT cardtable, card, count(*) AS reports FROM \"Card_report\"" + open +
                                 " GROUP BY cardtable, card ORDER BY reports DESC, cardtable, card LIMIT $1",
                             {top});
    if (!reported) return base::Error{reported.ErrorText()};
    std::vector<ReportedCard> out;
    for (std::size_t i = 0; i < reported.Value().Count(); ++i) {
        const storage::Rows& r = reported.Value();
        ReportedCard card;
        // Such a row has already used up a place in the LIMIT, so fewer than top cards may come
        // back.
        if (!TableNamed(r.Text(i, 0), card.table)) continue;
        card.id = r.Int(i, 1);
        card.reports = r.Int(i, 2);
        auto reasons =
            db.Query("SELECT reason, count(*) FROM \"Card_report\" WHERE cardtable = $1 AND card = $2" +
                         (which == Reports::Open ? std::string(" AND dismissed = 0") : std::string()) +
                         " GROUP BY reason ORDER BY count(*) DESC, reason",
                     {std::string(TableName(card.table)), card.id});
        if (!reasons) return base::Error{reasons.ErrorText()};
        for (std::size_t k = 0; k < reasons.Value().Count(); ++k)
            card.reasons.emplace_back(reasons.Value().Text(k, 0), reasons.Value().Int(k, 1));
        // Looked up by itself because the text column differs between the tables.
        auto row = db.Query(std::string("SELECT language, ") + kTextColumn[Index(card.table)] +
                                ", hidden FROM " + Quoted(card.table) + " WHERE id = $1",
                            {card.id});
        if (!row) return base::Error{row.ErrorText()};
        // A report can outlast its card, for instance when an import removes it. The entry is
        // still listed, with its reports and reasons but no text.
        if (row.Value().Count() > 0) {
            card.present = true;
            card.language = row.Value().Text(0, 0);
            card.text = row.Value().Text(0, 1);
            card.hidden = row.Value().Int(0, 2) != 0;
        }
        out.push_back(std::move(card));
    }
    return out;
}

base::Result<std::vector<SoftSwitch>> SoftSwitches(storage::Database& db) {
    auto rows =
        db.Query("SELECT app, version, platform, soft FROM \"Soft_manager\" ORDER BY app, version, platform");
    if (!rows) return base::Error{rows.ErrorText()};
    std::vector<SoftSwitch> out;
    for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
        const storage::Rows& r = rows.Value();
        out.push_back({std::string(r.Text(i, 0)), std::string(r.Text(i, 1)), r.Int(i, 2), r.Int(i, 3) != 0});
    }
    return out;
}

base::Result<void> SetSoftSwitch(storage::Database& db, const SoftSwitch& soft) {
    // Insert and update in one statement, so no separate look-up is needed. The conflict clause
    // relies on a unique key over app, version and platform; excluded.soft is the value the insert
    // would have stored.
    auto changed = db.Change(
        "INSERT INTO \"Soft_manager\" (app, version, platform, soft) VALUES ($1, $2, $3, $4) "
        "ON CONFLICT (app, version, platform) DO UPDATE SET soft = excluded.soft",
        {soft.app, soft.version, soft.platform, static_cast<std::int64_t>(soft.on ? 1 : 0)});
    if (!changed) return base::Error{changed.ErrorText()};
    return {};
}

base::Result<bool> SetHidden(storage::Database& db, CardTable table, std::int64_t id, bool hide) {
    // Both writes must take effect together: a card hidden without a new generation could still be
    // served from a running server's cache.
    if (auto r = db.Begin(); !r) return base::Error{r.ErrorText()};
    auto changed = db.Change("UPDATE " + Quoted(table) + " SET hidden = $1 WHERE id = $2",
                             {static_cast<std::int64_t>(hide ? 1 : 0), id});
    // The generation is raised only if the update went through; otherwise raised carries the
    // update's error, so the one check below covers both steps and changed.Value() may be read
    // after it.
    base::Result<std::int64_t> raised = changed
                                            ? storage::RaiseCatalogGeneration(db)
                                            : base::Result<std::int64_t>(base::Error{changed.ErrorText()});
    if (!raised) {
        db.Rollback();
        return base::Error{raised.ErrorText()};
    }
    // No card has this id. The rollback takes back the raised generation, so caches are not
    // dropped for nothing.
    if (changed.Value() == 0) {
        db.Rollback();
        return false;
    }
    if (auto r = db.Commit(); !r) {
        db.Rollback();
        return base::Error{r.ErrorText()};
    }
    return true;
}

base::Result<std::int64_t> DismissReports(storage::Database& db, CardTable table, std::int64_t id) {
    // Gives the number of reports dismissed by this call; those dismissed earlier are filtered
    // out, so a second call gives 0.
    return db.Change(
        "UPDATE \"Card_report\" SET dismissed = 1 WHERE cardtable = $1 AND card = $2 AND dismissed = 0",
        {std::string(TableName(table)), id});
}

base::Result<std::vector<SharedCode>> SharedCodes(storage::Database& db) {
    // The subquery counts the cards of the code's user in the code's language that are on and not
    // hidden. A code without any stays in the list with 0, where a plain join would lose it. The
    // word user is reserved in PostgreSQL, hence its quotes.
    auto rows = db.Query(
        "SELECT s.code, s.language, s.blocked, (SELECT count(*) FROM \"QuorbelFromUser\" q WHERE q.\"user\" "
        "= "
        "s.\"user\" AND q.language = s.language AND q.ison = 1 AND q.hidden = 0) FROM \"Share_code\" s "
        "ORDER BY s.language, s.code");
    if (!rows) return base::Error{rows.ErrorText()};
    std::vector<SharedCode> out;
    for (std::size_t i = 0; i < rows.Value().Count(); ++i) {
        const storage::Rows& r = rows.Value();
        out.push_back({std::string(r.Text(i, 0)), std::string(r.Text(i, 1)), r.Int(i, 2) != 0, r.Int(i, 3)});
    }
    return out;
}

base::Result<bool> SetCodeBlocked(storage::Database& db, std::string_view code, bool block) {
    auto changed = db.Change("UPDATE \"Share_code\" SET blocked = $1 WHERE code = $2",
                             {static_cast<std::int64_t>(block ? 1 : 0), std::string(code)});
    if (!changed) return base::Error{changed.ErrorText()};
    // Counts rows matched by the code, not values altered: blocking a blocked code again gives
    // true, and false means there is no such code.
    return changed.Value() > 0;
}

}  // namespace server::catalog
