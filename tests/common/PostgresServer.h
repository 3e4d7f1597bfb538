// A private PostgreSQL server for the tests of one test program: Debian's
// initdb, pg_ctl and postgres (under /usr/lib/postgresql/VERSION/bin, the
// newest one; $FENDRY_PG_BIN names another folder) build a fresh cluster in a
// temporary folder and serve it on a Unix socket in that folder only: no TCP
// listener, so no port is taken. PostgreSQL refuses to run as root, so when
// the tests run as root the cluster and its folder belong to an unprivileged
// user ($FENDRY_PG_USER, else "postgres", which Debian's package makes, else
// "nobody") and the server programs run as that user.
//
// The cluster uses the C locale and UTF-8, so text compares byte by byte
// like SQLite's; every database made here does too. It is tuned to start
// fast and to lose nothing a crash of the server alone could lose: fsync is
// off (a test never survives the machine) but every commit is written before
// it is acknowledged. Connections need no password (trust, socket only).
//
// The server is stopped and the folder removed when the object goes, and,
// should the test program die before that, by a small watcher process that
// notices the program is gone.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/Result.h"

class PostgresServer {
public:
    // Makes the cluster and starts the server; an error names what failed
    // (PostgreSQL not installed, initdb's or the server's own complaint).
    static engine::Result<std::unique_ptr<PostgresServer>> Start();
    // One server for the whole test program, started on first use and
    // stopped at its exit. Null, with the reason in `why`, when it cannot start.
    static PostgresServer* Shared(std::string* why = nullptr);

    // A hot standby streaming from this running server: a copy taken with
    // pg_basebackup -R, in a folder and on a socket of its own, answering
    // reads. Its Stop, Resume and Url are this class's own.
    engine::Result<std::unique_ptr<PostgresServer>> StartReplica() const;
    // The replica of Shared(), started on first use and stopped at exit (before it).
    static PostgresServer* SharedReplica(std::string* why = nullptr);

    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // A new, empty database (letters, digits and '_'; an existing one is
    // dropped first); answers its connection URL.
    engine::Result<std::string> CreateDatabase(const std::string& name);
    // "postgresql:///NAME?host=SOCKETDIR&port=PORT&user=USER": what libpq
    // and `contentserver --db` take.
    std::string Url(const std::string& database) const;

    // The server alone, for outage tests: a fast stop (clients are cut off,
    // committed data kept), a start on the same cluster, or both.
    engine::Result<void> Stop();
    engine::Result<void> Resume();
    engine::Result<void> Restart();
    bool Running() const { return running; }

    const std::filesystem::path& Folder() const { return folder; }
    // The server's log, for a failing test's message.
    std::string Log() const;

private:
    PostgresServer() = default;
    // The folder, its clean-up watcher and the port; no cluster yet.
    static engine::Result<std::unique_ptr<PostgresServer>> Prepare();
    engine::Result<void> Run(const std::string& program, const std::vector<std::string>& arguments,
                             std::string* output = nullptr) const;

    std::filesystem::path bin;
    std::filesystem::path folder;  // the socket, the log and data/
    std::filesystem::path data;
    int port = 0;   // names the socket file only
    uid_t uid = 0;  // whom the server programs run as
    gid_t gid = 0;
    bool switchUser = false;
    bool running = false;
    pid_t watcher = -1;
    int watcherPipe = -1;  // closed when this object goes or the program dies
};
