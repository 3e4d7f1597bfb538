// Whole-file reads and appends on the C library's streams: the browser's
// download carries no iostreams for these few uses.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace base {

// The file's bytes, or nothing when it cannot be opened or read through.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file);

// Appends the bytes at the file's end (made when missing); false when they
// could not all be written.
bool AppendToFile(const std::filesystem::path& file, std::string_view bytes);

}  // namespace base
