// The content server's tables: the cards (Quorbel, with the language each card
// is written in), the users' own cards (QuorbelFromUser) and the soft switch
// (Soft_manager), with the indexes the app's queries need.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "base/Result.h"
#include "server/storage/Sqlite.h"

namespace server::storage {

// Creates whatever of the schema is missing; leaves existing data alone.
engine::Result<void> CreateSchema(Connection& connection);

// The catalogue's generation, read by the server; raised by imports that
// change a card (in the import's own transaction).
inline constexpr const char* kCatalogGenerationSql = "SELECT generation FROM Catalog_state WHERE id = 1";
engine::Result<void> RaiseCatalogGeneration(Connection& connection);

// Opens the database, creating file and schema when they are missing.
engine::Result<std::unique_ptr<Connection>> OpenDatabase(const std::filesystem::path& path,
                                                         Connection::Settings settings = {});

enum class Check { Quick, Full };
// "ok", or what SQLite's integrity check found.
engine::Result<std::string> IntegrityCheck(Connection& connection, Check depth);

}  // namespace server::storage
