// Where the content server's data lives, as the operator names it with --db:
// `sqlite:FILE`, `postgresql://...` (or `postgres://...`, or a libpq
// key=value string starting with `postgresql:`), or a plain path, which stays
// an SQLite file so that today's command lines keep working.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace server::storage {

struct DbLocation {
    enum class Kind { Sqlite, Postgres };
    Kind kind = Kind::Sqlite;
    std::filesystem::path file;  // Sqlite
    std::string url;             // Postgres: what libpq is given
    // For logs and messages: the password, wherever it is written, replaced by "***".
    std::string Redacted() const;
};

base::Result<DbLocation> ParseDbLocation(std::string_view text);

// A PostgreSQL connection string with its password hidden: in the URL's user
// part, in a `password=` query parameter, or as a `password=` keyword.
std::string RedactPassword(std::string_view url);

}  // namespace server::storage
