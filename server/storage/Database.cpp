// The commands' view of either store; see Database.h.
#include "server/storage/Database.h"

#include <charconv>

#include "server/storage/Postgres.h"
#include "server/storage/Schema.h"
#include "server/storage/Sqlite.h"

namespace server::storage {

// Runs SQL with numbered parameters against an SQLite file or a PostgreSQL server behind one
// interface. OpenDatabase chooses the store, opens the connection, migrates or checks the schema,
// and only then wraps the connection in the class for that store. Both classes copy results into
// Rows, where a value is null, a 64-bit integer or text, so the rows outlive the statement they
// came from. Int and Text read a Rows without converting: a value of another type gives 0 or an
// empty text.
std::int64_t Rows::Int(std::size_t row, std::size_t column) const {
    const Value& value = rows.at(row).at(column);
    if (const auto* integer = std::get_if<std::int64_t>(&value)) return *integer;
    return 0;
}

// The view points into this Rows and lasts no longer than it does. An integer gives an empty view,
// not its digits.
std::string_view Rows::Text(std::size_t row, std::size_t column) const {
    const Value& value = rows.at(row).at(column);
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    return {};
}

namespace {

class SqliteDatabase final : public Database {
public:
    explicit SqliteDatabase(std::unique_ptr<Connection> connection) : connection(std::move(connection)) {}
    DbLocation::Kind Kind() const override { return DbLocation::Kind::Sqlite; }

    base::Result<Rows> Query(std::string_view sql, const std::vector<Value>& params) override {
        auto statement = Bound(sql, params);
        if (!statement) return base::Error{statement.ErrorText()};
        Statement& s = *statement.Value();
        Rows rows;
        const int columns = sqlite3_column_count(s.Get());
        int rc = 0;
        while ((rc = s.Step()) == SQLITE_ROW) {
            std::vector<Value>& row = rows.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                // The type is asked before the value is read, since a conversion in SQLite can
                // change the answer. Whatever is neither null nor an integer, floats included,
                // goes out as text.
                switch (sqlite3_column_type(s.Get(), c)) {
                    case SQLITE_NULL:
                        row.emplace_back(std::monostate{});
                        break;
                    case SQLITE_INTEGER:
                        row.emplace_back(s.Int(c));
                        break;
                    default:
                        row.emplace_back(std::string(s.Text(c)));
                }
            }
        }
        // The loop ends on completion and on failure alike; this tells them apart, and a failure
        // midway discards the rows already read.
        if (rc != SQLITE_DONE) return base::Error{connection->ErrorText()};
        return rows;
    }

    base::Result<std::int64_t> Change(std::string_view sql, const std::vector<Value>& params) override {
        auto statement = Bound(sql, params);
        if (!statement) return base::Error{statement.ErrorText()};
        const int rc = statement.Value()->Step();
        if (rc != SQLITE_DONE && rc != SQLITE_ROW) return base::Error{connection->ErrorText()};
        // SQLite keeps this count from the last INSERT, UPDATE or DELETE completed on the
        // connection. Other statements do not reset it, so the number has a meaning only after one
        // of those three.
        return static_cast<std::int64_t>(sqlite3_changes64(connection->Get()));
    }

    // Takes the write lock at once, so a competing writer shows up here and not at the first
    // change inside the transaction.
    base::Result<void> Begin() override { return connection->Exec("BEGIN IMMEDIATE"); }
    base::Result<void> Commit() override { return connection->Exec("COMMIT"); }
    void Rollback() override { (void)connection->Exec("ROLLBACK"); }

    base::Result<std::string> IntegrityCheck(bool full) override {
        return storage::IntegrityCheck(*connection, full ? Check::Full : Check::Quick);
    }

private:
    // Parameters by name ($1 is "$1" to SQLite), so that a statement may use
    // them in any order and more than once.
    base::Result<std::unique_ptr<Statement>> Bound(std::string_view sql, const std::vector<Value>& params) {
        auto statement = connection->Prepare(sql);
        if (!statement) return statement;
        Statement& s = *statement.Value();
        for (std::size_t i = 0; i < params.size(); ++i) {
            const std::string name = "$" + std::to_string(i + 1);
            const int index = sqlite3_bind_parameter_index(s.Get(), name.c_str());
            // Zero means that the statement does not use this parameter; it is passed over, not
            // treated as an error.
            if (index == 0) continue;
            // A null needs no branch, because SQLite reads an unbound parameter as NULL.
            if (const auto* integer = std::get_if<std::int64_t>(&params[i]))
                s.Bind(index, *integer);
            else if (const auto* text = std::get_if<std::string>(&params[i]))
                s.Bind(index, std::string_view(*text));
        }
        return statement;
    }

    std::unique_ptr<Connection> connection;
};

// Being listed is not enough to become an integer: Query also wants the digits to run to the end
// of the text, so a numeric of 12.5 stays text while 12 is converted.
bool IsNumericType(Oid type) {
    // int8, int2, int4, numeric (what sum() of integers gives)
    return type == 20 || type == 21 || type == 23 || type == 1700;
}

class PgDatabase final : public Database {
public:
    explicit PgDatabase(std::unique_ptr<PgConnection> connection) : connection(std::move(connection)) {}
    DbLocation::Kind Kind() const override { return DbLocation::Kind::Postgres; }

