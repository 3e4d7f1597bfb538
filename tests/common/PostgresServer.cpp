// The private PostgreSQL server of a test program; see PostgresServer.h.
#include "common/PostgresServer.h"

#include <fcntl.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <system_error>

extern char** environ;

namespace {

// The cluster's superuser, the role every test connects as.
constexpr const char* kRole = "fendry";

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// The newest Debian PostgreSQL whose server programs are all there.
std::filesystem::path FindBin() {
    // A folder named here is returned without a look inside; a wrong one shows only when Run
    // cannot execute initdb from it.
    if (const char* dir = std::getenv("FENDRY_PG_BIN"); dir && *dir) return dir;
    std::filesystem::path best;
    int bestVersion = -1;
    std::error_code ec;
    // With an error code passed in, a missing directory gives an empty loop instead of an
    // exception, and the empty path returned tells Prepare that nothing is installed.
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() ||
            !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
            continue;
        const std::filesystem::path bin = entry.path() / "bin";
        if (!std::filesystem::exists(bin / "initdb") || !std::filesystem::exists(bin / "pg_ctl") ||
            !std::filesystem::exists(bin / "postgres"))
            continue;
        // Versions compare as numbers, because as text "9" would come after "16": with complete
        // installs of 9, 15 and 16, the bin folder of 16 is the result.
        if (const int version = std::stoi(name); version > bestVersion) {
            bestVersion = version;
            best = bin;
        }
    }
    return best;
}

// The unprivileged account the server runs as when the tests run as root.
const passwd* ServerAccount() {
    // The result points to storage that getpwnam reuses, so Prepare copies the uid and gid at
    // once. A name set here without an account gives null, not the next choice.
    if (const char* name = std::getenv("FENDRY_PG_USER"); name && *name) return ::getpwnam(name);
    if (const passwd* account = ::getpwnam("postgres")) return account;
    return ::getpwnam("nobody");
}

// CreateDatabase puts the name unescaped into quoted SQL and into a URL, so only characters
// without a meaning in either pass. At most 59 characters stays under the 63 bytes PostgreSQL
// keeps of an identifier.
bool ValidDatabaseName(const std::string& name) {
    return !name.empty() && name.size() < 60 && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

}  // namespace

