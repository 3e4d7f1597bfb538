// Two content servers on one PostgreSQL database, as behind a load balancer:
// likes sent to both at once are all counted, what one server stores the
// other answers at once, and an operator's hide from the command line reaches
// both warm caches (told by a notification, or at the latest by the periodic
// read of the generation).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "app/net/Statements.h"
#include "base/Protocol.h"
#include "tests/server/StoreTestSupport.h"

namespace {

using httptest::HttpsClient;
using httptest::HttpsResult;
using storetest::Post;
using storetest::RowsOf;

class TwoInstances : public ::testing::Test {
protected:
    void SetUp() override {
        auto url = storetest::CataloguedPostgres("instances");
        ASSERT_TRUE(url) << url.ErrorText();
        db = url.Value();
        for (auto& server : servers) {
            auto started = storetest::Serve(db, {}, 8);
            ASSERT_TRUE(started) << started.ErrorText();
            server = std::move(started.Value());
        }
    }

    // The card's like counter as server `which` answers it.
    long Good(int which, int card) {
        // Each server has its own certificate, so a client is made for the server it is going to
        // ask.
        HttpsClient client(servers[which]->Certificate().certFile);
        const HttpsResult r = Post(client, *servers[which], base::kContentPath,
                                   "SELECT good FROM Quorbel WHERE id = " + std::to_string(card));
        EXPECT_EQ(r.status, 200) << r.body;
        const std::string prefix = "[{\"good\":";
        // An empty list or an error body does not start this way and gives -1, which no real count
        // of likes is. Otherwise stol reads the digits after the prefix and stops at the brace:
        // [{"good":12}] gives 12.
        if (r.body.rfind(prefix, 0) != 0) return -1;
        return std::stol(r.body.substr(prefix.size()));
    }

    // The id of the first English card server `which` deals in id order.
    std::string FirstCard(int which) {
        HttpsClient client(servers[which]->Certificate().certFile);
        const HttpsResult r = Post(client, *servers[which], base::kContentPath,
                                   "SELECT id FROM Quorbel WHERE language = 'English' ORDER BY id LIMIT 1");
        return r.status == 200 ? r.body : "status " + std::to_string(r.status);
    }

    // Waits (boundedly) until what both servers deal first passes `seen`.
    bool BothDeal(const std::function<bool(const std::string&)>& seen) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (int which = 0; which < 2; ++which)
            while (!seen(FirstCard(which))) {
                if (std::chrono::steady_clock::now() >= until) return false;
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        return true;
    }

    std::string db;
    std::unique_ptr<ServerProcess> servers[2];
};

// 32 clients send 200 likes each, even-numbered ones to server 0 and odd-numbered ones to server
// 1: 3200 through each and 6400 in all. If a server read the counter and wrote it back in separate
// steps, simultaneous likes would overwrite each other and the total would fall short.
TEST_F(TwoInstances, ConcurrentLikesThroughBothAreCountedExactly) {
    constexpr int kClients = 32, kLikes = 200, kCard = 1;
    // The final checks use the difference from this reading, so the card need not start at zero.
    const long before = Good(0, kCard);
    ASSERT_GE(before, 0);
    std::atomic<int> failures{0};
    std::atomic<long> answered[2] = {0, 0};
    // The lambda takes c by value because the loop changes it while threads are starting. The rest
    // is captured by reference and stays alive because every thread is joined before the test goes
    // on.
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c)
        clients.emplace_back([&, c] {
            const int which = c % 2;
            HttpsClient client(servers[which]->Certificate().certFile);
            for (int i = 0; i < kLikes; ++i) {
                const HttpsResult r =
                    Post(client, *servers[which], base::kStatementPostPath, net::LikeStatement(kCard));
                // A body of "1" means one row was changed. The threads only count in atomics; the
                // assertions wait until after the join.
                if (r.transportOk && r.status == 200 && r.body == "1")
                    ++answered[which];
                else
                    ++failures;
            }
        });
    for (std::thread& t : clients) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(answered[0].load(), kClients / 2 * kLikes);
    EXPECT_EQ(answered[1].load(), kClients / 2 * kLikes);
    // Both servers read the one counter: nothing cached, nothing lost.
    EXPECT_EQ(Good(0, kCard) - before, kClients * kLikes);
    EXPECT_EQ(Good(1, kCard) - before, kClients * kLikes);
}

