// Opening the statement gateway of either store, and the options both take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/Result.h"
#include "server/gateway/Gateway.h"
#include "server/storage/Location.h"

namespace server {

struct GatewayOptions {
    // Most rows one SELECT answers; a statement's own LIMIT can only lower it.
    std::size_t maxRows = 1000;
    // Largest answer body a SELECT builds; one that would pass it is refused
    // with 507 and a log line, and never built further.
    std::size_t maxAnswerBytes = 1 << 20;
    // Custom cards one writer keeps at most (an insert beyond: 403).
    std::int64_t maxCustomCards = 500;
    // New custom cards one client address may store a day (counted for
    // requests given with SubmitFrom; beyond: 429); 0: no limit.
    std::int64_t newCardsPerAddress = 300;
    // Reports of cards one writer id may send a UTC day (beyond: 409), and
    // one client address (counted for SubmitFrom; beyond: 429; 0: no limit).
    std::int64_t reportsPerWriter = 20;
    std::int64_t reportsPerAddress = 100;
    // Custom cards kept in all, whoever wrote them (an insert beyond: 507,
    // said in the log once); 0: no cap.
    std::int64_t maxCustomRows = 1'000'000;
    // How long the writer waits for the database lock (held by another
    // process) before the writes waiting fail with 503 and Retry-After.
    int busyTimeoutMs = 2000;
    // SQLite: pages (of 4 KiB) the writer may grow the file to; 0: as many as
    // the disk takes. Writes past it fail as on a full disk.
    std::int64_t sqliteMaxPages = 0;
    // Reader threads; 0: a quarter of the hardware threads, at least 2.
    unsigned readers = 0;
    // Memory for the catalogue cache (answers of content queries that read
    // no counter); 0 turns it off.
    std::size_t cacheBytes = 64 << 20;
    // PostgreSQL: connections in the pool (0: twice the hardware threads, 8
    // to 64); the server's statement_timeout for each statement; and the
    // longest a request waits for its answer, queued and running, before it
    // is answered 503 with Retry-After.
    unsigned poolConnections = 0;
    int statementTimeoutMs = 5000;
    int waitTimeoutMs = 2000;
    // PostgreSQL: while changes of the catalogue are being listened for, its
    // generation is read anyway this often (a connection that died without a
    // word is found so); after that connection is lost, it is made again
    // this long after each failed attempt.
    int catalogCheckMs = 2000;
    int listenRetryMs = 500;
    // PostgreSQL: a hot standby of the primary (a libpq URL) that the
    // catalogue cache fills read from; empty: none. Writes, custom cards,
    // counters and soft switches always go to the primary. While the standby
    // cannot be reached, is no standby, or has not replayed what the primary
    // had written readMaxLagMs ago, the fills go to the primary as well;
    // its replay is checked every readCheckMs.
    std::string readUrl;
    int readMaxLagMs = 1000;
    int readCheckMs = 100;
    // Storage failures that may pass (a full disk, a lock held elsewhere, the
    // file or the database server gone) are said once when they start and
    // once when they end: after a success this long past the last failure.
    int recoveryQuietMs = 1000;
    // Where refused statements and database errors are reported, one line each.
    // The writer id never reaches it in clear. Empty: standard error.
    std::function<void(std::string_view line)> log;
};

// The gateway of either store: an SQLite file (SqliteGateway.h) or a
// PostgreSQL database (PostgresGateway.h).
base::Result<std::unique_ptr<Gateway>> OpenGateway(const storage::DbLocation& location,
                                                   GatewayOptions options = {});
// An SQLite file, as a plain --db path is.
base::Result<std::unique_ptr<Gateway>> OpenGateway(const std::filesystem::path& dbPath,
                                                   GatewayOptions options = {});

}  // namespace server
