// Opening the gateway of the store a --db location names; see OpenGateway.h.
#include "server/gateway/OpenGateway.h"

#include "server/gateway/NewCardQuota.h"
#include "server/gateway/PostgresGateway.h"
#include "server/gateway/SqliteGateway.h"

namespace server {

// Opens the SQLite or PostgreSQL gateway by the location's kind and wraps it in the per-address
// quotas when either limit is above 0; the path overload goes the same way through a location of
// its own.
engine::Result<std::unique_ptr<Gateway>> OpenGateway(const storage::DbLocation& location,
                                                     GatewayOptions options) {
    // Both limits are read out first, because options is given away with std::move below.
    const std::int64_t perAddress = options.newCardsPerAddress;
    const std::int64_t reportsPerAddress = options.reportsPerAddress;
    auto opened = location.kind == storage::DbLocation::Kind::Postgres
                      ? OpenPostgresGateway(location.url, std::move(options))
                      : OpenSqliteGateway(location.file, std::move(options));
    // A failed opening goes back as it is, so Value() is reached only on success.
    if (!opened || (perAddress <= 0 && reportsPerAddress <= 0)) return opened;
    return WithNewCardQuota(std::move(opened.Value()), perAddress, reportsPerAddress);
}

engine::Result<std::unique_ptr<Gateway>> OpenGateway(const std::filesystem::path& dbPath,
                                                     GatewayOptions options) {
    storage::DbLocation location;
    location.file = dbPath;
    return OpenGateway(location, std::move(options));
}

}  // namespace server
