// libpq handles; see Postgres.h.
#include "server/storage/Postgres.h"

#include <string>

namespace server::storage {

namespace {

// Opens PostgreSQL sessions and runs statements through libpq, turning failures into one-line
// errors. Open returns a connection only after the connect and the optional time-out setting have
// both succeeded; Exec then sends one statement and blocks until its result is in. OneLine trims
// and flattens libpq's messages, which usually end with a newline.
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

std::string PgErrorText(const PGresult* result) {
    std::string text = OneLine(result ? PQresultErrorMessage(result) : "no result");
    for (std::string_view prefix : {"ERROR:  ", "FATAL:  "})
        if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

std::string PgConnection::ErrorText() const {
    return OneLine(PQerrorMessage(connection));
}

engine::Result<std::unique_ptr<PgConnection>> PgConnection::Open(const std::string& url, Settings settings) {
    const std::string timeout = std::to_string(std::max(2, settings.connectTimeoutSeconds));
    // Earlier entries are defaults the URL may override; later ones hold
    // whatever the URL says: the answers are written as UTF-8.
    const char* keys[] = {"connect_timeout", "application_name", "dbname", "client_encoding", nullptr};
    const char* values[] = {timeout.c_str(), "contentserver", url.c_str(), "UTF8", nullptr};
    // The last argument, 1, has libpq expand the dbname entry as a URL or key=value string; with 0
    // it would be taken as a plain database name.
    PGconn* raw = PQconnectdbParams(keys, values, 1);
    if (!raw) return engine::Error{"cannot connect to PostgreSQL: out of memory"};
    // Owned before the status is looked at, so a failed attempt is closed too and its message can
    // still be read.
    std::unique_ptr<PgConnection> connection(new PgConnection(raw));
    if (PQstatus(raw) != CONNECTION_OK)
        return engine::Error{"cannot connect to PostgreSQL: " + connection->ErrorText()};
    // Notices ("already exists, skipping" and the like) are not errors and
    // would otherwise go to standard error unasked.
    PQsetNoticeProcessor(
        raw, [](void*, const char*) {}, nullptr);
    if (settings.statementTimeoutMs > 0) {
        auto set = connection->Exec("SET statement_timeout = " + std::to_string(settings.statementTimeoutMs));
        if (!set) return engine::Error{set.ErrorText()};
    }
    return connection;
}

engine::Result<PgResult> PgConnection::Exec(std::string_view sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& p : params) values.push_back(p.text.c_str());
    const std::string text(sql);
    // With no types, lengths or formats given, the server infers each parameter's type, and values
    // and results travel as text.
    PgResult result(PQexecParams(connection, text.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    // A null result carries no message, so it counts as fatal and the text comes from the
    // connection.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return engine::Error{result ? PgErrorText(result.get()) : ErrorText()};
    return result;
}

}  // namespace server::storage
