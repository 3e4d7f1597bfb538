// The configuration file read at start: where the content server is, the
// store page, the support site, an optional CA file for HTTPS, and the
// developer setting. Nothing has a built-in default; a value that is needed
// but not configured is an error value naming the key and the file.
//
// Format: one "key = value" per line; blank lines and lines starting with #
// are ignored; a # inside a value is part of it (addresses carry fragments).
//   content_host = localhost:8443
//   store_url    = https://store.example/fendry
//   support_base = https://support.example/
//   ca_file      = cert.pem      (relative to the configuration file's folder)
//   developer    = 1
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace engine {

class Config {
public:
    static constexpr std::string_view kEnvironmentVariable = "FENDRY_CONFIG";

    // No file: nothing is configured.
    Config() = default;
    // Reads and checks a file; unknown keys, repeated keys, lines without "="
    // and malformed values are errors naming the file and line.
    static Result<Config> Load(const std::filesystem::path& file);
    static Result<Config> Parse(std::string_view text, const std::filesystem::path& file);
    // The file to read: the --config value when given, else $FENDRY_CONFIG,
    // else none.
    static std::optional<std::filesystem::path> ChooseFile(std::optional<std::filesystem::path> flag);

    // "host:port" of the content server.
    Result<std::string> ContentHost() const { return Required("content_host"); }
    Result<std::string> StoreUrl() const { return Required("store_url"); }
    Result<std::string> SupportBase() const { return Required("support_base"); }
    // Extra CA certificate for HTTPS peers (the local server's own).
    std::optional<std::filesystem::path> CaFile() const { return caFile; }
    bool Developer() const { return developer; }

    // The file it came from; empty without one.
    const std::filesystem::path& File() const { return file; }

private:
    Result<std::string> Required(const std::string& key) const;

    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> values;
    std::optional<std::filesystem::path> caFile;
    bool developer = false;
};

}  // namespace engine
