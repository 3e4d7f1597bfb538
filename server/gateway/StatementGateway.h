// The statement gateway over SQLite: the implementation of Gateway that the
// content server serves. Each call parses the posted statement, checks it
// against the endpoint's policy, and runs the compiled form on a pooled
// connection (one per concurrent caller) with its own prepared-statement cache.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "base/Result.h"
#include "server/gateway/Gateway.h"

namespace server {

struct GatewayOptions {
    // Most rows one SELECT answers; a statement's own LIMIT can only lower it.
    std::size_t maxRows = 1000;
    // How long a writer waits for the database lock before the call fails with 503.
    int busyTimeoutMs = 10000;
    // Where refused statements and database errors are reported, one line each.
    // The writer id never reaches it in clear. Empty: standard error.
    std::function<void(std::string_view line)> log;
};

// Opens (and creates when missing) the database at dbPath, creates the schema
// when it is new and runs SQLite's quick integrity check.
engine::Result<std::unique_ptr<Gateway>> OpenGateway(const std::filesystem::path& dbPath,
                                                     GatewayOptions options = {});

}  // namespace server
