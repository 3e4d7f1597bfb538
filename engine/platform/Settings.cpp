// Settings store: a flat JSON object, integers as numbers and texts as
// strings, e.g. {"language":"French","todaygamecount":2}.
#include "engine/platform/Settings.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/JsonDepth.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/Log.h"

namespace engine {

Settings::Settings(DataFolder& files, Log& log) : files(files), log(log) {
    Load();
}

// Sorts the file's entries into two maps: values for usable settings, kept for the JSON text of
// everything else. A key is in at most one of them, and the setters hold to that by erasing from
// kept before they store. Loading leaves dirty alone, so merely starting does not rewrite the
// file.
void Settings::Load() {
    values.clear();
    kept.clear();
    // No file is the normal first start, so nothing is logged.
    if (!files.Exists(kFileName)) return;
    auto text = files.ReadText(kFileName);
    // A failed read leaves the file where it is, unlike one that was read but makes no sense,
    // which is moved aside below.
    if (!text) {
        log.Write("Settings: " + text.ErrorText() + "; starting with no settings");
        return;
    }
    // Text nested too deeply is never parsed; json then stays null, fails the is_object test and
    // is handled like malformed text.
    nlohmann::json json;
    if (base::JsonNestsAtMost(text.Value()))
        json = nlohmann::json::parse(text.Value(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        // Out of the way of the next save, and of every later start.
        auto aside = files.KeepAside(kFileName);
        log.Write("Settings: " + files.PathText() + std::string(kFileName) + " is not a settings object; " +
                  (aside ? "kept as " + aside.Value().string() : aside.ErrorText()) +
                  "; starting with no settings");
        return;
    }
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            // Texts and 32-bit integers become settings. 4294967296 is above 2147483647, so it
            // goes to kept, as do true, 1.5 and a list.
            values.emplace(key, value.get<std::string>());
        } else if (value.is_number_integer() &&
                   value.get<std::int64_t>() >= std::numeric_limits<std::int32_t>::min() &&
                   value.get<std::int64_t>() <= std::numeric_limits<std::int32_t>::max()) {
            values.emplace(key, static_cast<std::int32_t>(value.get<std::int64_t>()));
        } else {
            kept.emplace(key, value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
            log.Write("Settings: ignored the value of \"" + key + "\", neither a text nor a 32-bit integer");
        }
    }
}

int Settings::GetInt(std::string_view key, int fallback) const {
    auto it = values.find(key);
    if (it == values.end()) return fallback;
    // get_if gives null when the key holds a text, so a type mismatch ends in the fallback just as
    // a missing key does.
    if (const auto* number = std::get_if<std::int32_t>(&it->second)) return *number;
    return fallback;
}

std::string Settings::GetString(std::string_view key, std::string_view fallback) const {
    auto it = values.find(key);
    if (it != values.end()) {
        if (const auto* text = std::get_if<std::string>(&it->second)) return *text;
    }
    return std::string(fallback);
}

void Settings::SetInt(std::string_view key, int value) {
    // Once the new value takes over the key, the old JSON text must go, or both maps would hold
    // it. dirty is set here because the file changes even before the value is stored.
    if (auto old = kept.find(key); old != kept.end()) {
        kept.erase(old);
        dirty = true;
    }
    auto it = values.find(key);
    if (it != values.end()) {
        // Setting the same value again does not mark the store dirty, which spares a file write.
        // Variants compare type as well as content, so the integer 2 replaces the text "2".
        if (it->second == Value(static_cast<std::int32_t>(value))) return;
        it->second = static_cast<std::int32_t>(value);
    } else {
        values.emplace(std::string(key), static_cast<std::int32_t>(value));
    }
    dirty = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
    if (auto old = kept.find(key); old != kept.end()) {
        kept.erase(old);
        dirty = true;
    }
    auto it = values.find(key);
    if (it != values.end()) {
        // The type is checked first: an integer under this key makes text null and is overwritten.
        if (const auto* text = std::get_if<std::string>(&it->second); text && *text == value) return;
        it->second = std::string(value);
    } else {
        values.emplace(std::string(key), std::string(value));
    }
    dirty = true;
}

// A key found only in kept gives false here, although it is in the file; KeptJson answers for
// those.
bool Settings::HasKey(std::string_view key) const {
    return values.find(key) != values.end();
}

std::optional<std::string> Settings::KeptJson(std::string_view key) const {
    auto it = kept.find(key);
    if (it == kept.end()) return std::nullopt;
    return it->second;
}

void Settings::DeleteKey(std::string_view key) {
    // The key may be in either map, so both are searched; deleting an unknown key leaves the store
    // clean.
    if (auto old = kept.find(key); old != kept.end()) {
        kept.erase(old);
        dirty = true;
    }
    auto it = values.find(key);
    if (it == values.end()) return;
    values.erase(it);
    dirty = true;
}

void Settings::DeleteAll() {
    if (values.empty() && kept.empty()) return;
    values.clear();
    kept.clear();
    dirty = true;
}

Result<void> Settings::SaveIfDirty() {
    if (!dirty) return {};
    nlohmann::json json = nlohmann::json::object();
    // Parsed back to JSON before it is stored, so a kept list is written as a list and not as a
    // quoted string.
    for (const auto& entry : kept) json[entry.first] = nlohmann::json::parse(entry.second, nullptr, false);
    // By the pair: the browser's compiler cannot capture a structured binding.
    for (const auto& entry : values) {
        // The visitor is called with the type the variant holds, so integers are written as
        // numbers and texts as strings.
        std::visit([&](const auto& v) { json[entry.first] = v; }, entry.second);
    }
    // Replace invalid UTF-8 rather than fail: a key typed by a user must not
    // stop every later save.
    std::string text = json.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    text += '\n';
    auto written = files.WriteText(kFileName, text);
    if (!written) {
        // Only the first of a run of failures is logged, since the save is tried again while dirty
        // stays set, possibly every frame. A success clears the flag, so a later failure is
        // reported anew.
        if (!lastSaveFailed) log.Write("Settings: " + written.ErrorText());
        lastSaveFailed = true;
        return written;
    }
    lastSaveFailed = false;
    dirty = false;
    return {};
}

}  // namespace engine