// Twenty turns with the roles swapped each time: on even turns server 0 writes and server 1 reads,
// on odd turns the reverse. There is no pause between a write and the read that follows, so a
// server answering from its own cached copy would fail.
TEST_F(TwoInstances, WhatOneStoresTheOtherAnswersAtOnce) {
    HttpsClient a(servers[0]->Certificate().certFile), b(servers[1]->Certificate().certFile);
    const std::string writer = "2718281828459045235";
    for (int i = 0; i < 20; ++i) {
        // Turn about: each server in turn writes, the other reads straight after.
        HttpsClient& writes = i % 2 ? b : a;
        // Client and server have to be swapped together, since each client was made with the
        // certificate of one server.
        HttpsClient& reads = i % 2 ? a : b;
        const ServerProcess& writing = *servers[i % 2];
        const ServerProcess& reader = *servers[1 - i % 2];
        const std::string text = "card " + std::to_string(i);
        const HttpsResult inserted =
            Post(writes, writing, base::kInsertPath, net::InsertCustomStatement(writer, "English", text));
        ASSERT_EQ(inserted.status, 200) << inserted.body;
        // The insert answers with the new card's id as plain text.
        const int id = std::stoi(inserted.body);
        HttpsResult read =
            Post(reads, reader, base::kContentPath, net::CustomFetchStatement(writer, "English"));
        std::vector<std::string> rows = RowsOf(read.body);
        ASSERT_FALSE(rows.empty()) << read.body;
        // The new card is expected last, after the cards that earlier turns left behind.
        EXPECT_EQ(rows.back(), "{\"id\":" + std::to_string(id) + ",\"content\":\"" + text + "\",\"ison\":1}");

        // An edit through the reader, read back through the writer.
        ASSERT_EQ(Post(reads, reader, base::kStatementPostPath,
                       net::EditCustomStatement(id, text + " edited", writer))
                      .body,
                  "1");
        read = Post(writes, writing, base::kContentPath, net::EditorListStatement(writer));
        // The search includes both quotes around the text, so "card 1 edited" cannot be mistaken
        // for "card 11 edited".
        EXPECT_NE(read.body.find("\"content\":\"" + text + " edited\""), std::string::npos) << read.body;
        // True for turns 3, 7, 11, 15 and 19, all of them odd, so server 1 does the deleting and
        // server 0 must no longer list the card.
        if (i % 4 == 3) {
            ASSERT_EQ(
                Post(writes, writing, base::kStatementPostPath, net::DeleteCustomStatement(id, writer)).body,
                "1");
            read = Post(reads, reader, base::kContentPath, net::EditorListStatement(writer));
            // The comma after the number keeps id 1 from matching id 12.
            EXPECT_EQ(read.body.find("\"id\":" + std::to_string(id) + ","), std::string::npos) << read.body;
        }
    }
    const HttpsResult list = Post(a, *servers[0], base::kContentPath, net::EditorListStatement(writer));
    // Twenty cards written, less the five deleted.
    EXPECT_EQ(RowsOf(list.body).size(), 15u);
}

TEST_F(TwoInstances, AHideFromTheCommandLineReachesBothWarmCachesAndShowBringsItBack) {
    const std::string first = FirstCard(0);
    ASSERT_EQ(FirstCard(1), first);  // both caches warm
    const std::vector<std::string> rows = RowsOf(first);
    ASSERT_EQ(rows.size(), 1u) << first;
    const std::string id = rows[0].substr(rows[0].find(':') + 1, rows[0].find('}') - rows[0].find(':') - 1);

    ASSERT_TRUE(storetest::RunContentServer({"moderation", "--db", db, "hide", id}));
    EXPECT_TRUE(BothDeal([&](const std::string& now) {
        return now != first && now.rfind("[{\"id\":", 0) == 0;
    })) << "a server still deals the hidden card: "
        << FirstCard(0) << " " << FirstCard(1);

    ASSERT_TRUE(storetest::RunContentServer({"moderation", "--db", db, "show", id}));
    EXPECT_TRUE(BothDeal([&](const std::string& now) { return now == first; }))
        << FirstCard(0) << " " << FirstCard(1);
}

}  // namespace
