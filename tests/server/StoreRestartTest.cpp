// The PostgreSQL server stopped and started again under a content server in
// use: while it is away every request is answered 503 without waiting long,
// the content server finds it again by itself, and every like and insert it
// acknowledged is in the database afterwards.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/net/Statements.h"
#include "base/Protocol.h"
#include "tests/server/StoreTestSupport.h"

namespace {

using Clock = std::chrono::steady_clock;
using httptest::HttpsClient;
using httptest::HttpsResult;
using storetest::Post;

// One request as its client saw it. The clients only record; the judgement comes after they have
// stopped, by comparing start and end with the moments at which the database went away and came
// back.
struct Sent {
    enum class Kind { Like, Insert, Read } kind;
    Clock::time_point start, end;
    long status = 0;
    std::string body;
    std::string content;  // an insert's text
};

// The one value of a query, read from the database itself.
std::string Query(const std::string& url, const std::string& sql) {
    // The connection is closed by the unique_ptr on return. The result has no such owner and is
    // cleared by hand, after its value has been copied into a string, because PQgetvalue points
    // into the result's own memory.
    std::unique_ptr<PGconn, decltype(&::PQfinish)> db(::PQconnectdb(url.c_str()), &::PQfinish);
    PGresult* result = ::PQexec(db.get(), sql.c_str());
    // Anything but exactly one row becomes a text beginning with "error: ". Where a number is
    // expected, std::stol throws on that text, so a failed query cannot pass for a count.
    std::string out = ::PQresultStatus(result) == PGRES_TUPLES_OK && ::PQntuples(result) == 1
                          ? ::PQgetvalue(result, 0, 0)
                          : "error: " + std::string(::PQerrorMessage(db.get()));
    ::PQclear(result);
    return out;
}

TEST(StoreRestart, OutageIsAnswered503AndServiceReturnsWithNothingLost) {
    PostgresServer& database = storetest::Postgres();
    auto url = storetest::CataloguedPostgres("restart");
    ASSERT_TRUE(url) << url.ErrorText();
    constexpr int kPoolWaitMs = 1000;
    // Two clients insert under one writer for the whole run, so the card limit is set far above
    // what they can reach. A refusal by the limit would break the check that everything is
    // answered 200 after recovery.
    auto started = storetest::Serve(
        url.Value(), {"--pool-wait", std::to_string(kPoolWaitMs), "--max-cards-per-writer", "1000000"}, 4);
    ASSERT_TRUE(started) << started.ErrorText();
    ServerProcess& server = *started.Value();
    const std::string writer = "5555555555555555555";
    const int card = 1;
    // Only the growth of the counter over this value is compared with the likes sent below.
    const long goodBefore = std::stol(Query(url.Value(), "SELECT good FROM \"Quorbel\" WHERE id = 1"));

    // Guards sent while the clients run. After they are joined the main thread reads it without
    // the lock.
    std::mutex mutex;
    std::vector<Sent> sent;
    std::atomic<bool> stop{false};
    std::atomic<int> inserts{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < 8; ++c)
        clients.emplace_back([&, c] {
            HttpsClient client(server.Certificate().certFile);
            // Of the eight clients, 0 to 4 send likes, 5 and 6 insert, and 7 reads.
            const Sent::Kind kind = c < 5 ? Sent::Kind::Like : c < 7 ? Sent::Kind::Insert : Sent::Kind::Read;
            while (!stop) {
                Sent s{kind, Clock::now(), {}, 0, {}, {}};
                HttpsResult r;
                if (kind == Sent::Kind::Like) {
                    r = Post(client, server, base::kStatementPostPath, net::LikeStatement(card));
                } else if (kind == Sent::Kind::Insert) {
                    // The shared counter makes each text unique, so a stored card can be matched
                    // to the very insert that was acknowledged with its id.
                    s.content = "written under load " + std::to_string(inserts++);
                    r = Post(client, server, base::kInsertPath,
                             net::InsertCustomStatement(writer, "English", s.content));
                } else {
                    r = Post(client, server, base::kContentPath,
                             net::CustomFetchStatement(writer, "English"));
                }
                s.end = Clock::now();
                // A request that got no HTTP answer is recorded as -1, which fails both the 503
                // and the 200 checks.
                s.status = r.transportOk ? r.status : -1;
                s.body = r.body;
                {
                    std::lock_guard lock(mutex);
                    sent.push_back(std::move(s));
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    HttpsClient health(server.Certificate().certFile);
    const auto healthz = [&] { return health.Send(server.BaseUrl() + "/healthz", "", "", "GET").status; };

    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_EQ(healthz(), 200);
    ASSERT_TRUE(database.Stop());
    // Taken once Stop has returned, as "resuming" is taken before Resume is called and "up" after
    // it. Requests that overlap either change may be answered both ways and fall outside the
    // strict checks.
    const Clock::time_point down = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(healthz(), 503);
    const Clock::time_point resuming = Clock::now();
    const auto resumed = database.Resume();
    const Clock::time_point up = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    EXPECT_EQ(healthz(), 200);
    stop = true;
    for (std::thread& t : clients) t.join();
    // Checked only after the threads are joined: a failed ASSERT leaves the test at once, and
    // destroying a thread that is still joinable terminates the whole program.
    ASSERT_TRUE(resumed) << resumed.ErrorText() << database.Log();

    // While the database was away: 503 for all, none held past the pool's wait.
    // From 2 s after it was back: everything served again.
    const auto recovered = up + std::chrono::seconds(2);
    int during = 0, after = 0, likesAcknowledged = 0, likesSent = 0;
    std::map<std::string, std::string> inserted;  // id -> text
    std::chrono::milliseconds slowest{0};
    for (const Sent& s : sent) {
        // Only a request that lies wholly within the outage must be answered 503. One that began
        // before it may still have been served.
        if (s.start >= down && s.end <= resuming) {
            ++during;
            EXPECT_EQ(s.status, 503) << s.body;
            slowest =
                std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(s.end - s.start));
        }
        if (s.start >= recovered) {
            ++after;
            EXPECT_EQ(s.status, 200) << s.body;
        }
        if (s.kind == Sent::Kind::Like) {
            ++likesSent;
            likesAcknowledged += s.status == 200 && s.body == "1";
        }
        // The body of an accepted insert is the new card's id, which becomes the key for the
        // lookup in the database.
        if (s.kind == Sent::Kind::Insert && s.status == 200) inserted[s.body] = s.content;
    }
    // How long after the database was back the first request was served.
    Clock::time_point firstServed = Clock::time_point::max();
    // If nothing was served after the return, firstServed stays at its maximum and the bound of
    // two seconds fails.
    for (const Sent& s : sent)
        if (s.start >= up && s.status == 200) firstServed = std::min(firstServed, s.end);
    const auto back = std::chrono::duration_cast<std::chrono::milliseconds>(firstServed - up);
    EXPECT_LT(back, std::chrono::seconds(2));
    RecordProperty("requests_during_outage", during);
    RecordProperty("slowest_outage_answer_ms", static_cast<int>(slowest.count()));
    RecordProperty("served_again_after_ms", static_cast<int>(back.count()));
    // The status checks in the loop hold trivially for an empty set, so enough requests must have
    // fallen into each period.
    EXPECT_GT(during, 50);
    EXPECT_GT(after, 50);
    // The bound is the pool's wait plus half a second for the rest of the request, 1500 ms in all.
    EXPECT_LT(slowest.count(), kPoolWaitMs + 500);

    // Every acknowledged write is there; a write answered 503 may or may not be.
    const long good = std::stol(Query(url.Value(), "SELECT good FROM \"Quorbel\" WHERE id = 1")) - goodBefore;
    // With 900 likes acknowledged out of 1000 sent, any growth from 900 to 1000 passes. Less means
    // an acknowledged like was lost, more that one was counted twice.
    EXPECT_GE(good, likesAcknowledged);
    EXPECT_LE(good, likesSent);
    ASSERT_FALSE(inserted.empty());
    // The aggregate builds one object from id to text, with the ids as string keys just as the map
    // above holds them. An error text or an empty result does not parse to an object and is caught
    // by the next check.
    const auto stored = nlohmann::json::parse(
        Query(url.Value(), "SELECT json_object_agg(id, content) FROM \"QuorbelFromUser\" WHERE \"user\" = '" +
                               writer + "'"),
        nullptr, false);
    ASSERT_TRUE(stored.is_object());
    for (const auto& [id, text] : inserted) {
        ASSERT_TRUE(stored.contains(id)) << "acknowledged insert " << id << " is lost";
        EXPECT_EQ(stored[id], text);
    }
}

}  // namespace
