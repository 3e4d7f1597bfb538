// Runs the real content server (build/bin/contentserver) as a child process
// for integration tests: a temporary folder holds its database (imported from
// catalogue files, or new and empty) and a test certificate; it listens on a
// port of the system's choosing on 127.0.0.1, which is read from its
// "listening on https://127.0.0.1:PORT" line. The program is looked up in
// ProjectBinDir().
#pragma once

#include "base/Result.h"
#include "base/TempFolder.h"
#include "common/TestCertificate.h"

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct ServerProcessOptions {
    // Imported with `contentserver import` before the first start; none: an empty database.
    std::vector<std::filesystem::path> catalogueFiles;
    unsigned threads = 4;
    // What `--db` names (import and serve); empty: content.db in the folder.
    std::string database;
    // More arguments for `contentserver serve`.
    std::vector<std::string> extraArguments;
    // The server's certificate and key; none: a new self-signed one in the folder.
    std::optional<TestCertificate> certificate;
};

class ServerProcess {
public:
    // Makes the folder, the certificate and the database, then starts the
    // server and waits until it listens.
    static engine::Result<std::unique_ptr<ServerProcess>> Start(ServerProcessOptions options = {});

    // Kills a server that is still running and removes the folder.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t Port() const { return port; }
    // "https://127.0.0.1:PORT"; append an endpoint path.
    std::string BaseUrl() const;
    const TestCertificate& Certificate() const { return certificate; }
    const std::filesystem::path& DatabasePath() const { return databasePath; }
    // The `--db` argument the server runs with.
    const std::string& DatabaseArgument() const { return database; }
    const std::filesystem::path& Folder() const { return folder; }
    pid_t Pid() const { return pid; }
    bool Running() const { return pid > 0; }

    // SIGTERM, then waits for the exit (SIGKILL after timeoutMs). Returns the
    // exit code, or 128 + the signal number when a signal ended it.
    int Terminate(int timeoutMs = 30000);
    // SIGKILL, as a crash would; reaps the process.
    void Kill();
    // Starts the server again on the same database (a new port).
    engine::Result<void> Restart();

    // What the server wrote so far: standard output (the listening line and
    // the access log) and standard error.
    std::string Output() const;
    std::string Errors() const;

private:
    ServerProcess() = default;
    engine::Result<void> Launch();
    int WaitForExit(int timeoutMs);

    ServerProcessOptions options;
    TempFolder temp{"fendry-server"};
    std::filesystem::path folder = temp.Path();
    std::filesystem::path databasePath;
    std::string database;
    std::filesystem::path binary;
    TestCertificate certificate;
    pid_t pid = -1;
    std::uint16_t port = 0;
    int launches = 0;
};

// Where the test programs find the project's binaries: $FENDRY_BIN_DIR, or
// the bin folder of the build they were built in.
std::filesystem::path ProjectBinDir();

// Runs a program to completion with its output captured; returns its exit code
// (128 + signal when killed) and fills output with standard output and error.
int RunProgram(const std::vector<std::string>& arguments, std::string& output);
