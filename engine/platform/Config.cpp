// Configuration file parsing and checks.
#include "engine/platform/Config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {
namespace {

constexpr std::string_view kKeys[] = {"content_host", "store_url", "support_base", "ca_file", "developer"};

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

bool IsHostPort(std::string_view value) {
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
    return !port.empty() && ec == std::errc() && ptr == port.data() + port.size() && number >= 1 &&
           number <= 65535;
}

bool IsWebAddress(std::string_view value) {
    return (value.starts_with("https://") && value.size() > 8) ||
           (value.starts_with("http://") && value.size() > 7);
}

}  // namespace

Result<Config> Config::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{"cannot read the configuration file " + path.string()};
    std::stringstream text;
    text << in.rdbuf();
    return Parse(text.str(), path);
}

Result<Config> Config::Parse(std::string_view text, const std::filesystem::path& path) {
    Config config;
    config.file = path;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        const std::string_view line = Trim(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;

        const std::string where = path.string() + ":" + std::to_string(lineNumber) + ": ";
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) return Error{where + "expected \"key = value\""};
        const std::string key(Trim(line.substr(0, equals)));
        const std::string value(Trim(line.substr(equals + 1)));
        bool known = false;
        for (auto k : kKeys) known = known || k == key;
        if (!known) return Error{where + "unknown key \"" + key + "\""};
        if (config.values.count(key)) return Error{where + "\"" + key + "\" is given twice"};
        if (value.empty()) return Error{where + "\"" + key + "\" has no value"};

        if (key == "content_host" && !IsHostPort(value))
            return Error{where + "content_host must be host:port, not \"" + value + "\""};
        if ((key == "store_url" || key == "support_base") && !IsWebAddress(value))
            return Error{where + key + " must be an http:// or https:// address, not \"" + value + "\""};
        if (key == "developer") {
            if (value != "0" && value != "1" && value != "true" && value != "false")
                return Error{where + "developer must be 0, 1, true or false, not \"" + value + "\""};
            config.developer = value == "1" || value == "true";
        }
        if (key == "ca_file") {
            std::filesystem::path ca = value;
            if (ca.is_relative()) ca = path.parent_path() / ca;
            std::error_code ec;
            if (!std::filesystem::is_regular_file(ca, ec))
                return Error{where + "ca_file " + ca.string() + " does not exist"};
            config.caFile = ca;
        }
        config.values.emplace(key, value);
    }
    return config;
}

std::optional<std::filesystem::path> Config::ChooseFile(std::optional<std::filesystem::path> flag) {
    if (flag && !flag->empty()) return flag;
    const char* env = std::getenv(std::string(kEnvironmentVariable).c_str());
    if (env && *env) return std::filesystem::path(env);
    return std::nullopt;
}

Result<std::string> Config::Required(const std::string& key) const {
    auto it = values.find(key);
    if (it != values.end()) return it->second;
    if (file.empty())
        return Error{key + " is not configured: no configuration file was given (--config FILE or " +
                     std::string(kEnvironmentVariable) + ")"};
    return Error{key + " is not set in " + file.string()};
}

}  // namespace engine
