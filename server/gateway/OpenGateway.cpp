// Opening the gateway of the store a --db location names; see OpenGateway.h.
#include "server/gateway/OpenGateway.h"

#include "server/gateway/PostgresGateway.h"
#include "server/gateway/SqliteGateway.h"

namespace server {

engine::Result<std::unique_ptr<Gateway>> OpenGateway(const storage::DbLocation& location,
                                                     GatewayOptions options) {
    if (location.kind == storage::DbLocation::Kind::Postgres)
        return OpenPostgresGateway(location.url, std::move(options));
    return OpenSqliteGateway(location.file, std::move(options));
}

engine::Result<std::unique_ptr<Gateway>> OpenGateway(const std::filesystem::path& dbPath,
                                                     GatewayOptions options) {
    return OpenSqliteGateway(dbPath, std::move(options));
}

}  // namespace server
