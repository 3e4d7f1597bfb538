// The game's configuration: which keys its file may hold, how each is
// checked, and reading them from the engine's configuration. The engine itself
// reads only ca_file (see engine/platform/Config.h).
//
//   content_host = localhost:8443
//   store_url    = https://store.example/fendry
//   support_base = https://support.example   (https only; the ticket path is added)
//   ca_file      = cert.pem      (relative to the configuration file's folder)
//   developer    = 1
//   content_timeout  = 6     (seconds; optional, the content fetch's limit)
//   exchange_timeout = 15    (seconds; optional, every other exchange's limit)
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"
#include "engine/platform/Config.h"

class GameConfig {
public:
    // Where the program finds the file when --config is not given.
    static constexpr std::string_view kEnvironmentVariable = "FENDRY_CONFIG";
    static const std::vector<engine::ConfigKey>& Keys();

    explicit GameConfig(const engine::Config& config) : config(config) {}

    // "host:port" of the content server.
    engine::Result<std::string> ContentHost() const { return Required("content_host"); }
    engine::Result<std::string> StoreUrl() const { return Required("store_url"); }
    engine::Result<std::string> SupportBase() const { return Required("support_base"); }
    bool Developer() const { return config.Flag("developer"); }
    // The exchanges' time-outs where the file sets them (a slow network, or
    // a test that needs a time-out to fire without waiting for it).
    std::optional<double> ContentTimeout() const { return config.Seconds("content_timeout"); }
    std::optional<double> ExchangeTimeout() const { return config.Seconds("exchange_timeout"); }

private:
    // The engine's error, and how to give a file when none was given.
    engine::Result<std::string> Required(std::string_view key) const;

    const engine::Config& config;
};
