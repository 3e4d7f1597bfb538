// Child-process control for the content server; see ServerProcess.h. The
// child's output goes to files in its folder, not pipes: a server that logs
// every request must never block on a pipe no one drains.
#include "common/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

// Starts programs with posix_spawn, waits for them with waitpid and reads what they wrote back
// from files. Start prepares the folder, certificate and database, imports catalogue files through
// RunProgram when there are some, and hands over to Launch, which spawns the server and polls its
// output file until the port appears. Terminate and Kill send a signal and reap the child through
// WaitForExit, which sets pid back to -1. A pid above 0 is what marks the server as running, and
// Restart refuses to launch while it is. The launches counter names the log files, so Output and
// Errors read those of the latest launch.
extern char** environ;

namespace {

// A file that is missing or still empty gives an empty string, not an error. Launch relies on this
// when it polls a log the child has not written to yet.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Folds a wait status into one number as a shell does: an exit with 3 gives 3, a death by SIGKILL
// (9) gives 128 + 9 = 137.
int ExitCodeOf(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

// Starts argv with stdout and stderr appended to the given files; the child
// gets default signal handling and an empty signal mask whatever the test
// process has.
engine::Result<pid_t> Spawn(const std::vector<std::string>& arguments, const std::filesystem::path& outFile,
                            const std::filesystem::path& errFile) {
    // These pointers borrow the characters of arguments, which must stay unchanged until the spawn
    // call returns. The list needs at least the program itself, and the closing null ends it.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // RunProgram passes the same file for both streams. Each open has an offset of its own, so
    // without O_APPEND the two streams would overwrite each other's text.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec. Without this reset, a test process that ignores
    // SIGTERM would hand that on to the server.
    for (int signal : {SIGINT, SIGTERM, SIGPIPE, SIGCHLD}) sigaddset(&defaults, signal);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The mask and the default set take effect only through these flags.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    // posix_spawn returns the error number instead of setting errno. It takes argv[0] as a path
    // and does not search PATH.
    int error = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) return engine::Error{"cannot start " + arguments[0] + ": " + std::strerror(error)};
    return pid;
}

}  // namespace

std::filesystem::path ProjectBinDir() {
    if (const char* dir = std::getenv("FENDRY_BIN_DIR"); dir && *dir) return dir;
    return FENDRY_TEST_BIN_DIR;
}

// Gives -1 with output untouched when no temporary file can be made, and -1 with the error text in
// output when the program cannot be started.
int RunProgram(const std::vector<std::string>& arguments, std::string& output) {
    char pattern[] = "/tmp/fendry-run-XXXXXX";
    int fd = ::mkstemp(pattern);
    if (fd < 0) return -1;
    ::close(fd);
    std::filesystem::path file = pattern;
    auto pid = Spawn(arguments, file, file);
    if (!pid) {
        output = pid.ErrorText();
        std::filesystem::remove(file);
        return -1;
    }
    int status = 0;
    // An interrupted wait says nothing about the child, so it is repeated. The file is read only
    // after the child is reaped.
    while (::waitpid(pid.Value(), &status, 0) < 0 && errno == EINTR) {
    }
    output = ReadFile(file);
    std::filesystem::remove(file);
    return ExitCodeOf(status);
}

engine::Result<std::unique_ptr<ServerProcess>> ServerProcess::Start(ServerProcessOptions options) {
    std::unique_ptr<ServerProcess> server(new ServerProcess());
    // The parameter is moved from here, so everything below reads server->options.
    server->options = std::move(options);
    server->databasePath = server->folder / "content.db";
    // databasePath names content.db in the folder even when the options send the server to another
    // database; import and serve both get database.
    server->database =
        server->options.database.empty() ? server->databasePath.string() : server->options.database;
    server->binary = ProjectBinDir() / "contentserver";
    server->certificate =
        server->options.certificate ? *server->options.certificate : MakeTestCertificate(server->folder);
    if (!std::filesystem::exists(server->binary)) {
        return engine::Error{server->binary.string() + " does not exist (is FENDRY_BIN_DIR set?)"};
    }
    if (!server->options.catalogueFiles.empty()) {
        std::vector<std::string> import{server->binary.string(), "import", "--db", server->database};
        for (const auto& file : server->options.catalogueFiles) import.push_back(file.string());
        std::string output;
        int code = RunProgram(import, output);
        if (code != 0)
            return engine::Error{"contentserver import failed (" + std::to_string(code) + "): " + output};
    }
    if (auto launched = server->Launch(); !launched) return engine::Error{launched.ErrorText()};
    return server;
}

