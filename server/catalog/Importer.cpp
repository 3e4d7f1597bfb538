// The catalogue importer; see Importer.h.
#include "server/catalog/Importer.h"

#include <set>

#include "server/storage/Schema.h"

namespace server::catalog {

std::string FileSummary::Text() const {
    return file + " (" + language + "): " + std::to_string(cards) + " cards, " + std::to_string(added) +
           " added, " + std::to_string(changed) + " changed, " + std::to_string(unchanged) + " unchanged, " +
           std::to_string(removed) + " removed";
}

namespace {

using storage::Connection;
using storage::Statement;

struct Statements {
    std::unique_ptr<Statement> find, insert, update, idsOfLanguage, remove;
};

engine::Result<Statements> PrepareAll(Connection& db) {
    Statements s;
    const std::pair<std::unique_ptr<Statement>*, const char*> all[] = {
        {&s.find,
         "SELECT language, question, gender, age, round, minplayer, mode, soft FROM Quorbel WHERE id = ?1"},
        {&s.insert,
         "INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) "
         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"},
        {&s.update,
         "UPDATE Quorbel SET language = ?2, question = ?3, gender = ?4, age = ?5, round = ?6, minplayer = "
         "?7, "
         "mode = ?8, soft = ?9 WHERE id = ?1"},
        {&s.idsOfLanguage, "SELECT id FROM Quorbel WHERE language = ?1"},
        {&s.remove, "DELETE FROM Quorbel WHERE id = ?1"},
    };
    for (const auto& [slot, sql] : all) {
        auto prepared = db.Prepare(sql);
        if (!prepared) return engine::Error{prepared.ErrorText()};
        *slot = std::move(prepared.Value());
    }
    return s;
}

void BindCard(Statement& s, const std::string& language, const Card& card) {
    s.Bind(1, card.id);
    s.Bind(2, std::string_view(language));
    s.Bind(3, std::string_view(card.statement));
    s.Bind(4, std::string_view(card.gender));
    s.Bind(5, std::string_view(card.age));
    s.Bind(6, static_cast<std::int64_t>(card.round));
    s.Bind(7, static_cast<std::int64_t>(card.minplayer));
    s.Bind(8, static_cast<std::int64_t>(card.pack));
    s.Bind(9, static_cast<std::int64_t>(card.soft ? 1 : 0));
}

engine::Result<void> StepDone(Connection& db, Statement& s) {
    const int rc = s.Step();
    s.Reset();
    if (rc != SQLITE_DONE) return engine::Error{"cannot write a card: " + db.ErrorText()};
    return {};
}

// Writes one file's cards; problems found only against the database (an id
// held by another language) are appended.
engine::Result<FileSummary> WriteFile(Connection& db, Statements& s, const File& file,
                                      std::vector<Problem>& problems) {
    FileSummary summary;
    summary.file = file.path.string();
    summary.language = file.language;
    summary.cards = static_cast<int>(file.cards.size());
    std::set<std::int64_t> inFile;
    for (const Card& card : file.cards) {
        inFile.insert(card.id);
        s.find->Bind(1, card.id);
        const int rc = s.find->Step();
        if (rc == SQLITE_ROW) {
            Statement& f = *s.find;
            const std::string language(f.Text(0));
            if (language != file.language) {
                problems.push_back(Problem{summary.file, card.line,
                                           "id " + std::to_string(card.id) + " belongs to a card of " +
                                               language + " in the database"});
                f.Reset();
                continue;
            }
            const bool same = f.Text(1) == card.statement && f.Text(2) == card.gender &&
                              f.Text(3) == card.age && f.Int(4) == card.round && f.Int(5) == card.minplayer &&
                              f.Int(6) == card.pack && f.Int(7) == (card.soft ? 1 : 0);
            f.Reset();
            if (same) {
                ++summary.unchanged;
                continue;
            }
            BindCard(*s.update, file.language, card);
            if (auto r = StepDone(db, *s.update); !r) return engine::Error{r.ErrorText()};
            ++summary.changed;
        } else if (rc == SQLITE_DONE) {
            s.find->Reset();
            BindCard(*s.insert, file.language, card);
            if (auto r = StepDone(db, *s.insert); !r) return engine::Error{r.ErrorText()};
            ++summary.added;
        } else {
            s.find->Reset();
            return engine::Error{"cannot read the cards: " + db.ErrorText()};
        }
    }

    std::vector<std::int64_t> gone;
    s.idsOfLanguage->Bind(1, std::string_view(file.language));
    int rc = 0;
    while ((rc = s.idsOfLanguage->Step()) == SQLITE_ROW)
        if (!inFile.count(s.idsOfLanguage->Int(0))) gone.push_back(s.idsOfLanguage->Int(0));
    s.idsOfLanguage->Reset();
    if (rc != SQLITE_DONE) return engine::Error{"cannot read the cards: " + db.ErrorText()};
    for (std::int64_t id : gone) {
        s.remove->Bind(1, id);
        if (auto r = StepDone(db, *s.remove); !r) return engine::Error{r.ErrorText()};
        ++summary.removed;
    }
    return summary;
}

}  // namespace

engine::Result<ImportOutcome> ImportCatalog(const std::filesystem::path& dbPath,
                                            const std::vector<std::filesystem::path>& paths) {
    ImportOutcome outcome;
    std::vector<File> files;
    for (const auto& path : paths) files.push_back(ReadCatalogFile(path, outcome.problems));
    CheckUniqueIds(files, outcome.problems);
    if (!outcome.problems.empty()) return outcome;

    auto opened = storage::OpenDatabase(dbPath);
    if (!opened) return engine::Error{opened.ErrorText()};
    Connection& db = *opened.Value();
    auto statements = PrepareAll(db);
    if (!statements) return engine::Error{statements.ErrorText()};

    // One transaction for the whole import: the server sees the old catalogue
    // or the new one, never a mix.
    if (auto r = db.Exec("BEGIN IMMEDIATE"); !r) return engine::Error{r.ErrorText()};
    for (const File& file : files) {
        auto summary = WriteFile(db, statements.Value(), file, outcome.problems);
        if (!summary) {
            (void)db.Exec("ROLLBACK");
            return engine::Error{summary.ErrorText()};
        }
        outcome.files.push_back(std::move(summary.Value()));
    }
    if (!outcome.problems.empty()) {
        outcome.files.clear();
        if (auto r = db.Exec("ROLLBACK"); !r) return engine::Error{r.ErrorText()};
        return outcome;
    }
    bool changed = false;
    for (const FileSummary& file : outcome.files)
        changed = changed || file.added || file.changed || file.removed;
    if (changed) {
        // Tells a running server that its cached catalogue answers are old.
        if (auto r = storage::RaiseCatalogGeneration(db); !r) {
            (void)db.Exec("ROLLBACK");
            return engine::Error{r.ErrorText()};
        }
    }
    if (auto r = db.Exec("COMMIT"); !r) return engine::Error{r.ErrorText()};
    return outcome;
}

}  // namespace server::catalog
