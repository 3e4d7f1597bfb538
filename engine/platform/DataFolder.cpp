// Data folder files: name checks, whole reads, and writes that go through a
// temporary file, fsync and rename so the target is never torn.
#include "engine/platform/DataFolder.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "base/File.h"

namespace engine {
namespace {

// Temporary files carry this marker so a later start can sweep up the ones a
// crash left behind.
constexpr std::string_view kTempMarker = ".tmp-";

// Reads errno, so it must be called before any other system call can change it.
std::string ErrnoText(const std::string& what, const std::filesystem::path& path) {
    return what + " " + path.string() + ": " + std::strerror(errno);
}

// Owns one file descriptor and closes it on scope exit. A negative value means none, and copying
// is disabled because two owners would close the same descriptor twice.
class Fd {
public:
    explicit Fd(int fd) : fd(fd) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int Get() const { return fd; }
    // Gives up ownership and leaves -1 behind, so the destructor does not close the descriptor
    // again.
    int Release() { return std::exchange(fd, -1); }

private:
    int fd;
};

// Matches names such as ".save.json.tmp-Ab12Cd", the shape WriteFileAtomically builds. The
// constructor deletes whatever matches, so the two must change together.
bool IsTempName(const std::string& name) {
    return name.size() > 1 && name[0] == '.' && name.find(kTempMarker) != std::string::npos;
}

}  // namespace

DataFolder::DataFolder(std::filesystem::path path) : folder(std::move(path)) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Resolve compares full names with this path as text, so it has to be absolute and free of "."
    // and ".." parts.
    folder = std::filesystem::absolute(folder, ec).lexically_normal();
    // "/data/" normalises with an empty last part; drop it so names join cleanly.
    if (!folder.has_filename() && folder.has_relative_path()) folder = folder.parent_path();
    // A folder that cannot be opened gives an empty range through ec instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.is_regular_file(ec) && IsTempName(entry.path().filename().string()))
            std::filesystem::remove(entry.path(), ec);
    }
}

// With the folder "/data", the names "/data/a.json", "/a.json" and "a.json" all give
// "/data/a.json". "/data/sub/a.json" leaves "sub/a.json" and is refused for its slash.
Result<std::filesystem::path> DataFolder::Resolve(std::string_view name) const {
    std::string text(name);
    const std::string prefix = PathText() + "/";
    // The full prefix is tried first because such a name also starts with a slash, and losing only
    // that slash would leave "data/a.json".
    if (text.starts_with(prefix)) {
        text.erase(0, prefix.size());
    } else if (text.starts_with("/")) {
        text.erase(0, 1);
    }
    // An embedded zero is refused because system calls stop at it and would open a shorter name
    // than the one checked.
    if (text.empty() || text == "." || text == ".." || text.find('/') != std::string::npos ||
        text.find('\\') != std::string::npos || text.find('\0') != std::string::npos) {
        return Error{"refused data file name \"" + std::string(name) + "\": not a file inside " + PathText()};
    }
    return folder / text;
}

bool DataFolder::Exists(std::string_view name) const {
    auto path = Resolve(name);
    std::error_code ec;
    return path && std::filesystem::is_regular_file(path.Value(), ec);
}

Result<std::string> DataFolder::ReadText(std::string_view name) const {
    auto path = Resolve(name);
    if (!path) return Error{path.ErrorText()};
    auto text = base::ReadWholeFile(path.Value());
    if (!text) return Error{ErrnoText("cannot read", path.Value())};
    return std::move(*text);
}

Result<void> DataFolder::WriteText(std::string_view name, std::string_view text) {
    return WriteBytes(name, text);
}

Result<void> DataFolder::WriteBytes(std::string_view name, std::string_view bytes) {
    auto path = Resolve(name);
    if (!path) return Error{path.ErrorText()};
    return WriteFileAtomically(path.Value(), bytes);
}

namespace {
// One count for the whole process, shared by every DataFolder and the free functions below. It
// rises only after a file has really changed.
std::uint64_t writes = 0;
}