// Runs one program from bin and waits for its end; only exit code 0 is success. The output goes
// through a file, which unlike a pipe cannot fill up and block the child, and which the next run
// of the same program overwrites.
engine::Result<void> PostgresServer::Run(const std::string& program,
                                         const std::vector<std::string>& arguments,
                                         std::string* output) const {
    const std::filesystem::path path = bin / program;
    std::vector<std::string> words{path.string()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // A plain environment: PG* variables of the caller must not redirect the
    // programs to another cluster.
    std::string pathVariable = "PATH=/usr/bin:/bin";
    std::string locale = "LC_ALL=C";
    char* env[] = {pathVariable.data(), locale.data(), nullptr};
    const std::string outFile = (folder / (program + ".out")).string();
    const std::string workDir = folder.string();

    // Everything the child needs is ready before fork: between fork and exec
    // it only makes system calls.
    const pid_t pid = ::fork();
    if (pid < 0) return engine::Error{"cannot fork: " + std::string(std::strerror(errno))};
    if (pid == 0) {
        const int in = ::open("/dev/null", O_RDONLY);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0 ||
            ::dup2(out, STDERR_FILENO) < 0)
            ::_exit(126);
        // The uid goes last: after setuid the process is no longer root and could change neither
        // its groups nor its gid.
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        if (::chdir(workDir.c_str()) != 0) ::_exit(126);
        ::execve(argv[0], argv.data(), env);
        ::_exit(127);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    std::string text = ReadFile(outFile);
    if (output) *output = text;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
    // The status shown is the raw wait value: on Linux an exit code of 1 reads as 256, and the 127
    // of a failed execve as 32512.
    return engine::Error{program + " " + (arguments.empty() ? "" : arguments.front()) + " failed (status " +
                         std::to_string(status) + "): " + text};
}

// An early return destroys server, and the destructor undoes just what was done so far, going by
// folder, watcherPipe and watcher, whose initial values mean there is nothing to undo.
engine::Result<std::unique_ptr<PostgresServer>> PostgresServer::Prepare() {
    std::unique_ptr<PostgresServer> server(new PostgresServer());
    server->bin = FindBin();
    if (server->bin.empty())
        return engine::Error{
            "PostgreSQL is not installed: no /usr/lib/postgresql/*/bin/initdb "
            "(scripts/bootstrap.sh installs the package)"};

    const bool root = ::geteuid() == 0;
    if (root) {
        const passwd* account = ServerAccount();
        if (!account)
            return engine::Error{"no unprivileged account to run PostgreSQL as (set FENDRY_PG_USER)"};
        server->uid = account->pw_uid;
        server->gid = account->pw_gid;
        server->switchUser = true;
    }
    // /tmp itself when root: the account must reach the folder, and the
    // socket's path must stay short.
    std::filesystem::path base =
        root ? std::filesystem::path("/tmp") : std::filesystem::temp_directory_path();
    // A Unix socket path has to fit in 108 bytes on Linux. A base of 60 characters, 17 for the new
    // folder and 15 for "/.s.PGSQL." with a five-digit port make 92.
    if (base.string().size() > 60) base = "/tmp";
    std::string pattern = (base / "fendry-pg-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in pattern and opens the folder to its owner
    // alone, so a root run has to hand it over with chown.
    if (!::mkdtemp(pattern.data())) return engine::Error{"cannot make a folder in " + base.string()};
    server->folder = pattern;
    server->data = server->folder / "data";
    if (root && ::chown(pattern.c_str(), server->uid, server->gid) != 0)
        return engine::Error{"cannot hand " + pattern + " to the server's account"};

    // The watcher: its standard input is a pipe whose only writer is this
    // program (close-on-exec, so no child holds it open). When the pipe
    // closes, the server is stopped at once and the folder removed; after an
    // orderly end both are already gone.
    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return engine::Error{"cannot make a pipe"};
    server->watcherPipe = pipeEnds[1];
    // The folder arrives as $0, so the shell does not parse its name as code. The first line of
    // postmaster.pid is the server's process id, and SIGQUIT asks it for an immediate shutdown.
    // The loop waits at most 100 times 0.05 seconds, about 5 seconds, before the folder is
    // removed.
    const std::string script =
        "cat >/dev/null; f=\"$0/data/postmaster.pid\"; "
        "if [ -f \"$f\" ]; then p=$(head -n 1 \"$f\"); kill -QUIT \"$p\" 2>/dev/null; "
        "n=0; while kill -0 \"$p\" 2>/dev/null && [ $n -lt 100 ]; do sleep 0.05; n=$((n+1)); done; fi; "
        "rm -rf \"$0\"";
    std::vector<std::string> words{"/bin/sh", "-c", script, server->folder.string()};
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: an interrupt from the terminal ends the tests, not their clean-up.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    const int spawned = ::posix_spawn(&server->watcher, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(pipeEnds[0]);
    if (spawned != 0) {
        // After a failed posix_spawn the pid is unspecified; -1 keeps the destructor from waiting
        // for a process that was never made.
        server->watcher = -1;
        return engine::Error{"cannot start the clean-up watcher: " + std::string(std::strerror(spawned))};
    }

    // Only the socket file's name: nothing listens on TCP.
    std::random_device random;
    // The range is 20000 to 59999: a draw of 123456 leaves 3456, so port 23456. Two servers with
    // the same number do not clash, as each has its own folder.
    server->port = 20000 + static_cast<int>(random() % 40000);
    return server;
}

engine::Result<std::unique_ptr<PostgresServer>> PostgresServer::Start() {
    auto prepared = Prepare();
    if (!prepared) return engine::Error{prepared.ErrorText()};
    std::unique_ptr<PostgresServer> server = std::move(prepared.Value());
    if (auto r = server->Run("initdb",
                             {"-D", server->data.string(), "--auth=trust", "--username=" + std::string(kRole),
                              "--encoding=UTF8", "--locale=C", "--no-sync", "--no-instructions"});
        !r)
        return engine::Error{r.ErrorText()};
    std::ofstream conf(server->data / "postgresql.conf", std::ios::app);
    conf << "\n# A private test server.\n"
         << "listen_addresses = ''\n"
         << "unix_socket_directories = '" << server->folder.string() << "'\n"
         << "port = " << server->port << "\n"
         << "max_connections = 200\n"
         << "shared_buffers = 32MB\n"
         << "fsync = off\n"
         << "full_page_writes = off\n"
         // Enough for a streaming replica (StartReplica), and no more.
         << "wal_level = replica\n"
         << "max_wal_senders = 4\n"
         << "autovacuum = off\n"
         << "log_min_messages = warning\n"
         << "log_checkpoints = off\n";
    // Closing flushes the buffer, so the check after it also sees a write that failed late, as on
    // a full disk.
    conf.close();
    if (!conf) return engine::Error{"cannot write the server's settings"};
    // The log is copied into the error before server goes out of scope and its destructor removes
    // the folder.
    if (auto r = server->Resume(); !r) return engine::Error{r.ErrorText() + "\n" + server->Log()};
    return server;
}

// The copy is made over this server's socket, since a host that is a path means a Unix socket to
// libpq, and lands in the replica's own data folder. That is why this server has to be running
// first.
engine::Result<std::unique_ptr<PostgresServer>> PostgresServer::StartReplica() const {
    if (!running) return engine::Error{"the primary is not running"};
    auto prepared = Prepare();
    if (!prepared) return engine::Error{prepared.ErrorText()};
    std::unique_ptr<PostgresServer> replica = std::move(prepared.Value());
    // A copy of the running cluster with what it needs to follow it
    // (standby.signal and primary_conninfo, -R), taken without waiting for a
    // spread checkpoint.
    if (auto r = replica->Run(
            "pg_basebackup", {"-D", replica->data.string(), "-h", folder.string(), "-p", std::to_string(port),
                              "-U", kRole, "-R", "-X", "stream", "-c", "fast", "--no-sync"});
        !r)
        return engine::Error{r.ErrorText()};
    // The copied file already holds the primary's lines. The last value of a setting counts, so
    // these replace the port and socket folder, while max_connections stays equal to the
    // primary's; a hot standby refuses to run with a lower one.
    std::ofstream conf(replica->data / "postgresql.conf", std::ios::app);
    conf << "\n# The streaming replica of " << folder.string() << ".\n"
         << "unix_socket_directories = '" << replica->folder.string() << "'\n"
         << "port = " << replica->port << "\n"
         << "hot_standby = on\n"
         << "wal_receiver_status_interval = 1s\n";
    conf.close();
    if (!conf) return engine::Error{"cannot write the replica's settings"};
    if (auto r = replica->Resume(); !r) return engine::Error{r.ErrorText() + "\n" + replica->Log()};
    return replica;
}

PostgresServer* PostgresServer::SharedReplica(std::string* why) {
    static std::string failure;
    static std::unique_ptr<PostgresServer> shared = [] {
        // Statics are destroyed in the reverse order of their completion. Calling Shared in here
        // completes the primary first, so at exit the replica is stopped while its primary still
        // runs.
        PostgresServer* primary = Shared(&failure);
        if (!primary) return std::unique_ptr<PostgresServer>();
        auto started = primary->StartReplica();
        if (!started) {
            failure = started.ErrorText();
            return std::unique_ptr<PostgresServer>();
        }
        return std::move(started.Value());
    }();
    if (why) *why = failure;
    return shared.get();
}

PostgresServer* PostgresServer::Shared(std::string* why) {
    static std::string failure;
    // The start is tried once, even when several threads call together. A failure is not retried:
    // later calls answer null with the same reason.
    static std::unique_ptr<PostgresServer> shared = [] {
        auto started = Start();
        if (!started) {
            failure = started.ErrorText();
            return std::unique_ptr<PostgresServer>();
        }
        return std::move(started.Value());
    }();
    if (why) *why = failure;
    return shared.get();
}

PostgresServer::~PostgresServer() {
    // An immediate stop skips the shutdown checkpoint, which would be wasted on data about to be
    // deleted.
    if (running) (void)Run("pg_ctl", {"stop", "-D", data.string(), "-m", "immediate", "-w", "-s"});
    std::error_code ec;
    if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    // Closing the pipe is what ends the watcher's cat, so it has to come before the wait below,
    // which would otherwise not return.
    if (watcherPipe >= 0) ::close(watcherPipe);
    if (watcher > 0) {
        int status = 0;
        while (::waitpid(watcher, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

engine::Result<void> PostgresServer::Stop() {
    if (!running) return {};
    auto r = Run("pg_ctl", {"stop", "-D", data.string(), "-m", "fast", "-w", "-t", "60", "-s"});
    // Only a confirmed stop clears the flag, so after a failed one the destructor still tries to
    // stop the server.
    if (r) running = false;
    return r;
}

// Folder and port stay the same across a stop, so URLs handed out earlier work again, though
// clients have to reconnect.
engine::Result<void> PostgresServer::Resume() {
    if (running) return {};
    auto r = Run("pg_ctl", {"start", "-D", data.string(), "-l", (folder / "server.log").string(), "-w", "-t",
                            "60", "-s"});
    if (r) running = true;
    return r;
}

engine::Result<void> PostgresServer::Restart() {
    if (auto r = Stop(); !r) return r;
    return Resume();
}

std::string PostgresServer::Url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + folder.string() + "&port=" + std::to_string(port) +
           "&user=" + kRole;
}

std::string PostgresServer::Log() const {
    return ReadFile(folder / "server.log");
}

engine::Result<std::string> PostgresServer::CreateDatabase(const std::string& name) {
    if (!ValidDatabaseName(name))
        return engine::Error{"a test database is named with a-z, 0-9 and _: " + name};
    // PQconnectdb returns a handle even when connecting fails, with the reason in it, so owner
    // takes it before the status is checked. The session uses "postgres" because a database cannot
    // be dropped from a session of its own.
    PGconn* connection = ::PQconnectdb(Url("postgres").c_str());
    std::unique_ptr<PGconn, decltype(&::PQfinish)> owner(connection, &::PQfinish);
    if (::PQstatus(connection) != CONNECTION_OK)
        return engine::Error{"cannot reach the test server: " + std::string(::PQerrorMessage(connection))};
    // "does not exist, skipping" and the like are no news to a test.
    ::PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    // The statements go in separate calls because neither may run in a transaction block, which a
    // single string holding both would form. FORCE ends sessions still open on the old database.
    for (const std::string& statement :
         {"DROP DATABASE IF EXISTS \"" + name + "\" WITH (FORCE)",
          "CREATE DATABASE \"" + name +
              "\" TEMPLATE template0 ENCODING 'UTF8' LC_COLLATE 'C' LC_CTYPE 'C'"}) {
        PGresult* result = ::PQexec(connection, statement.c_str());
        const bool ok = ::PQresultStatus(result) == PGRES_COMMAND_OK;
        std::string error = ::PQresultErrorMessage(result);
        ::PQclear(result);
        if (!ok) return engine::Error{statement + ": " + error};
    }
    return Url(name);
}
