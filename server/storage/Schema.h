// The content server's tables: the cards (Quorbel, with the language each card
// is written in), the users' own cards (QuorbelFromUser) and the soft switch
// (Soft_manager), with the indexes the app's queries need.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/Result.h"
#include "server/storage/Postgres.h"
#include "server/storage/Sqlite.h"

namespace server::storage {

// The schema's version this program writes and serves. Each version's
// migration is a list of statements applied in one transaction; a database
// newer than this is refused rather than served.
inline constexpr int kSchemaVersion = 5;

// The version a database holds: 0 when it has no schema. SQLite keeps it in
// PRAGMA user_version; a file made before versions were kept has the tables
// and user_version 0, and is version 1. PostgreSQL keeps it in schema_version.
base::Result<int> SchemaVersion(Connection& connection);
base::Result<int> SchemaVersion(PgConnection& connection);

// Brings the schema to kSchemaVersion (creating it when missing) and answers
// the version found before; leaves existing data alone. Fails, changing
// nothing, on a version newer than kSchemaVersion.
base::Result<int> MigrateSchema(Connection& connection);
base::Result<int> MigrateSchema(PgConnection& connection);

// Fails unless the database holds exactly kSchemaVersion.
base::Result<void> CheckSchemaVersion(int found);

// Creates whatever of the schema is missing; leaves existing data alone.
base::Result<void> CreateSchema(Connection& connection);

// The catalogue's generation, read by the server; raised by imports that
// change a card (in the import's own transaction).
// Written for both stores: the table's name quoted keeps its case on PostgreSQL.
inline constexpr const char* kCatalogGenerationSql = "SELECT generation FROM \"Catalog_state\" WHERE id = 1";
// The custom cards in all, for the cap on them; the same on both stores.
inline constexpr const char* kCustomCardCountSql = "SELECT count(*) FROM \"QuorbelFromUser\"";
inline constexpr const char* kRaiseCatalogGenerationSql =
    "UPDATE \"Catalog_state\" SET generation = generation + 1 WHERE id = 1";
base::Result<void> RaiseCatalogGeneration(Connection& connection);
// PostgreSQL: the channel on which the raise is told to every listening
// server, the new generation as the payload; sent in the raise's own
// transaction, so it goes out when (and only if) the change is committed.
inline constexpr const char* kCatalogChannel = "catalog_generation";
inline constexpr const char* kNotifyCatalogGenerationSql =
    "SELECT pg_notify('catalog_generation', generation::text) FROM \"Catalog_state\" WHERE id = 1";

// Opens the database, creating file and schema when they are missing.
base::Result<std::unique_ptr<Connection>> OpenDatabase(const std::filesystem::path& path,
                                                       Connection::Settings settings = {});

enum class Check { Quick, Full };
// "ok", or what SQLite's integrity check found.
base::Result<std::string> IntegrityCheck(Connection& connection, Check depth);

}  // namespace server::storage