std::uint64_t FileWriteCount() {
    return writes;
}

Result<void> DataFolder::Remove(std::string_view name) {
    auto path = Resolve(name);
    if (!path) return Error{path.ErrorText()};
    std::error_code ec;
    // A file that is already absent makes remove return false without an error, so the call
    // succeeds and the count stays.
    if (std::filesystem::remove(path.Value(), ec)) ++writes;
    if (ec) return Error{"cannot remove " + path.Value().string() + ": " + ec.message()};
    return {};
}

Result<std::filesystem::path> DataFolder::KeepAside(std::string_view name) {
    auto path = Resolve(name);
    if (!path) return Error{path.ErrorText()};
    return KeepFileAside(path.Value());
}

Result<std::filesystem::path> KeepFileAside(const std::filesystem::path& file) {
    std::filesystem::path aside = file;
    // The suffix joins the file name itself, so "save.json" becomes "save.json.bad"; the /
    // operator would start a new path part.
    aside += ".bad";
    std::error_code ec;
    std::filesystem::rename(file, aside, ec);
    if (ec) return Error{"cannot rename " + file.string() + " to " + aside.string() + ": " + ec.message()};
    ++writes;
    return aside;
}

Result<void> WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
    // The temporary file sits in the target's own folder because rename cannot move a file between
    // file systems. A bare file name uses the working directory.
    const std::filesystem::path dir = file.parent_path().empty() ? "." : file.parent_path();
    std::string tempTemplate =
        (dir / ("." + file.filename().string() + std::string(kTempMarker) + "XXXXXX")).string();
    // mkstemp replaces the six X in the buffer with the name it chose, so the path is taken from
    // the buffer only afterwards.
    Fd fd(::mkstemp(tempTemplate.data()));
    if (fd.Get() < 0) return Error{ErrnoText("cannot create a temporary file for", file)};
    const std::filesystem::path temp = tempTemplate;
    auto fail = [&](const std::string& what) -> Result<void> {
        // The text is built first, because close and unlink may overwrite errno.
        Error error{ErrnoText(what, file)};
        ::close(fd.Release());
        ::unlink(temp.c_str());
        return error;
    };
    // mkstemp makes the file owner-only; data files are ordinary user files.
    if (::fchmod(fd.Get(), 0644) != 0) return fail("cannot set the mode of");
    size_t written = 0;
    while (written < bytes.size()) {
        // A write may take fewer bytes than asked. If 4096 of 10000 are taken, the next round
        // starts at offset 4096 with 5904 left.
        ssize_t n = ::write(fd.Get(), bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            // A signal interrupted the call before anything was written, so the same piece is
            // tried again.
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        written += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename makes it the file's content,
    // or a power cut could leave an empty file under the final name.
    if (::fsync(fd.Get()) != 0) return fail("cannot flush");
    // close can still report a failed write, so it is checked before the rename. Release comes
    // first, as the descriptor must not be closed again whatever the result.
    if (::close(fd.Release()) != 0) {
        Error error{ErrnoText("cannot close", file)};
        ::unlink(temp.c_str());
        return error;
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        Error error{ErrnoText("cannot replace", file)};
        ::unlink(temp.c_str());
        return error;
    }
    ++writes;
    // Make the rename itself durable.
    Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY));
    // The result is ignored: the new content is already in place, and reporting a failure would
    // suggest the old file was kept.
    if (dirFd.Get() >= 0) ::fsync(dirFd.Get());
    return {};
}

std::filesystem::path PerUserFolder(const std::string& organization, const std::string& app) {
    char* pref = SDL_GetPrefPath(organization.c_str(), app.c_str());
    if (!pref) return std::filesystem::temp_directory_path() / app;
    std::filesystem::path path(pref);
    // SDL allocated the string and the caller must free it; the path above has already copied it.
    SDL_free(pref);
    return path;
}

}  // namespace engine
