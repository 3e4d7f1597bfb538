// The private PostgreSQL server the store tests run on, and the gateway's
// statements compiled for both databases: the same rows in a SQLite file and
// a PostgreSQL database must answer every statement alike.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/PostgresServer.h"

namespace {

using Connection = std::unique_ptr<PGconn, decltype(&::PQfinish)>;

Connection Connect(const std::string& url) {
    return Connection(::PQconnectdb(url.c_str()), &::PQfinish);
}

// The single value of a one-row answer, or the error text prefixed by "error: ".
std::string Scalar(PGconn* connection, const std::string& sql) {
    PGresult* result = ::PQexec(connection, sql.c_str());
    std::string out;
    const ExecStatusType status = ::PQresultStatus(result);
    if (status == PGRES_TUPLES_OK && ::PQntuples(result) == 1)
        out = ::PQgetvalue(result, 0, 0);
    else if (status == PGRES_COMMAND_OK)
        out = ::PQcmdTuples(result);
    else
        out = "error: " + std::string(::PQresultErrorMessage(result));
    ::PQclear(result);
    return out;
}

PostgresServer& Server() {
    std::string why;
    PostgresServer* server = PostgresServer::Shared(&why);
    if (!server) {
        ADD_FAILURE() << "the private PostgreSQL server did not start: " << why;
        std::abort();
    }
    return *server;
}

TEST(PostgresServer, ServesCUtf8DatabasesOnItsSocketOnly) {
    auto url = Server().CreateDatabase("smoke");
    ASSERT_TRUE(url) << url.ErrorText();
    Connection db = Connect(url.Value());
    ASSERT_EQ(::PQstatus(db.get()), CONNECTION_OK) << ::PQerrorMessage(db.get());
    EXPECT_EQ(Scalar(db.get(), "SHOW listen_addresses"), "");
    EXPECT_EQ(Scalar(db.get(),
                     "SELECT pg_encoding_to_char(encoding) || ' ' || datcollate || ' ' || datctype "
                     "FROM pg_database WHERE datname = current_database()"),
              "UTF8 C C");
    // Byte order, as SQLite's: upper case before lower case, 'é' after 'z'.
    EXPECT_EQ(Scalar(db.get(),
                     "SELECT string_agg(w, ',' ORDER BY w) FROM (VALUES ('b'), ('B'), ('é'), ('z')) v(w)"),
              "B,b,z,é");
    EXPECT_EQ(std::filesystem::status(Server().Folder()).permissions() & std::filesystem::perms::others_all,
              std::filesystem::perms::none);

    // A database made again starts empty.
    EXPECT_EQ(Scalar(db.get(), "CREATE TABLE t (x integer)"), "");
    db.reset();
    ASSERT_TRUE(Server().CreateDatabase("smoke"));
    db = Connect(url.Value());
    EXPECT_EQ(Scalar(db.get(), "SELECT count(*) FROM pg_tables WHERE tablename = 't'"), "0");
    EXPECT_FALSE(Server().CreateDatabase("Robert'); DROP"));
}

TEST(PostgresServer, StopsAndStartsKeepingCommittedRows) {
    auto url = Server().CreateDatabase("outage");
    ASSERT_TRUE(url) << url.ErrorText();
    {
        Connection db = Connect(url.Value());
        ASSERT_EQ(Scalar(db.get(), "CREATE TABLE t (x integer)"), "");
        ASSERT_EQ(Scalar(db.get(), "INSERT INTO t VALUES (7)"), "1");
    }
    ASSERT_TRUE(Server().Stop());
    EXPECT_FALSE(Server().Running());
    Connection refused = Connect(url.Value());
    EXPECT_NE(::PQstatus(refused.get()), CONNECTION_OK);
    ASSERT_TRUE(Server().Resume()) << Server().Log();
    Connection db = Connect(url.Value());
    ASSERT_EQ(::PQstatus(db.get()), CONNECTION_OK) << ::PQerrorMessage(db.get());
    EXPECT_EQ(Scalar(db.get(), "SELECT sum(x) FROM t"), "7");

    // A restart cuts the open connection off; a new one finds the row.
    ASSERT_TRUE(Server().Restart()) << Server().Log();
    EXPECT_NE(Scalar(db.get(), "SELECT 1").rfind("error: ", 0), std::string::npos);
    db = Connect(url.Value());
    EXPECT_EQ(Scalar(db.get(), "SELECT sum(x) FROM t"), "7");
}

bool GoneWithin(const std::filesystem::path& folder, std::chrono::seconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::filesystem::exists(folder)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Whether a server answers on the socket of a folder that no object owns any more.
bool Answers(const std::string& url) {
    Connection db = Connect(url + "&connect_timeout=2");
    return ::PQstatus(db.get()) == CONNECTION_OK;
}

TEST(PostgresServer, LeavesNothingBehindEvenWhenTheProgramDies) {
    std::string url;
    std::filesystem::path folder;
    {
        auto server = PostgresServer::Start();
        ASSERT_TRUE(server) << server.ErrorText();
        url = server.Value()->Url("postgres");
        folder = server.Value()->Folder();
        ASSERT_TRUE(Answers(url));
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_FALSE(Answers(url));

    // A program that dies without a word: its watcher stops the server and
    // removes the folder.
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(report[0]);
        auto server = PostgresServer::Start();
        std::string line = server ? server.Value()->Url("postgres") + "\n" + server.Value()->Folder().string()
                                  : std::string("failed");
        (void)!::write(report[1], line.data(), line.size());
        ::close(report[1]);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(report[1]);
    std::string line;
    char buffer[512];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        line.append(buffer, static_cast<std::size_t>(n));
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    const std::size_t split = line.find('\n');
    ASSERT_NE(split, std::string::npos) << line;
    url = line.substr(0, split);
    folder = line.substr(split + 1);
    EXPECT_TRUE(GoneWithin(folder, std::chrono::seconds(10))) << folder;
    EXPECT_FALSE(Answers(url));
}

}  // namespace