    base::Result<Rows> Query(std::string_view sql, const std::vector<Value>& params) override {
        auto result = Run(sql, params);
        if (!result) return base::Error{result.ErrorText()};
        PGresult* r = result.Value().get();
        Rows rows;
        const int count = PQntuples(r);
        const int columns = PQnfields(r);
        for (int i = 0; i < count; ++i) {
            std::vector<Value>& row = rows.rows.emplace_back();
            for (int c = 0; c < columns; ++c) {
                // Asked first because libpq returns an empty string for NULL, which would
                // otherwise be taken for empty text.
                if (PQgetisnull(r, i, c)) {
                    row.emplace_back(std::monostate{});
                    continue;
                }
                const std::string_view text(PQgetvalue(r, i, c),
                                            static_cast<std::size_t>(PQgetlength(r, i, c)));
                std::int64_t integer = 0;
                if (IsNumericType(PQftype(r, c)) &&
                    std::from_chars(text.data(), text.data() + text.size(), integer).ptr ==
                        text.data() + text.size())
                    row.emplace_back(integer);
                else
                    row.emplace_back(std::string(text));
            }
        }
        return rows;
    }

    base::Result<std::int64_t> Change(std::string_view sql, const std::vector<Value>& params) override {
        auto result = Run(sql, params);
        if (!result) return base::Error{result.ErrorText()};
        // libpq gives the count as text owned by the result, and an empty string for a statement
        // that has no count, which atoll turns into 0.
        const char* changed = PQcmdTuples(result.Value().get());
        return static_cast<std::int64_t>(std::atoll(changed));
    }

    base::Result<void> Begin() override { return Plain("BEGIN"); }
    base::Result<void> Commit() override { return Plain("COMMIT"); }
    void Rollback() override { (void)Plain("ROLLBACK"); }

    // Only shows that the server answers a query; the depth asked for makes no difference with
    // this store.
    base::Result<std::string> IntegrityCheck(bool) override {
        auto result = connection->Exec("SELECT 1");
        if (!result) return base::Error{result.ErrorText()};
        return std::string("ok");
    }

private:
    base::Result<PgResult> Run(std::string_view sql, const std::vector<Value>& params) {
        std::vector<PgParam> texts;
        // Values go by position, the first being $1, so a null must still take its place in the
        // list: leaving it out would shift the ones after it.
        for (const Value& value : params) {
            if (const auto* integer = std::get_if<std::int64_t>(&value))
                texts.push_back(PgParam::Of(*integer));
            else if (const auto* text = std::get_if<std::string>(&value))
                texts.push_back(PgParam::Of(*text));
            else
                texts.push_back(PgParam{});
        }
        return connection->Exec(sql, texts);
    }
    base::Result<void> Plain(const char* sql) {
        auto result = connection->Exec(sql);
        if (!result) return base::Error{result.ErrorText()};
        return {};
    }

    std::unique_ptr<PgConnection> connection;
};

// A store's database on a connection just opened, its schema migrated or
// checked as `action` asks.
template <typename Store, typename ConnectionResult>
base::Result<std::unique_ptr<Database>> Opened(ConnectionResult connection, SchemaAction action) {
    if (!connection) return base::Error{connection.ErrorText()};
    if (action == SchemaAction::Migrate) {
        if (auto r = MigrateSchema(*connection.Value()); !r) return base::Error{r.ErrorText()};
    } else {
        auto version = SchemaVersion(*connection.Value());
        if (!version) return base::Error{version.ErrorText()};
        if (auto r = CheckSchemaVersion(version.Value()); !r) return base::Error{r.ErrorText()};
    }
    // The connection changes hands only here, after the schema step has passed, so a caller gets
    // no Database whose schema was neither migrated nor checked.
    return std::unique_ptr<Database>(std::make_unique<Store>(std::move(connection.Value())));
}

}  // namespace

base::Result<std::unique_ptr<Database>> OpenDatabase(const DbLocation& location, SchemaAction action) {
    if (location.kind == DbLocation::Kind::Sqlite) {
        std::error_code error;
        // Only a check demands that the file exists; a migration goes on without it. With the
        // error-code form of exists, a path that cannot be examined counts as missing and nothing
        // is thrown.
        if (action == SchemaAction::Check && !std::filesystem::exists(location.file, error))
            return base::Error{"no database at " + location.file.string()};
        return Opened<SqliteDatabase>(Connection::Open(location.file, {}), action);
    }
    return Opened<PgDatabase>(PgConnection::Open(location.url, {}), action);
}

base::Result<std::int64_t> RaiseCatalogGeneration(Database& database) {
    auto raised = database.Change(kRaiseCatalogGenerationSql);
    if (!raised || database.Kind() != DbLocation::Kind::Postgres) return raised;
    // By now the raise has run. If this second statement fails, the caller gets an error although
    // the first took effect, and only rolling back a transaction around both undoes it.
    if (auto told = database.Query(kNotifyCatalogGenerationSql); !told) return base::Error{told.ErrorText()};
    return raised;
}

}  // namespace server::storage
