// Many callers at once: no like is lost, and every insert answered with an id
// is stored under that id.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "tests/server/GatewayTestSupport.h"

namespace {

using gatewaytest::GatewayFixture;
using server::Endpoint;

// Every test of this file runs on both stores.
class GatewayConcurrency : public GatewayFixture {};

TEST_P(GatewayConcurrency, ThirtyTwoThreadsOfLikesLoseNone) {
    constexpr int kThreads = 32;
    constexpr int kLikes = 200;
    // Shared by all threads, hence atomic. The threads only count failures, and the main thread
    // asserts once they are done.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and stays alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLikes; ++i) {
                // Some threads read cards in between, as games do.
                if (t % 4 == 0 && Content("SELECT id,good FROM Quorbel WHERE id = 1").status != 200)
                    ++failures;
                const server::Reply r = Post("UPDATE Quorbel SET good = good+1 WHERE id=1");
                if (r.status != 200 || r.body != "1") ++failures;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // 32 threads with 200 likes each must give exactly 6400; two updates that overwrote each other
    // would leave less.
    EXPECT_EQ(Query("SELECT good FROM Quorbel WHERE id = 1"), std::to_string(kThreads * kLikes) + "\n");
    EXPECT_EQ(Query("SELECT good FROM Quorbel WHERE id = 2"), "0\n");
}

TEST_P(GatewayConcurrency, ConcurrentInsertsGetDistinctIdsThatAreAllStored) {
    constexpr int kThreads = 8;
    constexpr int kInserts = 50;
    // Sized before the threads start, so each one appends only to its own inner list and no lock
    // is needed.
    std::vector<std::vector<std::string>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kInserts; ++i) {
                // Thread and round make each text unique, such as "card 3-17", so a stored row can
                // be traced to the one insert that made it.
                const std::string content = "card " + std::to_string(t) + "-" + std::to_string(i);
                const server::Reply r =
                    Insert("INSERT INTO `QuorbelFromUser` (`user`,`language`,`content`) VALUES ('w" +
                           std::to_string(t) + "','English','" + content + "');");
                // Joined with a bar to match the form in which Query prints a row's columns, so
                // both sides can be compared as text.
                if (r.status == 200) ids[t].push_back(r.body + "|" + content);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::set<std::string> answered;
    std::set<std::string> distinctIds;
    for (const auto& list : ids) {
        EXPECT_EQ(list.size(), static_cast<std::size_t>(kInserts));
        for (const auto& entry : list) {
            answered.insert(entry);
            distinctIds.insert(entry.substr(0, entry.find('|')));
        }
    }
    // 8 * 50 = 400 ids; two inserts answered with the same id would make the set smaller.
    EXPECT_EQ(distinctIds.size(), static_cast<std::size_t>(kThreads * kInserts));
    std::set<std::string> stored;
    const std::string rows = Query("SELECT id, content FROM QuorbelFromUser");
    // Each row ends in a newline, so the next one starts just after it. With no rows the loop does
    // not run.
    for (std::size_t start = 0; start < rows.size();) {
        const std::size_t end = rows.find('\n', start);
        stored.insert(rows.substr(start, end - start));
        start = end + 1;
    }
    // Equality works both ways: no answered card is missing or stored under another id, and no
    // unanswered card was stored.
    EXPECT_EQ(stored, answered);
}

INSTANTIATE_TEST_SUITE_P(Stores, GatewayConcurrency, teststore::kBothStores, teststore::KindName);

}  // namespace
