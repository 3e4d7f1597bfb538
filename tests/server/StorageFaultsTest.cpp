// Storage failures that may pass (a full disk, the database's folder gone, a
// lock held by another process, PostgreSQL stopped) are answered 503 with
// Retry-After, reads and writes alike, and the log says so when they start
// and when they end: once per change, never once a request.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/TempFolder.h"
#include "common/PostgresServer.h"
#include "server/gateway/OpenGateway.h"
#include "tests/server/TestStores.h"

namespace {

using server::Endpoint;
using server::Reply;

constexpr int kRequestsPerPhase = 6;
// The gateway says a failure is over after a success this long past the last one.
constexpr int kQuietMs = 50;

void WaitPastTheQuietTime() {
    std::this_thread::sleep_for(std::chrono::milliseconds(2 * kQuietMs));
}

std::string InsertOf(int n) {
    // 240 characters: a page holds few of them, so the cap below fills soon.
    std::string text = "card " + std::to_string(n) + " ";
    text.resize(240, 'x');
    return "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('w" + std::to_string(n % 7) +
           "', 'English', '" + text + "')";
}

const char* const kReads[] = {
    "SELECT id,question FROM Quorbel WHERE language = 'English' ORDER BY RANDOM() LIMIT 5",  // cached
    "SELECT id,good FROM Quorbel WHERE id = 1",                                              // a counter
    "SELECT id,content FROM QuorbelFromUser WHERE user = 'w1' LIMIT 3",                      // custom cards
};
const char* const kLike = "UPDATE Quorbel SET good = good+1 WHERE id = 1";

// A gateway whose log is kept, on a store with one card.
class Faults {
public:
    explicit Faults(server::GatewayOptions options, const server::storage::DbLocation& location,
                    const std::function<std::string(const std::string&)>& query) {
        options.log = [this](std::string_view line) {
            std::lock_guard lock(mutex);
            lines.emplace_back(line);
        };
        auto opened = server::OpenGateway(location, options);
        if (!opened) {
            ADD_FAILURE() << opened.ErrorText();
            return;
        }
        gateway = std::move(opened.Value());
        const std::string seeded = query(
            "INSERT INTO Quorbel (id, language, question, gender, age, round, minplayer, mode, soft) "
            "VALUES (1, 'English', 'q', 'B', 'B', 1, 2, 0, 0)");
        EXPECT_EQ(seeded, "");
    }

    Reply Read(const char* statement) { return gateway->Handle(Endpoint::Content, statement, std::nullopt); }
    Reply Like() { return gateway->Handle(Endpoint::StatementPost, kLike, std::nullopt); }
    Reply Insert(int n) { return gateway->Handle(Endpoint::CardInsert, InsertOf(n), std::nullopt); }

    std::size_t LogSize() {
        std::lock_guard lock(mutex);
        return lines.size();
    }
    std::string LogSince(std::size_t from) {
        std::lock_guard lock(mutex);
        std::string out;
        for (std::size_t i = from; i < lines.size(); ++i) out += lines[i] + "\n";
        return out;
    }

    // Every read and a like answered 503 with Retry-After, several times over.
    void ExpectAllUnavailable(const std::string& fault, bool reads = true) {
        for (int i = 0; i < kRequestsPerPhase; ++i) {
            std::vector<Reply> replies{Like(), Insert(1000 + i)};
            if (reads)
                for (const char* read : kReads) replies.push_back(Read(read));
            for (const Reply& reply : replies) {
                EXPECT_EQ(reply.status, 503) << fault << ": " << reply.body;
                EXPECT_GT(reply.retryAfterSeconds, 0) << fault;
            }
        }
    }
    void ExpectReadsAnswered(const std::string& fault) {
        for (const char* read : kReads) {
            const Reply reply = Read(read);
            EXPECT_EQ(reply.status, 200) << fault << ": " << read << " -> " << reply.body;
        }
    }

private:
    // Before the gateway, so they outlive its threads, which may log until it is destroyed.
    std::mutex mutex;
    std::vector<std::string> lines;

public:
    std::unique_ptr<server::Gateway> gateway;
};

// Retries `request` until it is answered 200, for a few seconds at most.
Reply Eventually(const std::function<Reply()>& request) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    Reply reply = request();
    while (reply.status != 200 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        reply = request();
    }
    return reply;
}

