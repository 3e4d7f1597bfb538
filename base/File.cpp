/*
 * Reads or appends whole files through C streams, with a unique_ptr closing the stream on early
 * returns.
 */
#include "base/File.h"

#include <cstdio>
#include <memory>

namespace base {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
    File in(std::fopen(file.c_str(), "rb"));
    if (!in) return std::nullopt;
    std::string bytes;
    char chunk[16384];
    for (;;) {
        const std::size_t got = std::fread(chunk, 1, sizeof chunk, in.get());
        bytes.append(chunk, got);
        // A short read means the end or an error; ferror below tells them apart.
        if (got < sizeof chunk) break;
    }
    if (std::ferror(in.get())) return std::nullopt;
    return bytes;
}

bool AppendToFile(const std::filesystem::path& file, std::string_view bytes) {
    File out(std::fopen(file.c_str(), "ab"));
    if (!out) return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out.get()) == bytes.size();
    // Buffered bytes may fail only at fclose, so its result counts too; release keeps the closer
    // from closing twice.
    return std::fclose(out.release()) == 0 && written;
}

}  // namespace base
