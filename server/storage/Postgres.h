// Owning handles for libpq connections and results, and the settings every
// PostgreSQL connection of the content server runs with.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <libpq-fe.h>

#include "base/Result.h"

namespace server::storage {

struct PgResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using PgResult = std::unique_ptr<PGresult, PgResultFree>;

// A parameter of one of our own statements: an integer or a text, sent as text.
struct PgParam {
    std::string text;
    static PgParam Of(std::int64_t value) { return {std::to_string(value)}; }
    static PgParam Of(std::string_view value) { return {std::string(value)}; }
};

class PgConnection {
public:
    struct Settings {
        int connectTimeoutSeconds = 5;  // libpq's connect_timeout (it takes 2 at least)
        int statementTimeoutMs = 0;     // the server's statement_timeout; 0 leaves it as configured
        // Empty: "contentserver", which the URL may override; else this name, whatever the URL says.
        std::string applicationName;
        // TCP keepalives and a user timeout, so that a connection that only
        // waits (for notifications) learns within seconds that its peer is
        // gone; a Unix socket ignores them.
        bool keepalives = false;
    };

    // Connects (a URL or key=value string) as UTF-8, the session set up for
    // the content server.
    static base::Result<std::unique_ptr<PgConnection>> Open(const std::string& url, Settings settings);

    ~PgConnection() { PQfinish(connection); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    PGconn* Get() const { return connection; }
    bool Broken() const { return PQstatus(connection) != CONNECTION_OK; }
    // The last error, one line.
    std::string ErrorText() const;

    // One statement of our own, waiting for its result; an error unless it
    // ran (PGRES_COMMAND_OK or PGRES_TUPLES_OK).
    base::Result<PgResult> Exec(std::string_view sql, const std::vector<PgParam>& params = {});

private:
    explicit PgConnection(PGconn* connection) : connection(connection) {}
    PGconn* connection;
};

// The result's error, one line, without libpq's "ERROR:  " prefix.
std::string PgErrorText(const PGresult* result);

}  // namespace server::storage
