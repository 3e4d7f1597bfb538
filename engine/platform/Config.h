// The configuration file read at start: one "key = value" per line; blank
// lines and lines starting with # are ignored; a # inside a value is part of
// it (addresses carry fragments). The engine reads one key of its own,
// ca_file, an extra CA certificate for its HTTP client (relative to the
// file's folder); the program names the others and how each is checked
// (EngineOptions::configKeys). Nothing has a built-in default: a value that
// is needed but not configured is an error value naming the key and the
// file.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Result.h"

namespace engine {

// How a value is checked when the file is read.
enum class ConfigValue {
    Text,              // any text
    HostPort,          // "host:port", the port 1 to 65535
    WebAddress,        // an http:// or https:// address
    SecureWebAddress,  // an https:// address: a page that must not travel in the clear
    Flag,              // 0, 1, true or false
    File,              // an existing file, relative to the configuration's folder
    Seconds,           // a duration in seconds, more than 0 and at most a day: "6", "0.25"
};

struct ConfigKey {
    std::string name;
    ConfigValue value = ConfigValue::Text;
};

class Config {
public:
    static constexpr std::string_view kCaFileKey = "ca_file";

    // No file: nothing is configured.
    Config() = default;
    // Reads and checks a file; keys that are neither ca_file nor in keys,
    // repeated keys, lines without "=" and values that fail their check are
    // errors naming the file and line. Without keys every other key is taken
    // as text (a harness that does not know the program's keys).
    static Result<Config> Load(const std::filesystem::path& file, const std::vector<ConfigKey>& keys = {});
    static Result<Config> Parse(std::string_view text, const std::filesystem::path& file,
                                const std::vector<ConfigKey>& keys = {});
    // The file to read: the flag's value when given, else the environment
    // variable's, else none.
    static std::optional<std::filesystem::path> ChooseFile(std::optional<std::filesystem::path> flag,
                                                           std::string_view environmentVariable);

    // A value as written; "KEY is not set in FILE", or "KEY is not configured:
    // no configuration file was given" without a file.
    Result<std::string> Required(std::string_view key) const;
    // A Flag key: false when not set.
    bool Flag(std::string_view key) const;
    // A Seconds key: none when not set.
    std::optional<double> Seconds(std::string_view key) const;
    // A File key, resolved against the configuration's folder.
    std::optional<std::filesystem::path> FilePath(std::string_view key) const;
    // The engine's own: the extra CA certificate for HTTPS peers.
    std::optional<std::filesystem::path> CaFile() const { return FilePath(kCaFileKey); }

    // The file it came from; empty without one.
    const std::filesystem::path& File() const { return file; }

private:
    std::filesystem::path file;
    std::map<std::string, std::string, std::less<>> values;
};

}  // namespace engine
