// The database as the operator's commands (import, soft, stats, migrate) see
// it, on either store: statements of our own with $1, $2, ... parameters,
// rows of typed values, transactions, the schema's version and a health check.
// The serving path does not go through it: each store has a gateway of its own
// (SqliteGateway.h, PostgresGateway.h) with its own threads and prepared
// statements.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/Result.h"
#include "server/storage/Location.h"

namespace server::storage {

using Value = std::variant<std::monostate, std::int64_t, std::string>;

struct Rows {
    std::vector<std::vector<Value>> rows;
    std::size_t Count() const { return rows.size(); }
    std::int64_t Int(std::size_t row, std::size_t column) const;
    std::string_view Text(std::size_t row, std::size_t column) const;
};

class Database {
public:
    virtual ~Database() = default;
    virtual DbLocation::Kind Kind() const = 0;

    // One statement; placeholders $1, $2, ... A result's integers (of any
    // integer or numeric type) come as int64, text as text.
    virtual base::Result<Rows> Query(std::string_view sql, const std::vector<Value>& params = {}) = 0;
    // One statement that changes rows: how many it changed.
    virtual base::Result<std::int64_t> Change(std::string_view sql,
                                              const std::vector<Value>& params = {}) = 0;

    // A write transaction: SQLite takes the write lock at once.
    virtual base::Result<void> Begin() = 0;
    virtual base::Result<void> Commit() = 0;
    virtual void Rollback() = 0;

    // "ok", or what the store's own check found. PostgreSQL checks its pages
    // itself: there it is a trivial query.
    virtual base::Result<std::string> IntegrityCheck(bool full) = 0;
};

enum class SchemaAction {
    Migrate,  // create the schema or bring it to this program's version
    Check,    // leave it alone; fail when it is not this program's version
};

// Raises the catalogue's generation in the open transaction (how many rows
// it changed: 1); on PostgreSQL also tells every listening server of it.
base::Result<std::int64_t> RaiseCatalogGeneration(Database& database);

// Opens the database. With SchemaAction::Migrate a missing SQLite file is
// created; either way a schema newer than this program's is refused.
base::Result<std::unique_ptr<Database>> OpenDatabase(const DbLocation& location, SchemaAction action);

}  // namespace server::storage
