// What bounds the custom cards' storage beyond the per-writer limit, which a
// client escapes by making up writer ids: the new cards one address may
// store a day (429 beyond), and the custom cards kept in all (507 beyond,
// said in the log once).
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "common/ServerProcess.h"
#include "server/HttpTestSupport.h"
#include "server/gateway/NewCardQuota.h"
#include "tests/server/GatewayTestSupport.h"

namespace {

using gatewaytest::GatewayFixture;
using server::ClientKey;
using server::Reply;

ClientKey Address(unsigned char last) {
    ClientKey key{};
    key[0] = 192;
    key[1] = 0;
    key[2] = 2;
    key[3] = last;
    key[15] = 4;
    return key;
}

// Each insert as a fresh writer id: what the per-writer limit cannot stop.
std::string InsertAs(int writer) {
    return "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('555" + std::to_string(writer) +
           "', 'English', 'card " + std::to_string(writer) + "')";
}

TEST(NewCardQuota, CountsEachAddressPerDayAndGivesBackWhatWasNotStored) {
    server::NewCardQuota quota(2, 3);
    const ClientKey a = Address(1), b = Address(2);
    enum class Act { Take, GiveBack };
    struct Step {
        const char* what;
        Act act;
        ClientKey client;
        std::int64_t day;
        bool taken;  // Take: whether it got a place
    };
    const Step steps[] = {
        {"a's first", Act::Take, a, 100, true},
        {"a's second", Act::Take, a, 100, true},
        {"a's third is one too many", Act::Take, a, 100, false},
        {"b counts apart", Act::Take, b, 100, true},
        {"b's second", Act::Take, b, 100, true},
        {"b's second was refused by the store", Act::GiveBack, b, 100, false},
        {"b's place came back", Act::Take, b, 100, true},
        {"b is full now", Act::Take, b, 100, false},
        {"a new day starts afresh", Act::Take, a, 101, true},
        {"a place of the day before given back", Act::GiveBack, a, 100, false},
        {"a's second of the new day", Act::Take, a, 101, true},
        {"the old day's place was not given to the new day", Act::Take, a, 101, false},
    };
    for (const Step& step : steps) {
        if (step.act == Act::GiveBack)
            quota.GiveBack(step.client, step.day);
        else
            EXPECT_EQ(quota.Take(step.client, step.day), step.taken) << step.what;
    }
}

// A client holding many addresses cannot grow the table of counts: past
// maxAddresses, the newcomers of the day share one count.
TEST(NewCardQuota, NewcomersPastTheAddressesCountedApartShareOneCount) {
    server::NewCardQuota quota(2, 3);
    for (unsigned char i = 1; i <= 3; ++i) EXPECT_TRUE(quota.Take(Address(i), 7)) << int(i);
    EXPECT_TRUE(quota.Take(Address(4), 7));
    EXPECT_TRUE(quota.Take(Address(5), 7));
    EXPECT_FALSE(quota.Take(Address(6), 7)) << "the shared count is used up";
    EXPECT_TRUE(quota.Take(Address(1), 7)) << "an address counted apart keeps its own";
}

class CardBounds : public GatewayFixture {
protected:
    CardBounds() {
        options.newCardsPerAddress = 3;
        options.maxCustomRows = 6;
    }
    Reply InsertFrom(const ClientKey& client, const std::string& statement) {
        std::promise<Reply> promise;
        gateway->SubmitFrom(client, server::Endpoint::CardInsert, statement, std::nullopt,
                            [&](Reply reply) { promise.set_value(std::move(reply)); });
        return promise.get_future().get();
    }
    std::string CustomCount() { return Query("SELECT count(*) FROM QuorbelFromUser"); }
};

TEST_P(CardBounds, AnAddressStoresAtMostItsNewCardsADayWhateverWriterIdsItUses) {
    const ClientKey a = Address(1), b = Address(2);
    // A refused insert takes no place.
    EXPECT_EQ(InsertFrom(a,
                         "INSERT INTO QuorbelFromUser (user, language, content) VALUES ('5', 'English', "
                         "'bell\x07')")
                  .status,
              400);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(InsertFrom(a, InsertAs(i)).status, 200) << i;
    const Reply over = InsertFrom(a, InsertAs(3));
    EXPECT_EQ(over.status, 429) << over.body;
    EXPECT_GT(over.retryAfterSeconds, 0);
    EXPECT_LE(over.retryAfterSeconds, 24 * 60 * 60);
    EXPECT_EQ(over.body, "refused: an address stores at most 3 new cards a day");
    EXPECT_EQ(CustomCount(), "3\n") << "the refused card was stored";
    // Another address is not held to the first one's count; other statements are not counted.
    EXPECT_EQ(InsertFrom(b, InsertAs(10)).status, 200);
    std::promise<Reply> read;
    gateway->SubmitFrom(a, server::Endpoint::Content, "SELECT id FROM QuorbelFromUser WHERE user = '5550'",
                        std::nullopt, [&](Reply reply) { read.set_value(std::move(reply)); });
    EXPECT_EQ(read.get_future().get().status, 200);
}

TEST_P(CardBounds, PastTheCapOnAllCustomCardsInsertsAre507SaidOnce) {
    // Rows already there count: the gateway counts the table.
    ASSERT_EQ(Query("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('1', 'English', 'old'), "
                    "('2', 'English', 'older')"),
              "");
    std::vector<std::string> ids;
    for (int i = 0; i < 4; ++i) {
        const Reply reply = Insert(InsertAs(i));
        ASSERT_EQ(reply.status, 200) << i << ": " << reply.body;
        ids.push_back(reply.body);
    }
    const std::size_t before = Log().size();
    for (int i = 0; i < 3; ++i) {
        const Reply full = Insert(InsertAs(10 + i));
        EXPECT_EQ(full.status, 507) << full.body;
        EXPECT_EQ(full.body, "refused: the server keeps no more custom cards for now");
    }
    EXPECT_EQ(CustomCount(), "6\n");
    const std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), before + 1) << "said once, not once an insert";
    EXPECT_NE(log.back().find("reached the cap of 6"), std::string::npos) << log.back();
    // Other writes go on, and a deleted card makes room for one more.
    EXPECT_EQ(Post("UPDATE Quorbel SET good = good+1 WHERE id = 1").status, 200);
    ASSERT_EQ(Post("DELETE FROM QuorbelFromUser WHERE id = " + ids[0] + " AND user = '5550'").body, "1");
    EXPECT_EQ(Insert(InsertAs(20)).status, 200);
    EXPECT_EQ(Insert(InsertAs(21)).status, 507);
    EXPECT_EQ(CustomCount(), "6\n");
    EXPECT_EQ(Log().size(), before + 1) << "hovering at the cap is not said again";
}

