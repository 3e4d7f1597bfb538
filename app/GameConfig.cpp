// The game's configuration keys.
#include "app/GameConfig.h"

const std::vector<engine::ConfigKey>& GameConfig::Keys() {
    // The support page is a form the player fills in about their device: it
    // is only ever opened over HTTPS.
    static const std::vector<engine::ConfigKey> keys = {
        {"content_host", engine::ConfigValue::HostPort},
        {"store_url", engine::ConfigValue::WebAddress},
        {"support_base", engine::ConfigValue::SecureWebAddress},
        {"developer", engine::ConfigValue::Flag},
        {"content_timeout", engine::ConfigValue::Seconds},
        {"exchange_timeout", engine::ConfigValue::Seconds},
    };
    return keys;
}

engine::Result<std::string> GameConfig::Required(std::string_view key) const {
    auto value = config.Required(key);
    // Once a file is loaded, the engine's error goes back unchanged.
    if (!value && config.File().empty())
        return engine::Error{value.ErrorText() + " (--config FILE or " + std::string(kEnvironmentVariable) +
                             ")"};
    return value;
}
