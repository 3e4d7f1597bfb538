// libpq handles; see Postgres.h.
#include "server/storage/Postgres.h"

#include <string>
#include <utility>
#include <vector>

namespace server::storage {

namespace {

// Trailing newlines go before inner ones turn into spaces: "a\nb\n" becomes "a b".
std::string OneLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = ' ';
    return text;
}

}  // namespace

// Accepts a null result, which libpq returns when it could not make one.
std::string PgErrorText(const PGresult* result) {
    std::string text = OneLine(result ? PQresultErrorMessage(result) : "no result");
    for (std::string_view prefix : {"ERROR:  ", "FATAL:  "})
        if (text.starts_with(prefix)) text.erase(0, prefix.size());
    return text;
}

std::string PgConnection::ErrorText() const {
    return OneLine(PQerrorMessage(connection));
}

// Builds two parallel arrays of keys and values for libpq, where a later entry overrides an
// earlier one. They hold bare pointers, so timeout, url and settings must outlive the connect
// call.
base::Result<std::unique_ptr<PgConnection>> PgConnection::Open(const std::string& url, Settings settings) {
    const std::string timeout = std::to_string(std::max(2, settings.connectTimeoutSeconds));
    // Earlier entries are defaults the URL may override; later ones hold
    // whatever the URL says: the answers are written as UTF-8.
    std::vector<const char*> keys{"connect_timeout", "application_name"};
    std::vector<const char*> values{timeout.c_str(), "contentserver"};
    if (settings.keepalives) {
        // A silent peer is given up after about 5 + 3 * 2 = 11 seconds of idle connection; the
        // user timeout, in milliseconds, bounds unacknowledged data to 10 seconds.
        for (auto [key, value] : {std::pair{"keepalives", "1"}, std::pair{"keepalives_idle", "5"},
                                  std::pair{"keepalives_interval", "2"}, std::pair{"keepalives_count", "3"},
                                  std::pair{"tcp_user_timeout", "10000"}}) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    keys.insert(keys.end(), {"dbname", "client_encoding"});
    values.insert(values.end(), {url.c_str(), "UTF8"});
    if (!settings.applicationName.empty()) {
        keys.push_back("application_name");
        values.push_back(settings.applicationName.c_str());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The final 1 lets libpq expand dbname as a whole connection string; its settings take effect
    // at dbname's place in the order.
    PGconn* raw = PQconnectdbParams(keys.data(), values.data(), 1);
    if (!raw) return base::Error{"cannot connect to PostgreSQL: out of memory"};
    // Takes ownership before the status test, since a failed connection must also be given to
    // PQfinish and still holds the error text.
    std::unique_ptr<PgConnection> connection(new PgConnection(raw));
    if (PQstatus(raw) != CONNECTION_OK)
        return base::Error{"cannot connect to PostgreSQL: " + connection->ErrorText()};
    // Notices ("already exists, skipping" and the like) are not errors and
    // would otherwise go to standard error unasked.
    PQsetNoticeProcessor(
        raw, [](void*, const char*) {}, nullptr);
    if (settings.statementTimeoutMs > 0) {
        // SET takes no $1 parameters, so the number is written into the statement; it lasts for
        // the session.
        auto set = connection->Exec("SET statement_timeout = " + std::to_string(settings.statementTimeoutMs));
        if (!set) return base::Error{set.ErrorText()};
    }
    return connection;
}

// The extended protocol used here accepts a single statement per call. Parameter types are left
// for the server to infer, and results come back as text (format 0).
base::Result<PgResult> PgConnection::Exec(std::string_view sql, const std::vector<PgParam>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const PgParam& p : params) values.push_back(p.text.c_str());
    // A string_view need not end in a zero byte, which libpq requires.
    const std::string text(sql);
    PgResult result(PQexecParams(connection, text.c_str(), static_cast<int>(params.size()), nullptr,
                                 values.data(), nullptr, nullptr, 0));
    // With no result at all, the error is read from the connection instead.
    const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        return base::Error{result ? PgErrorText(result.get()) : ErrorText()};
    return result;
}

}  // namespace server::storage