INSTANTIATE_TEST_SUITE_P(Stores, CardBounds, teststore::kBothStores, teststore::KindName);

// The flags reach the gateway, and the address is the connection's.
TEST(CardBoundsFlags, TheServerCountsTheClientsAddressAndKeepsItsCap) {
    const struct {
        std::vector<std::string> flags;
        int stored;       // inserts answered 200, each as a new writer id
        long refusal;     // the answer to the next ones
        bool retryAfter;  // sent with Retry-After
    } cases[] = {
        {{"--new-cards-per-address", "2"}, 2, 429, true},
        {{"--new-cards-per-address", "0", "--max-custom-cards", "3"}, 3, 507, false},
    };
    for (const auto& c : cases) {
        ServerProcessOptions options;
        options.extraArguments = c.flags;
        auto started = ServerProcess::Start(options);
        ASSERT_TRUE(started.Ok()) << started.ErrorText();
        ServerProcess& server = *started.Value();
        httptest::HttpsClient client(server.Certificate().certFile);
        auto insert = [&](int writer) {
            return client.PostForm(server.BaseUrl() + "/Haldo/insertpostgetid.php",
                                   "query=" + httptest::FormEncode(InsertAs(writer)));
        };
        for (int i = 0; i < c.stored; ++i) EXPECT_EQ(insert(i).status, 200) << c.flags[1] << " " << i;
        for (int i = 0; i < 2; ++i) {
            const httptest::HttpsResult refused = insert(100 + i);
            EXPECT_EQ(refused.status, c.refusal) << refused.body;
            EXPECT_EQ(refused.headers.find("Retry-After: ") != std::string::npos, c.retryAfter)
                << refused.headers;
        }
    }
}

TEST(CardBoundsFlags, ABadCountIsAUsageError) {
    for (const char* flag : {"--new-cards-per-address", "--max-custom-cards"}) {
        for (const char* value : {"-1", "many", "5000000000"}) {
            std::string output;
            EXPECT_EQ(
                RunProgram({(ProjectBinDir() / "contentserver").string(), "serve", "--db", "x.db", "--listen",
                            "127.0.0.1:0", "--cert", "c.pem", "--key", "k.pem", flag, value},
                           output),
                2)
                << flag << " " << value << ": " << output;
            EXPECT_NE(output.find(std::string(flag) + " takes a number from 0"), std::string::npos) << output;
        }
    }
}

}  // namespace
