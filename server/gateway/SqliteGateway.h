// The statement gateway over SQLite. Each call parses the posted statement
// and checks it against the endpoint's policy on the caller's thread; the
// compiled form then // runs on threads of the gateway's own, never the caller's:
//   - reads on a pool of reader threads, each with its own read-only
//     connection and prepared statements;
//   - writes (likes, dislikes, inserts, switches, deletes) on one writer
//     thread that commits them in groups: it takes every write waiting, runs
//     them in one BEGIN IMMEDIATE ... COMMIT, and answers each once the group
//     is committed (durable: synchronous=FULL); a failed commit fails every
//     write of its group. One sync of the WAL is shared by the whole group.
#pragma once

#include <filesystem>
#include <memory>

#include "base/Result.h"
#include "server/gateway/Gateway.h"

namespace server {

struct GatewayOptions;

// Opens (and creates when missing) the database at dbPath, creates the schema
// when it is new (or migrates an older one) and runs SQLite's quick integrity
// check. A schema newer than this program's is refused.
base::Result<std::unique_ptr<Gateway>> OpenSqliteGateway(const std::filesystem::path& dbPath,
                                                         GatewayOptions options);

}  // namespace server