class SqliteFaults : public ::testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directory(folder); }
    server::GatewayOptions Options() const {
        server::GatewayOptions options;
        options.busyTimeoutMs = 100;
        options.maxCustomCards = 100000;
        options.readers = 2;
        options.recoveryQuietMs = kQuietMs;
        return options;
    }
    std::unique_ptr<Faults> Open(server::GatewayOptions options) {
        server::storage::DbLocation location;
        location.file = db;
        return std::make_unique<Faults>(std::move(options), location, [this](const std::string& sql) {
            return teststore::QuerySqlite(db, sql);
        });
    }

    TempFolder dir;
    const std::filesystem::path folder = dir.Path() / "data";
    const std::filesystem::path db = folder / "content.db";
};

// The file grows to its cap as a full disk stops it: writes are 503 while
// reads go on, and once cards are deleted the space is used again.
TEST_F(SqliteFaults, AFullDiskAnswersWrites503OnceSaidAndTheyComeBack) {
    server::GatewayOptions options = Options();
    options.sqliteMaxPages = 48;
    auto faults = Open(options);
    ASSERT_TRUE(faults->gateway);
    std::vector<std::string> ids;
    Reply full;
    for (int n = 0; n < 2000; ++n) {
        full = faults->Insert(n);
        if (full.status != 200) break;
        ids.push_back(full.body);
    }
    ASSERT_GT(ids.size(), 10u) << "the cap left no room at all";
    EXPECT_EQ(full.status, 503) << full.body;
    EXPECT_GT(full.retryAfterSeconds, 0);
    const std::size_t failing = faults->LogSize();
    for (int i = 0; i < kRequestsPerPhase; ++i) {
        const Reply reply = faults->Insert(5000 + i);
        EXPECT_EQ(reply.status, 503) << reply.body;
        EXPECT_GT(reply.retryAfterSeconds, 0);
    }
    faults->ExpectReadsAnswered("a full disk");
    EXPECT_EQ(faults->LogSince(failing), "") << "a full disk is said once, not once a write";

    // Deleting is a write too: the first one past the quiet time says writes work again.
    WaitPastTheQuietTime();
    const std::size_t before = faults->LogSize();
    for (std::size_t i = 0; i < ids.size() / 2; ++i) {
        const Reply deleted =
            faults->gateway->Handle(Endpoint::StatementPost,
                                    "DELETE FROM QuorbelFromUser WHERE id = " + ids[i] + " AND user = 'w" +
                                        std::to_string(static_cast<int>(i) % 7) + "'",
                                    std::nullopt);
        ASSERT_EQ(deleted.status, 200) << deleted.body;
    }
    for (int i = 0; i < kRequestsPerPhase; ++i) EXPECT_EQ(faults->Insert(6000 + i).status, 200);
    const std::string recovered = faults->LogSince(before);
    EXPECT_EQ(std::count(recovered.begin(), recovered.end(), '\n'), 1) << recovered;
}

