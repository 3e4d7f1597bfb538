// The catalogue importer; see Importer.h.
#include "server/catalog/Importer.h"

#include <map>
#include <set>

#include "server/storage/Database.h"
#include "server/storage/Schema.h"

namespace server::catalog {

// Makes the card table match a set of catalogue files, all or nothing. ImportCatalog reads and
// checks every file before it opens the database, then loads the stored cards once inside a
// transaction and has WriteFile compare each file with them, inserting, updating and deleting by
// id. A problem found on the way rolls everything back and is returned in the outcome; a database
// failure rolls back too but comes back as an Error. A file stands for its whole language, so a
// stored card missing from it is deleted.
std::string FileSummary::Text() const {
    return file + " (" + language + "): " + std::to_string(cards) + " cards, " + std::to_string(added) +
           " added, " + std::to_string(changed) + " changed, " + std::to_string(unchanged) + " unchanged, " +
           std::to_string(removed) + " removed";
}

namespace {

using storage::Database;
using storage::Value;

constexpr const char* kInsertCard =
    "INSERT INTO \"Quorbel\" (id, language, question, gender, age, round, minplayer, mode, soft) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";
// Takes the same nine parameters in the same order as the insert, so CardValues serves both.
// Columns not named here, such as the good and bad counters, keep their values.
constexpr const char* kUpdateCard =
    "UPDATE \"Quorbel\" SET language = $2, question = $3, gender = $4, age = $5, round = $6, minplayer = $7, "
    "mode = $8, soft = $9 WHERE id = $1";
constexpr const char* kRemoveCard = "DELETE FROM \"Quorbel\" WHERE id = $1";

// A card as the database holds it, by id.
struct Stored {
    // ReadCards fills these by position, so their order must follow the columns of its SELECT
    // after id.
    std::string language, question, gender, age;
    std::int64_t round = 0, minplayer = 0, pack = 0, soft = 0;
};

// Reads all languages, not just those being imported, so that WriteFile can notice an id that
// another language holds.
base::Result<std::map<std::int64_t, Stored>> ReadCards(Database& db) {
    auto rows =
        db.Query("SELECT id, language, question, gender, age, round, minplayer, mode, soft FROM \"Quorbel\"");
    if (!rows) return base::Error{"cannot read the cards: " + rows.ErrorText()};
    std::map<std::int64_t, Stored> cards;
    const storage::Rows& r = rows.Value();
    for (std::size_t i = 0; i < r.Count(); ++i) {
        cards[r.Int(i, 0)] = Stored{std::string(r.Text(i, 1)),
                                    std::string(r.Text(i, 2)),
                                    std::string(r.Text(i, 3)),
                                    std::string(r.Text(i, 4)),
                                    r.Int(i, 5),
                                    r.Int(i, 6),
                                    r.Int(i, 7),
                                    r.Int(i, 8)};
    }
    return cards;
}

// The position is the parameter number: id is $1 and soft is $9. The statement goes to the
// question column and the pack to mode.
std::vector<Value> CardValues(const std::string& language, const Card& card) {
    return {card.id,
            language,
            card.statement,
            card.gender,
            card.age,
            static_cast<std::int64_t>(card.round),
            static_cast<std::int64_t>(card.minplayer),
            static_cast<std::int64_t>(card.pack),
            static_cast<std::int64_t>(card.soft ? 1 : 0)};
}

// Writes one file's cards; problems found only against the database (an id
// held by another language) are appended.
base::Result<FileSummary> WriteFile(Database& db, const std::map<std::int64_t, Stored>& stored,
                                    const File& file, std::vector<Problem>& problems) {
    FileSummary summary;
    summary.file = file.path.string();
    summary.language = file.language;
    summary.cards = static_cast<int>(file.cards.size());
    std::set<std::int64_t> inFile;
    for (const Card& card : file.cards) {
        inFile.insert(card.id);
        auto found = stored.find(card.id);
        if (found != stored.end()) {
            const Stored& f = found->second;
            // stored was read before the first write and is not updated, so an id cannot change
            // language within one import: if English drops id 12 and French takes it up, this is
            // still a problem, whichever file comes first.
            if (f.language != file.language) {
                problems.push_back(Problem{summary.file, card.line,
                                           "id " + std::to_string(card.id) + " belongs to a card of " +
                                               f.language + " in the database"});
                // Goes on after a problem, although the import will be rolled back, so that one
                // run finds all such clashes.
                continue;
            }
            const bool same = f.question == card.statement && f.gender == card.gender && f.age == card.age &&
                              f.round == card.round && f.minplayer == card.minplayer && f.pack == card.pack &&
                              f.soft == (card.soft ? 1 : 0);
            // Skipping the write keeps the counts honest: an import in which every card is the
            // same writes nothing and leaves the catalogue generation alone.
            if (same) {
                ++summary.unchanged;
                continue;
            }
            if (auto r = db.Change(kUpdateCard, CardValues(file.language, card)); !r)
                return base::Error{"cannot write a card: " + r.ErrorText()};
            ++summary.changed;
        } else {
            if (auto r = db.Change(kInsertCard, CardValues(file.language, card)); !r)
                return base::Error{"cannot write a card: " + r.ErrorText()};
            ++summary.added;
        }
    }
    // Only cards of this file's language are candidates, so a language without a file in this
    // import keeps its cards.
    for (const auto& [id, card] : stored) {
        if (card.language != file.language || inFile.count(id)) continue;
        if (auto r = db.Change(kRemoveCard, {id}); !r)
            return base::Error{"cannot remove a card: " + r.ErrorText()};
        ++summary.removed;
    }
    return summary;
}

}  // namespace

base::Result<ImportOutcome> ImportCatalog(const std::filesystem::path& dbPath,
                                          const std::vector<std::filesystem::path>& paths) {
    storage::DbLocation location;
    location.file = dbPath;
    return ImportCatalog(location, paths);
}

base::Result<ImportOutcome> ImportCatalog(const storage::DbLocation& location,
                                          const std::vector<std::filesystem::path>& paths) {
    ImportOutcome outcome;
    std::vector<File> files;
    for (const auto& path : paths) files.push_back(ReadCatalogFile(path, outcome.problems));
    CheckUniqueIds(files, outcome.problems);
    // Returns before the database is opened, so faulty files cannot even cause a schema migration.
    if (!outcome.problems.empty()) return outcome;

    auto opened = storage::OpenDatabase(location, storage::SchemaAction::Migrate);
    if (!opened) return base::Error{opened.ErrorText()};
    Database& db = *opened.Value();

    // One transaction for the whole import: the server sees the old catalogue
    // or the new one, never a mix, and a failure leaves the database as it was.
    if (auto r = db.Begin(); !r) return base::Error{r.ErrorText()};
    auto stored = ReadCards(db);
    if (!stored) {
        db.Rollback();
        return base::Error{stored.ErrorText()};
    }
    for (const File& file : files) {
        auto summary = WriteFile(db, stored.Value(), file, outcome.problems);
        if (!summary) {
            db.Rollback();
            return base::Error{summary.ErrorText()};
        }
        outcome.files.push_back(std::move(summary.Value()));
    }
    // These problems came up only while writing, so earlier writes must be undone. The summaries
    // are cleared as well, since they count changes that no longer exist.
    if (!outcome.problems.empty()) {
        outcome.files.clear();
        db.Rollback();
        return outcome;
    }
    // The generation is raised inside the same transaction, so it becomes visible together with
    // the new cards. If it were raised earlier, a server could cache the old cards under the new
    // number.
    bool changed = false;
    for (const FileSummary& file : outcome.files)
        changed = changed || file.added || file.changed || file.removed;
    if (changed) {
        // Tells a running server that its cached catalogue answers are old.
        if (auto r = storage::RaiseCatalogGeneration(db); !r) {
            db.Rollback();
            return base::Error{r.ErrorText()};
        }
    }
    if (auto r = db.Commit(); !r) {
        db.Rollback();
        return base::Error{r.ErrorText()};
    }
    return outcome;
}

}  // namespace server::catalog