engine::Result<void> ServerProcess::Launch() {
    // Counted before the spawn, so each launch has files of its own. The files are appended to,
    // and after a restart the search below would otherwise find the listening line of the earlier
    // run with its old port.
    ++launches;
    std::filesystem::path outFile = folder / ("stdout-" + std::to_string(launches) + ".log");
    std::filesystem::path errFile = folder / ("stderr-" + std::to_string(launches) + ".log");
    std::vector<std::string> arguments{binary.string(), "serve",
                                       "--db",          database,
                                       "--listen",      "127.0.0.1:0",
                                       "--cert",        certificate.certFile.string(),
                                       "--key",         certificate.keyFile.string(),
                                       "--threads",     std::to_string(options.threads)};
    arguments.insert(arguments.end(), options.extraArguments.begin(), options.extraArguments.end());
    auto spawned = Spawn(arguments, outFile, errFile);
    if (!spawned) return engine::Error{spawned.ErrorText()};
    pid = spawned.Value();

    const std::string listening = "listening on https://127.0.0.1:";
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string out = ReadFile(outFile);
        if (std::size_t at = out.find(listening); at != std::string::npos) {
            // The line counts only once its newline is there. The file may be read halfway through
            // a write, and "49" out of "49152" would pass for a port.
            std::size_t end = out.find('\n', at);
            if (end != std::string::npos) {
                port = static_cast<std::uint16_t>(std::stoi(out.substr(at + listening.size())));
                return {};
            }
        }
        int status = 0;
        // A child that dies early is noticed here instead of after 60 s. It has been reaped by
        // then and the system may reuse its number, so pid is cleared before anything can signal
        // it.
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            pid = -1;
            return engine::Error{"contentserver serve exited with " + std::to_string(ExitCodeOf(status)) +
                                 ": " + ReadFile(errFile)};
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Kill();
    return engine::Error{"contentserver serve did not report a port within 60 s: " + ReadFile(errFile)};
}

ServerProcess::~ServerProcess() {
    if (pid > 0) Kill();
}

std::string ServerProcess::BaseUrl() const {
    return "https://127.0.0.1:" + std::to_string(port);
}

// Polls, because waitpid has no timeout of its own. The exit is checked before the deadline, so a
// timeout of 0 still sees a child that has already ended.
int ServerProcess::WaitForExit(int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(pid, &status, WNOHANG);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return -1;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            // SIGKILL cannot be caught, so this wait may block; the result is then normally 137.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    pid = -1;
    return ExitCodeOf(status);
}

int ServerProcess::Terminate(int timeoutMs) {
    if (pid <= 0) return -1;
    ::kill(pid, SIGTERM);
    return WaitForExit(timeoutMs);
}

void ServerProcess::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    WaitForExit(60000);
}

// Keeps the folder, certificate and options and does not import again; Launch reads the new port.
engine::Result<void> ServerProcess::Restart() {
    if (pid > 0) return engine::Error{"the server is still running"};
    return Launch();
}

std::string ServerProcess::Output() const {
    return ReadFile(folder / ("stdout-" + std::to_string(launches) + ".log"));
}
std::string ServerProcess::Errors() const {
    return ReadFile(folder / ("stderr-" + std::to_string(launches) + ".log"));
}
