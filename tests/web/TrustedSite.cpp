// The trusted test site; see TrustedSite.h.
#include "web/TrustedSite.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace webtest {

namespace {

// Runs a program with its output in `log`; answers its exit status.
int Run(const std::vector<std::string>& command, const std::filesystem::path& log) {
    pid_t pid = ::fork();
    // Appending lets several calls share one log: MakeTrustedSite points both certutil runs at the
    // same file, and the second must not erase what the first one printed. Descriptor 2 then
    // follows stdout, so error messages land there in order too.
    if (pid < 0) return -1;
    if (pid == 0) {
        FILE* out = std::freopen(log.c_str(), "a", stdout);
        if (out) ::dup2(::fileno(stdout), 2);
        std::vector<char*> argv;
        for (const std::string& part : command) argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal is folded into the status as a shell does it: an exit with 3 answers 3, a death by
    // signal 9 answers 137. A failed exec shows as 127.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

}  // namespace

engine::Result<std::string> RunWithLocalCa(const std::string& commands,
                                           const std::vector<std::string>& arguments) {
    TempFolder scratch("fendry-local-ca");
    const std::filesystem::path log = scratch.Path() / "output.log";
    // With bash -c, the word after the command text becomes $0, so "local-ca" fills that place and
    // the first of the arguments arrives as $1.
    std::vector<std::string> command{
        "bash", "-c", "set -e; source " FENDRY_SOURCE_DIR "/scripts/local-ca.sh; " + commands, "local-ca"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const int status = Run(command, log);
    if (status != 0) return engine::Error{"exit status " + std::to_string(status) + ": " + ReadFile(log)};
    return ReadFile(log);
}

engine::Result<std::unique_ptr<TrustedSite>> MakeTrustedSite() {
    auto site = std::make_unique<TrustedSite>();
    const std::filesystem::path dir = site->folder.Path();
    const std::filesystem::path log = dir / "trust.log";
    const std::filesystem::path authority = dir / "authority";
    const std::filesystem::path leaf = dir / "server-cert.pem";
    site->keyFile = dir / "server-key.pem";
    site->authorityFile = authority / "ca-cert.pem";
    site->certFile = dir / "server-chain.pem";
    site->home = dir / "home";

    auto made = RunWithLocalCa(
        "local_authority \"$1\" DNS:localhost IP:127.0.0.1;"
        " local_server_certificate \"$1\" \"$2\" \"$3\" DNS:localhost IP:127.0.0.1",
        {authority.string(), leaf.string(), site->keyFile.string()});
    if (!made) return engine::Error{"scripts/local-ca.sh made no authority: " + made.ErrorText()};
    // A TLS server must present its own certificate first and the signer after it, hence this
    // order. The temporary stream closes at the end of the statement, so the chain is complete on
    // disk before anything reads it.
    std::ofstream(site->certFile, std::ios::binary) << ReadFile(leaf) << ReadFile(site->authorityFile);

    // Chromium on Linux looks for the user's NSS database in .pki/nssdb under HOME; the "sql:"
    // prefix below names its SQLite format.
    const std::filesystem::path nss = site->home / ".pki" / "nssdb";
    std::filesystem::create_directories(nss);
    const std::string db = "sql:" + nss.string();
    if (Run({"certutil", "-N", "-d", db, "--empty-password"}, log) != 0)
        return engine::Error{"no NSS database (certutil, of libnss3-tools): " + ReadFile(log)};
    // The three trust fields are for TLS, e-mail and code signing: the authority is trusted to
    // issue server certificates and gets nothing for the other two.
    if (Run({"certutil", "-A", "-d", db, "-n", "fendry-test-authority", "-t", "C,,", "-i",
             site->authorityFile.string()},
            log) != 0)
        return engine::Error{"the NSS database did not take the authority: " + ReadFile(log)};
    return site;
}

}  // namespace webtest
