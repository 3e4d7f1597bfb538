// See Password.h.
#include "server/admin/Password.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/CommandLine.h"

namespace server::admin {

namespace {

// Turns a typed password into a stored Argon2id hash, and later reads that hash back and checks
// passwords against it. AdminPasswordCommand reads two lines, compares them, checks the length,
// hashes and writes the file, and stops at the first step that fails. ReadPasswordFile and
// VerifyPassword apply the same prefix and size tests to a hash. Hashing and verifying need
// libsodium started: sodium_init runs once, its result is remembered, and 1 (already started)
// counts as ready as well as 0.
bool SodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

// A string whose bytes are wiped when it goes.
struct Secret {
    std::string text;
    ~Secret() {
        // sodium_memzero is used because a compiler may drop a plain memset on memory that is
        // about to be freed.
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    }
};

std::string Errno(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// One line of the terminal with its echo off, or of the stream as it is.
bool ReadLine(std::istream& in, bool terminal, std::ostream& prompt, const char* text, Secret& line) {
    prompt << text << std::flush;
    termios saved{};
    // True only when the current settings were really fetched, so the restore below never writes
    // back an empty termios. Piped input leaves the terminal alone.
    const bool quiet = terminal && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (quiet) {
        termios silent = saved;
        silent.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // The Enter key is still echoed, so the next prompt starts on a new line.
        silent.c_lflag |= ECHONL;
        // TCSAFLUSH also discards input typed but not yet read, so keys pressed before the echo
        // went off do not slip into the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &silent);
    }
    const bool got = static_cast<bool>(std::getline(in, line.text));
    // Runs whether or not getline succeeded, so end of input does not leave the terminal silent.
    if (quiet) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    // Lines ending in CR LF would otherwise carry the CR into the password and its hash.
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    return got;
}

}  // namespace

std::string CheckNewPassword(std::string_view password) {
    std::size_t characters = 0;
    // Counts UTF-8 characters by skipping continuation bytes, whose top bits are 10. An é is C3
    // A9: C3 counts, A9 does not, so twelve of them make 12 characters in 24 bytes.
    for (unsigned char c : password) characters += (c & 0xC0) != 0x80;
    if (characters < kMinPasswordLength)
        return "the password needs at least " + std::to_string(kMinPasswordLength) + " characters";
    // The upper limit is in bytes and is the one VerifyPassword applies, so a password accepted
    // here is not refused there for its length.
    if (password.size() > kMaxPasswordLength)
        return "the password may have at most " + std::to_string(kMaxPasswordLength) + " bytes";
    return {};
}

base::Result<std::string> HashPassword(std::string_view password) {
    if (!SodiumReady()) return base::Error{"libsodium could not start"};
    char hash[crypto_pwhash_STRBYTES];
    // The interactive costs (64 MiB, 2 passes): a login waits a fraction
    // of a second, a guesser as long for every guess.
    if (crypto_pwhash_str(hash, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return base::Error{"out of memory while hashing the password"};
    // The result is zero-terminated inside the array. Its salt is random, so hashing the same
    // password twice gives different strings and only VerifyPassword can compare.
    return std::string(hash);
}

bool VerifyPassword(const std::string& hash, std::string_view password) {
    // Overlong input is turned away before the costly hash is computed.
    if (!SodiumReady() || password.size() > kMaxPasswordLength) return false;
    if (hash.size() >= crypto_pwhash_STRBYTES || !hash.starts_with(crypto_pwhash_argon2id_STRPREFIX))
        return false;
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

base::Result<void> WritePasswordFile(const std::filesystem::path& file, const std::string& hash) {
    // The temporary file sits in the same folder because rename replaces a file in one step only
    // within one file system; a reader finds the old hash or the new one, never half of it.
    const std::filesystem::path temporary = file.string() + ".new";
    ::unlink(temporary.c_str());
    // O_EXCL fails if the name exists, which is why a leftover from an earlier run is unlinked
    // first. The descriptor therefore belongs to a newly created file.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return base::Error{Errno("cannot write " + temporary.string())};
    const std::string line = hash + "\n";
    // The umask can take bits away from the mode given to open, so fchmod sets it exactly. fsync
    // comes before the rename, so that a crash does not leave the final name on unwritten data.
    bool ok = ::fchmod(fd, 0600) == 0 &&
              ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) && ::fsync(fd) == 0;
    // The message is built before close and unlink can change errno.
    const std::string failure = ok ? std::string() : Errno("cannot write " + temporary.string());
    // close stands on the left of && so that it runs even when writing has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), file.c_str()) != 0) {
        const std::string why = failure.empty() ? Errno("cannot write " + file.string()) : failure;
        ::unlink(temporary.c_str());
        return base::Error{why};
    }
    return {};
}

base::Result<std::string> ReadPasswordFile(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return base::Error{Errno("cannot read the admin password file " + file.string())};
    struct stat st {};
    // The checks use the open descriptor, not the path, so they concern the very file that is read
    // below.
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return base::Error{Errno("cannot read the admin password file " + file.string())};
    }
    // 077 covers the group's and others' bits: mode 0640 leaves 040 and is refused, 0600 leaves 0.
    if (!S_ISREG(st.st_mode) || (st.st_mode & 077) != 0) {
        ::close(fd);
        return base::Error{"the admin password file " + file.string() +
                           " may be read or written by others; make it mode 0600 (chmod 600)"};
    }
    std::string text(static_cast<std::size_t>(std::min<off_t>(st.st_size, 4096)), '\0');
    const ssize_t n = ::read(fd, text.data(), text.size());
    ::close(fd);
    if (n < 0) return base::Error{Errno("cannot read the admin password file " + file.string())};
    text.resize(static_cast<std::size_t>(n));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    // Trailing line ends are already gone, so a newline found now means a second line.
    if (!text.starts_with(crypto_pwhash_argon2id_STRPREFIX) || text.size() >= crypto_pwhash_STRBYTES ||
        text.find('\n') != std::string::npos)
        return base::Error{"the admin password file " + file.string() +
                           " holds no Argon2id hash; write it with contentserver admin-password"};
    return text;
}

constexpr const char* kHelp =
    "usage: contentserver admin-password [--file FILE]\n"
    "Asks for the operators' dashboard password twice (from the terminal, without\n"
    "showing it, or as two lines of standard input) and writes its Argon2id hash to\n"
    "FILE (default: admin-password in the current folder), mode 0600. The password\n"
    "itself is stored nowhere. serve --admin-password-file FILE reads it at start.\n"
    "A password needs at least 12 characters.\n";

int AdminPasswordCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
    auto line = base::ParseCommandLine(argc, argv, {{"file"}, {}, true, false});
    if (!line) {
        err << "admin-password: " << line.ErrorText() << " (see admin-password --help)\n";
        // Exit code 2 stands for wrong arguments, 1 for a failure after them.
        return 2;
    }
    if (line.Value().help) {
        out << kHelp;
        return 0;
    }
    if (!line.Value().words.empty()) {
        err << "admin-password: unexpected argument " << line.Value().words[0] << "\n";
        return 2;
    }
    const std::filesystem::path file = line.Value().Option("file").value_or(kDefaultPasswordFile);
    if (file.empty()) {
        err << "admin-password: --file needs a value\n";
        return 2;
    }
    // Echo is switched on the process's standard input, so another stream passed as `in` must not
    // touch it.
    const bool terminal = &in == &std::cin && ::isatty(STDIN_FILENO) == 1;
    // The prompts go to standard error, so that standard output stays the
    // command's one line of outcome.
    Secret first;
    Secret second;
    if (!ReadLine(in, terminal, err, "New dashboard password: ", first) ||
        !ReadLine(in, terminal, err, "The same again: ", second)) {
        err << "admin-password: no password was given; nothing was written\n";
        return 1;
    }
    if (first.text != second.text) {
        err << "admin-password: the two passwords differ; nothing was written\n";
        return 1;
    }
    if (std::string why = CheckNewPassword(first.text); !why.empty()) {
        err << "admin-password: " << why << "; nothing was written\n";
        return 1;
    }
    auto hash = HashPassword(first.text);
    if (!hash) {
        err << "admin-password: " << hash.ErrorText() << "\n";
        return 1;
    }
    if (auto written = WritePasswordFile(file, hash.Value()); !written) {
        err << "admin-password: " << written.ErrorText() << "\n";
        return 1;
    }
    out << "admin-password: wrote the password's hash to " << file.string() << "\n";
    return 0;
}

}  // namespace server::admin