// The folder is removed under the running server: nothing can be read or
// written any more, and every request is told to come back later.
TEST_F(SqliteFaults, TheFolderGoneAnswersReadsAndWrites503SaidOnce) {
    auto faults = Open(Options());
    ASSERT_TRUE(faults->gateway);
    ASSERT_EQ(faults->Insert(1).status, 200);
    faults->ExpectReadsAnswered("before");
    const std::size_t before = faults->LogSize();
    std::filesystem::remove_all(folder);
    faults->ExpectAllUnavailable("the folder gone");
    // A load balancer is told too, and sends its clients elsewhere.
    std::promise<bool> healthy;
    faults->gateway->Health([&](bool answer) { healthy.set_value(answer); });
    EXPECT_FALSE(healthy.get_future().get());
    const std::string said = faults->LogSince(before);
    // One line for the reads, one for the writes.
    EXPECT_LE(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_GE(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

// Another process holds the database's write lock past the lock time-out:
// writes are 503 (reads go on: WAL readers never wait for a writer) until it
// lets go, then they work again by themselves.
TEST_F(SqliteFaults, AWriteLockHeldElsewhereIsSaidOnceGoingAndOnceBack) {
    auto faults = Open(Options());
    ASSERT_TRUE(faults->gateway);
    ASSERT_EQ(faults->Insert(1).status, 200);
    const std::size_t before = faults->LogSize();

    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    faults->ExpectAllUnavailable("a lock held elsewhere", false);
    faults->ExpectReadsAnswered("a lock held elsewhere");
    const std::string failing = faults->LogSince(before);
    EXPECT_EQ(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;

    ASSERT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
    EXPECT_EQ(Eventually([&] { return faults->Like(); }).status, 200);
    WaitPastTheQuietTime();
    const std::size_t released = faults->LogSize();
    for (int i = 0; i < kRequestsPerPhase; ++i) EXPECT_EQ(faults->Like().status, 200);
    const std::string recovered = faults->LogSince(released);
    EXPECT_EQ(std::count(recovered.begin(), recovered.end(), '\n'), 1) << recovered;
}

// The log without the lines of the connection listening for catalogue
// changes, which goes and comes back with the database too.
std::string WithoutListener(const std::string& log) {
    std::string out;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        end = end == std::string::npos ? log.size() : end + 1;
        const std::string line = log.substr(start, end - start);
        if (line.find("catalogue changes") == std::string::npos) out += line;
        start = end;
    }
    return out;
}

// PostgreSQL stopped and started again: 503 with Retry-After meanwhile, one
// line when it goes and one when it is back, for reads and for writes.
TEST(PostgresFaults, TheServerStoppedIsSaidOnceGoingAndOnceBack) {
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    TESTSTORE_MAKE(store, teststore::StoreKind::Postgres, dir.Path());
    PostgresServer& postgres = *PostgresServer::Shared();
    server::GatewayOptions options;
    options.waitTimeoutMs = 1000;
    options.poolConnections = 3;
    options.recoveryQuietMs = kQuietMs;
    Faults faults(options, store->location, [&](const std::string& sql) { return store->Query(sql); });
    ASSERT_TRUE(faults.gateway);
    ASSERT_EQ(faults.Insert(1).status, 200);
    faults.ExpectReadsAnswered("before");
    const std::size_t before = faults.LogSize();

    ASSERT_TRUE(postgres.Stop().Ok()) << postgres.Log();
    faults.ExpectAllUnavailable("PostgreSQL stopped");
    const std::string failing = WithoutListener(faults.LogSince(before));
    EXPECT_LE(std::count(failing.begin(), failing.end(), '\n'), 2) << failing;
    EXPECT_GE(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;

    ASSERT_TRUE(postgres.Resume().Ok()) << postgres.Log();
    const std::size_t resumed = faults.LogSize();
    EXPECT_EQ(Eventually([&] { return faults.Like(); }).status, 200);
    for (const char* read : kReads)
        EXPECT_EQ(Eventually([&] { return faults.Read(read); }).status, 200) << read;
    WaitPastTheQuietTime();
    for (int i = 0; i < kRequestsPerPhase; ++i) {
        EXPECT_EQ(faults.Like().status, 200);
        for (const char* read : kReads) EXPECT_EQ(faults.Read(read).status, 200) << read;
    }
    const std::string recovered = WithoutListener(faults.LogSince(resumed));
    EXPECT_LE(std::count(recovered.begin(), recovered.end(), '\n'), 2) << recovered;
    EXPECT_GE(std::count(recovered.begin(), recovered.end(), '\n'), 1) << recovered;
}

}  // namespace
