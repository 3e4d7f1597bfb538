// What the cross-store tests share: content servers (real processes) on a
// database of the private PostgreSQL server or on an SQLite file, the
// catalogue and soft switch put there with the operator's own commands, and
// the app's exchanges as it posts them.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "common/PostgresServer.h"
#include "common/ServerProcess.h"
#include "tests/server/HttpTestSupport.h"

namespace storetest {

// The private server of this test program; fails the test and stops it when
// PostgreSQL cannot start.
PostgresServer& Postgres();

// The shipped catalogue files.
std::vector<std::filesystem::path> CatalogueFiles();

// `contentserver ARGS...`; Error with its output unless it exits 0.
base::Result<std::string> RunContentServer(const std::vector<std::string>& arguments);

// A fresh database of the private server holding the shipped catalogue and
// the app's soft switch (on): its URL.
base::Result<std::string> CataloguedPostgres(const std::string& name);
// The same on an SQLite file in `folder`: its path.
base::Result<std::filesystem::path> CataloguedSqlite(const std::filesystem::path& folder);

// A content server serving `db` (a path or a URL), writes not rate-limited,
// plus `extra` arguments.
base::Result<std::unique_ptr<ServerProcess>> Serve(const std::string& db, std::vector<std::string> extra = {},
                                                   unsigned threads = 4);

// One exchange of the app: the form "query" (and "rownbr") posted to an endpoint path.
httptest::HttpsResult Post(httptest::HttpsClient& client, const ServerProcess& server, std::string_view path,
                           const std::string& query, std::optional<std::string> rownbr = std::nullopt);

// The objects of a JSON array body, each exactly as its bytes were sent.
std::vector<std::string> RowsOf(std::string_view body);

}  // namespace storetest
