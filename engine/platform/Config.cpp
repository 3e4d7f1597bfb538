// Configuration file parsing and the checks of its values.
#include "engine/platform/Config.h"

#include <charconv>
#include <cstdint>
#include <cstdlib>

#include "base/File.h"

namespace engine {
namespace {

// The result is a view into the caller's text, so it lives only as long as that text. Stripping \r
// lets files with Windows line ends parse the same; \n is not listed because Parse has already
// split on it.
std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool IsHostPort(std::string_view value) {
    // The last colon divides host from port, so "[::1]:8080" gives the host "[::1]" and the port
    // "8080". A colon at position 0 means an empty host.
    const auto colon = value.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return false;
    const std::string_view host = value.substr(0, colon);
    const std::string_view port = value.substr(colon + 1);
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '-' || c == '[' || c == ']' || c == ':';
        if (!ok) return false;
    }
    unsigned number = 0;
    auto [ptr, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // Reaching the end of the text rules out trailing characters, as in "80x". A number too large
    // for unsigned fails through ec, and 0 or 65536 through the range.
    return !port.empty() && ec == std::errc() && ptr == port.data() + port.size() && number >= 1 &&
           number <= 65535;
}

bool IsSecureWebAddress(std::string_view value) {
    // The prefix is 8 characters long, so a longer value has at least one character after it.
    // Nothing further of the address is examined.
    return value.starts_with("https://") && value.size() > 8;
}

bool IsWebAddress(std::string_view value) {
    return IsSecureWebAddress(value) || (value.starts_with("http://") && value.size() > 7);
}

std::filesystem::path Resolved(const std::filesystem::path& configFile, std::string_view value) {
    std::filesystem::path path = value;
    // An absolute value is returned unchanged. For a configuration file named without a folder,
    // parent_path is empty and the value stays relative to the working directory.
    return path.is_relative() ? configFile.parent_path() / path : path;
}

// Plain decimal seconds, "6" or "0.25": no sign, exponent or hex form. Read
// digit by digit: the browser's library has no floating-point from_chars,
// and strtod would follow the locale's decimal mark.
std::optional<double> ParseSeconds(std::string_view value) {
    // The cap of 16 characters keeps digits far below the 64-bit limit, so the multiplication
    // below cannot overflow. A lone point has no digits and is refused, while "5." and ".5" pass.
    if (value.empty() || value.size() > 16 || value == ".") return std::nullopt;
    // The digits as one whole number and a power of ten to divide by: one
    // rounding, so "0.25" is exactly a quarter.
    std::uint64_t digits = 0;
    double divisor = 1;
    bool afterPoint = false;
    for (char c : value) {
        if (c == '.') {
            if (afterPoint) return std::nullopt;
            afterPoint = true;
        } else if (c >= '0' && c <= '9') {
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
            // For "0.25" the digits become 25 and the divisor 100. Digits before the point leave
            // the divisor at 1.
            if (afterPoint) divisor *= 10;
        } else {
            return std::nullopt;
        }
    }
    const double seconds = static_cast<double>(digits) / divisor;
    // Zero is refused here, so "0" and "0.0" are errors; 86400 itself is accepted.
    if (!(seconds > 0) || seconds > 86400) return std::nullopt;
    return seconds;
}

// Why value does not pass its check; empty when it does.
std::string Check(const std::string& key, ConfigValue kind, std::string_view value,
                  const std::filesystem::path& configFile) {
    const std::string quoted = "\"" + std::string(value) + "\"";
    switch (kind) {
        case ConfigValue::Text:
            return {};
        case ConfigValue::HostPort:
            return IsHostPort(value) ? std::string() : key + " must be host:port, not " + quoted;
        case ConfigValue::WebAddress:
            return IsWebAddress(value) ? std::string()
                                       : key + " must be an http:// or https:// address, not " + quoted;
        case ConfigValue::SecureWebAddress:
            return IsSecureWebAddress(value) ? std::string()
                                             : key + " must be an https:// address, not " + quoted;
        case ConfigValue::Flag:
            return value == "0" || value == "1" || value == "true" || value == "false"
                       ? std::string()
                       : key + " must be 0, 1, true or false, not " + quoted;
        case ConfigValue::Seconds:
            return ParseSeconds(value)
                       ? std::string()
                       : key + " must be a number of seconds above 0, at most 86400, not " + quoted;
        case ConfigValue::File: {
            const auto path = Resolved(configFile, value);
            std::error_code ec;
            return std::filesystem::is_regular_file(path, ec) ? std::string()
                                                              : key + " " + path.string() + " does not exist";
        }
    }
    // Reached only for a kind outside the enumeration, since each case above returns.
    return {};
}

}  // namespace

Result<Config> Config::Load(const std::filesystem::path& path, const std::vector<ConfigKey>& keys) {
    const auto text = base::ReadWholeFile(path);
    if (!text) return Error{"cannot read the configuration file " + path.string()};
    return Parse(*text, path, keys);
}

// Consumes the text a line at a time and stops at the first error, dropping what was gathered so
// far. A Config returned from here therefore holds only values that passed their check, which the
// typed getters build on.
Result<Config> Config::Parse(std::string_view text, const std::filesystem::path& path,
                             const std::vector<ConfigKey>& keys) {
    Config config;
    config.file = path;
    int lineNumber = 0;
    while (!text.empty()) {
        // Counted before blank lines and comments are skipped, so the number in an error matches
        // what an editor shows.
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        // A final newline leaves an empty rest and ends the loop. Without one, the remaining text
        // is taken as the last line.
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        // Only the first equals sign separates, so "a = b=c" gives the key "a" and the value
        // "b=c".
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return Error{where + "expected \"key = value\""};
        const std::string key(Trim(line.substr(0, equals)));
        const std::string value(Trim(line.substr(equals + 1)));
        std::optional<ConfigValue> kind;
        if (key == kCaFileKey) kind = ConfigValue::File;
        for (const auto& known : keys) {
            // The loop runs on after a match, so the last entry of that name decides. An entry
            // named ca_file replaces the File kind set above.
            if (known.name == key) kind = known.value;
        }
        // ca_file already has its kind by now, so it is checked as a file even when the caller
        // names no keys.
        if (!kind && keys.empty()) kind = ConfigValue::Text;
        if (!kind) return Error{where + "unknown key \"" + key + "\""};
        if (config.values.count(key)) return Error{where + "\"" + key + "\" is given twice"};
        if (value.empty()) return Error{where + "\"" + key + "\" has no value"};
        if (auto wrong = Check(key, *kind, value, path); !wrong.empty()) return Error{where + wrong};
        // The value is stored as written. Seconds and FilePath convert it on each call, and
        // Required hands it out unchanged.
        config.values.emplace(key, value);
    }
    return config;
}

std::optional<std::filesystem::path> Config::ChooseFile(std::optional<std::filesystem::path> flag,
                                                        std::string_view environmentVariable) {
    // An empty flag counts as not given and falls through to the environment variable; an empty
    // variable likewise counts as none.
    if (flag && !flag->empty()) return flag;
    if (environmentVariable.empty()) return std::nullopt;
    // The copy supplies the terminating zero that getenv needs and a string_view does not promise.
    const char* env = std::getenv(std::string(environmentVariable).c_str());
    if (env && *env) return std::filesystem::path(env);
    return std::nullopt;
}

Result<std::string> Config::Required(std::string_view key) const {
    auto it = values.find(key);
    if (it != values.end()) return it->second;
    // An empty file path marks a default-constructed Config, which gets its own wording because
    // there is no file to point the user to.
    if (file.empty()) return Error{std::string(key) + " is not configured: no configuration file was given"};
    return Error{std::string(key) + " is not set in " + file.string()};
}

bool Config::Flag(std::string_view key) const {
    auto it = values.find(key);
    // Only "1" and "true" count as set. "0", "false" and an absent key give the same false, so a
    // caller cannot tell them apart.
    return it != values.end() && (it->second == "1" || it->second == "true");
}

std::optional<double> Config::Seconds(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    // Parses the text again with the function that checked it on load. A key read under another
    // kind, such as Text, gives none when its text is not a valid duration.
    return ParseSeconds(it->second);
}

std::optional<std::filesystem::path> Config::FilePath(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return Resolved(file, it->second);
}

}  // namespace engine
