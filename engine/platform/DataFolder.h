// The app's private data folder: whole-file reads and atomic whole-file
// writes by name. A name is the folder path's continuation, "/PlayersInfo.json",
// or the full path of a file directly inside the folder; anything that would
// reach outside the folder is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace engine {

class DataFolder {
public:
    // The caller picks the folder (the program uses SDL's per-user folder
    // unless told otherwise). It is created when missing. Temporary files
    // left by an interrupted write are removed: one process owns the folder.
    explicit DataFolder(std::filesystem::path folder);

    const std::filesystem::path& Path() const { return folder; }
    // The folder's path as text without a trailing slash, so that
    // PathText() + "/PackSelected.json" names a file inside it.
    std::string PathText() const { return folder.string(); }

    // The file a name stands for, or an error for a name that escapes the
    // folder, is empty, or names a sub-folder.
    Result<std::filesystem::path> Resolve(std::string_view name) const;

    bool Exists(std::string_view name) const;
    Result<std::string> ReadText(std::string_view name) const;
    // Replaces the whole file atomically: a crash at any moment leaves the
    // old content or the new, never a mix.
    Result<void> WriteText(std::string_view name, std::string_view text);
    Result<void> WriteBytes(std::string_view name, std::string_view bytes);
    Result<void> Remove(std::string_view name);
    // Renames a file that could not be read to its name + ".bad" (replacing
    // an older one), so the next start does not trip over it again and the
    // user's data is still there to rescue. Returns the new path.
    Result<std::filesystem::path> KeepAside(std::string_view name);

private:
    std::filesystem::path folder;
};

// SDL's per-user folder for an app, as on a phone's private storage
// (~/.local/share/ORGANIZATION/APP on Linux); a folder of that name under the
// system's temporary folder when SDL cannot give one.
std::filesystem::path PerUserFolder(const std::string& organization, const std::string& app);

// The atomic replacement behind WriteText, for callers that hold a full path
// of their own (a screenshot beside the data folder): a temporary file in the
// same folder, written, flushed to disk, then renamed over the target.
Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// KeepAside for a full path of a file kept outside a DataFolder.
Result<std::filesystem::path> KeepFileAside(const std::filesystem::path& file);

// Files replaced or removed through the two above so far in this process:
// the browser copies its data folder to lasting storage when this changes.
std::uint64_t FileWriteCount();

}  // namespace engine
