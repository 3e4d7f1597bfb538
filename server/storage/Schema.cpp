// The schema of the content server's database; see Schema.h.
#include "server/storage/Schema.h"

namespace server::storage {

namespace {

// Card ids come from the catalogue and never change, so Quorbel's id is a plain
// key. Custom card ids are handed out by the server and never given twice,
// even after a delete (AUTOINCREMENT), since devices name entries after them.
constexpr const char* kSchema[] = {
    R"(CREATE TABLE IF NOT EXISTS Quorbel (
        id INTEGER PRIMARY KEY,
        language TEXT NOT NULL,
        question TEXT NOT NULL,
        gender TEXT NOT NULL CHECK (gender IN ('B', 'M', 'W')),
        age TEXT NOT NULL CHECK (age IN ('T', 'A', 'B')),
        round INTEGER NOT NULL,
        minplayer INTEGER NOT NULL DEFAULT 2,
        mode INTEGER NOT NULL,
        soft INTEGER NOT NULL DEFAULT 0 CHECK (soft IN (0, 1)),
        good INTEGER NOT NULL DEFAULT 0,
        bad INTEGER NOT NULL DEFAULT 0))",
    // The content query selects by language and round and a set of packs.
    "CREATE INDEX IF NOT EXISTS Quorbel_content ON Quorbel (language, round, mode)",
    R"(CREATE TABLE IF NOT EXISTS QuorbelFromUser (
        id INTEGER PRIMARY KEY AUTOINCREMENT,
        user TEXT NOT NULL,
        language TEXT NOT NULL,
        content TEXT NOT NULL,
        ison INTEGER NOT NULL DEFAULT 1))",
    // The custom fetch and the editor list select by writer id (and language).
    "CREATE INDEX IF NOT EXISTS QuorbelFromUser_user ON QuorbelFromUser (user, language)",
    R"(CREATE TABLE IF NOT EXISTS Soft_manager (
        id INTEGER PRIMARY KEY,
        app TEXT NOT NULL,
        version TEXT NOT NULL,
        platform INTEGER NOT NULL,
        soft INTEGER NOT NULL DEFAULT 0 CHECK (soft IN (0, 1)),
        UNIQUE (app, version, platform)))",
    // The catalogue's generation: raised by every import that changes a card,
    // so that a running server knows its cached catalogue answers are old.
    // Likes do not touch it.
    R"(CREATE TABLE IF NOT EXISTS Catalog_state (
        id INTEGER PRIMARY KEY CHECK (id = 1),
        generation INTEGER NOT NULL))",
    "INSERT OR IGNORE INTO Catalog_state (id, generation) VALUES (1, 0)",
};

}  // namespace

engine::Result<void> CreateSchema(Connection& connection) {
    if (auto r = connection.Exec("BEGIN IMMEDIATE"); !r) return r;
    for (const char* statement : kSchema) {
        if (auto r = connection.Exec(statement); !r) {
            (void)connection.Exec("ROLLBACK");
            return r;
        }
    }
    return connection.Exec("COMMIT");
}

engine::Result<void> RaiseCatalogGeneration(Connection& connection) {
    return connection.Exec("UPDATE Catalog_state SET generation = generation + 1 WHERE id = 1");
}

engine::Result<std::unique_ptr<Connection>> OpenDatabase(const std::filesystem::path& path,
                                                         Connection::Settings settings) {
    auto connection = Connection::Open(path, settings);
    if (!connection) return connection;
    if (!settings.readOnly)
        if (auto r = CreateSchema(*connection.Value()); !r) return engine::Error{r.ErrorText()};
    return connection;
}

engine::Result<std::string> IntegrityCheck(Connection& connection, Check depth) {
    auto statement =
        connection.Prepare(depth == Check::Quick ? "PRAGMA quick_check" : "PRAGMA integrity_check");
    if (!statement) return engine::Error{statement.ErrorText()};
    std::string findings;
    int rc = 0;
    while ((rc = statement.Value()->Step()) == SQLITE_ROW) {
        if (!findings.empty()) findings += '\n';
        findings += statement.Value()->Text(0);
    }
    if (rc != SQLITE_DONE) return engine::Error{"integrity check: " + connection.ErrorText()};
    return findings;
}

}  // namespace server::storage
