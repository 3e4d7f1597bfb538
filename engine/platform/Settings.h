// The settings store: integers and texts by key, kept in one JSON file in the
// data folder. Changes stay in memory until SaveIfDirty(), which the frame
// loop calls at the end of any frame that changed something and at exit; the
// file is replaced atomically, so a crash loses at most that frame.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/Result.h"

namespace engine {

class DataFolder;
class Log;

class Settings {
public:
    static constexpr std::string_view kFileName = "/Settings.json";

    // Reads the file if there is one; a file that cannot be read is logged and
    // the store starts empty; one that does not parse as a settings object is
    // also renamed with ".bad" added, kept for rescue.
    Settings(DataFolder& files, Log& log);

    // A key holds one type at a time: setting an integer replaces a text under
    // the same key and the other way round. Reading a key of the other type
    // gives the default.
    int GetInt(std::string_view key, int fallback = 0) const;
    std::string GetString(std::string_view key, std::string_view fallback = "") const;
    void SetInt(std::string_view key, int value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key) const;
    // A stored value that is neither a text nor a 32-bit integer (a bigger
    // number, a list) is not a setting, but it is not thrown away either: it
    // is written back as it was until its key is set or deleted. This gives
    // its JSON text, e.g. "4294967296".
    std::optional<std::string> KeptJson(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();

    bool IsDirty() const { return dirty; }
    // Writes the file when something changed since the last save. A failed
    // write is logged and the store stays dirty, so the next frame tries again.
    Result<void> SaveIfDirty();

    size_t Size() const { return values.size(); }

private:
    using Value = std::variant<std::int32_t, std::string>;

    void Load();

    DataFolder& files;
    Log& log;
    std::map<std::string, Value, std::less<>> values;
    std::map<std::string, std::string, std::less<>> kept;
    bool dirty = false;
    bool lastSaveFailed = false;
};

}  // namespace engine
