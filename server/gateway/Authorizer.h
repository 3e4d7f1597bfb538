// The second wall behind the policy: an SQLite authorizer for the gateway's
// connections that denies every action outside the tables and columns the
// endpoints may touch. It keeps its own list on purpose, so a mistake in the
// policy's compiler does not also open this wall.
#pragma once

#include <sqlite3.h>

namespace server {

enum class Transactions { Denied, Allowed };

// Installs the authorizer on a gateway connection (after its schema exists).
// Transactions::Allowed lets the connection run BEGIN, COMMIT and ROLLBACK:
// the writer's own group commit, never a client's statement.
void InstallGatewayAuthorizer(sqlite3* db, Transactions transactions = Transactions::Denied);

}  // namespace server
