// The statement gateway over PostgreSQL. Statements are parsed and checked on
// the caller's thread as for SQLite, rendered in PostgreSQL's dialect, and run
// on a pool of threads of the gateway's own, each with one connection and the
// statements it has prepared, so the caller (a network thread) never waits
// for the database:
//   - every write is one statement committed on its own (the counters as
//     `good = good + 1`, the insert's id from RETURNING id); PostgreSQL
//     serialises them on the row, so several servers may share one database;
//   - a request waits at most GatewayOptions::waitTimeoutMs for its answer,
//     each statement at most statementTimeoutMs on the server; past either,
//     or while the database cannot be reached, it is answered 503 with
//     Retry-After, and connections are made again as soon as it is back;
//   - catalogue answers are cached as for SQLite, and the catalogue
//     generation they were made at is told, not asked: a connection of the
//     gateway's own LISTENs for the writers' NOTIFY, so a hit needs no round
//     trip; while that connection is down, each read checks the generation
//     first (one prepared statement), so no change is missed;
//   - with GatewayOptions::readUrl, the cache fills read a hot standby once
//     it has replayed the change the cache is at (by the primary's WAL
//     position, read with the generation), and the primary while the
//     standby is down, promoted or lags past readMaxLagMs (Degraded() says
//     so); writes and every other read stay on the primary;
//   - a pooled connection sends the plain reads waiting as one pipeline,
//     and the writer runs the likes of one card in a group as one raise.
#pragma once

#include <memory>
#include <string>

#include "base/Result.h"
#include "server/gateway/Gateway.h"

namespace server {

struct GatewayOptions;

// Connects, brings the schema to this program's version (refusing a newer
// one) and starts the pool. Fails when the database cannot be reached.
base::Result<std::unique_ptr<Gateway>> OpenPostgresGateway(const std::string& url, GatewayOptions options);

}  // namespace server
