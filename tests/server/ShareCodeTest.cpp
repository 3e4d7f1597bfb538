// A writer's cards shared by a code, on both stores: the publish and the
// read-by-code shapes the policy takes (as the app writes them), what a code
// answers through its life (edits, switches, deletes, a new code, an
// operator's block), and the shapes that would read a writer's cards by
// anything but the code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/net/Statements.h"
#include "base/ShareCode.h"
#include "server/catalog/Statistics.h"
#include "server/storage/Database.h"
#include "tests/server/GatewayTestSupport.h"
#include "tests/server/TestStores.h"

namespace {

using server::Endpoint;
using server::Reply;

// Sends the app's own statements to a gateway opened on each kind of store and checks what a share
// code answers. Insert and Share write as a writer would, Read plays the part of someone holding
// the code, and Block acts as the operator through a separate connection to the same database. The
// tests follow a code through changes to the cards, through replacement and blocking, and through
// statements that try to get round it. Each test starts from a store and a gateway made in SetUp.
constexpr const char* kWriter = "4815162342000000007";

class SharedCodes : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    void SetUp() override {
        TESTSTORE_MAKE(store, GetParam(), dir.Path());
        auto opened = server::OpenGateway(store->location, {});
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        gateway = std::move(opened.Value());
    }

    Reply Post(const std::string& statement, Endpoint endpoint) {
        return gateway->Handle(endpoint, statement, std::nullopt);
    }
    // Returns the new card's id, which the gateway sends as the whole body. A refusal is recorded
    // as a failure and gives 0, so the error text never reaches stoi, which would throw.
    int Insert(const std::string& writer, const std::string& language, const std::string& text) {
        const Reply r = Post(net::InsertCustomStatement(writer, language, text), Endpoint::CardInsert);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.status == 200 ? std::stoi(r.body) : 0;
    }
    std::string Share(const std::string& writer, const std::string& language) {
        const Reply r = Post(net::ShareStatement(writer, language), Endpoint::CardInsert);
        EXPECT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(base::IsShareCode(r.body)) << r.body;
        return r.body;
    }
    // The texts a code answers, in their order, or "status: body" when refused.
    std::vector<std::string> Read(const std::string& code) {
        const Reply r = Post(net::SharedCardsStatement(code), Endpoint::Content);
        // A refusal becomes a single entry such as "400: ...", so comparing with the expected
        // texts fails and shows the reason. An empty list therefore means that the read was
        // accepted and found no cards.
        if (r.status != 200) return {std::to_string(r.status) + ": " + r.body};
        std::vector<std::string> texts;
        for (const auto& row : nlohmann::json::parse(r.body)) {
            // Exactly two columns, id and content: a third could give away something about the
            // writer.
            EXPECT_EQ(row.size(), 2u) << row.dump();
            EXPECT_TRUE(row.at("id").is_number());
            texts.push_back(row.at("content").get<std::string>());
        }
        return texts;
    }
    bool Block(const std::string& code, bool block) {
        // Opened beside the running gateway, so the tests also show that a block set from outside
        // reaches the gateway's next read.
        auto db = server::storage::OpenDatabase(store->location, server::storage::SchemaAction::Check);
        EXPECT_TRUE(db) << db.ErrorText();
        auto changed = server::catalog::SetCodeBlocked(*db.Value(), code, block);
        EXPECT_TRUE(changed) << changed.ErrorText();
        // False for a code that matches nothing as well as for an error; the value is looked at
        // only when the call succeeded.
        return changed && changed.Value();
    }

    // Members are destroyed in reverse order: the gateway goes first, then the store it was opened
    // on, then the folder.
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
    std::unique_ptr<server::Gateway> gateway;
};

INSTANTIATE_TEST_SUITE_P(Stores, SharedCodes, teststore::kBothStores, teststore::KindName);

using Texts = std::vector<std::string>;

TEST_P(SharedCodes, ACodeAnswersItsWritersSwitchedOnCardsOfOneLanguageAsTheyAreNow) {
    const int first = Insert(kWriter, "English", "Who sings in the shower?");
    const int second = Insert(kWriter, "English", "Who has read the last page first?");
    Insert(kWriter, "French", "Qui chante sous la douche\u202f?");
    Insert("4815162342000000008", "English", "someone else's card");

    const std::string code = Share(kWriter, "English");
    // The French card and the other writer's English card stay out, and the rest come in the order
    // they were written.
    EXPECT_EQ(Read(code), (Texts{"Who sings in the shower?", "Who has read the last page first?"}));
    // An unknown code gets an empty answer, not an error, the same as a code whose cards are all
    // gone.
    EXPECT_EQ(Read("AAAAAA"), Texts{}) << "a code nobody made";

    // The writer's edit, switch and delete reach everyone who plays the code.
    ASSERT_EQ(
        Post(net::EditCustomStatement(first, "Who sings in the car?", kWriter), Endpoint::StatementPost).body,
        "1");
    EXPECT_EQ(Read(code), (Texts{"Who sings in the car?", "Who has read the last page first?"}));
    ASSERT_EQ(Post(net::SwitchCustomStatement(second, false, kWriter), Endpoint::StatementPost).body, "1");
    EXPECT_EQ(Read(code), Texts{"Who sings in the car?"});
    // The code stands for a writer and a language, not for a list fixed when it was shared, so a
    // later card joins without sharing again.
    const int third = Insert(kWriter, "English", "a card written after the share");
    EXPECT_EQ(Read(code), (Texts{"Who sings in the car?", "a card written after the share"}));
    ASSERT_EQ(Post(net::DeleteCustomStatement(third, kWriter), Endpoint::StatementPost).body, "1");
    EXPECT_EQ(Read(code), Texts{"Who sings in the car?"});
    // A card an operator hid leaves the code's answer too.
    ASSERT_EQ(store->Query("UPDATE QuorbelFromUser SET hidden = 1 WHERE id = " + std::to_string(first)), "");
    // By now the first card is hidden, the second switched off and the third deleted, so nothing
    // is left to answer.
    EXPECT_EQ(Read(code), Texts{});
}

TEST_P(SharedCodes, ANewCodeRevokesTheOldAndABlockHoldsAcrossCodes) {
    Insert(kWriter, "English", "one card");
    Insert(kWriter, "French", "une carte");
    const std::string english = Share(kWriter, "English");
    const std::string french = Share(kWriter, "French");
    EXPECT_NE(english, french) << "one code per writer and language";
    EXPECT_EQ(Read(french), Texts{"une carte"});

    // Sharing the same language again gives a new code in place of the old one, which is how a
    // writer takes a code back.
    const std::string again = Share(kWriter, "English");
    EXPECT_NE(again, english);
    EXPECT_EQ(Read(english), Texts{}) << "the old code still answers";
    EXPECT_EQ(Read(again), Texts{"one card"});
    EXPECT_EQ(Read(french), Texts{"une carte"}) << "a new English code revoked the French one";

    EXPECT_TRUE(Block(again, true));
    EXPECT_EQ(Read(again), Texts{});
    // The block belongs to the writer's share in that language, not to the text of the code;
    // otherwise sharing again would lift it.
    const std::string afterBlock = Share(kWriter, "English");
    EXPECT_EQ(Read(afterBlock), Texts{}) << "a new code slipped out of the block";
    EXPECT_TRUE(Block(afterBlock, false));
    EXPECT_EQ(Read(afterBlock), Texts{"one card"});
    EXPECT_FALSE(Block(english, true)) << "a revoked code is no code";

    auto db = server::storage::OpenDatabase(store->location, server::storage::SchemaAction::Check);
    ASSERT_TRUE(db);
    auto listed = server::catalog::SharedCodes(*db.Value());
    ASSERT_TRUE(listed) << listed.ErrorText();
    // One entry for English and one for French: the two replaced English codes are no longer
    // listed.
    ASSERT_EQ(listed.Value().size(), 2u);
    EXPECT_EQ(listed.Value()[0].language, "English");
    EXPECT_EQ(listed.Value()[0].code, afterBlock);
    EXPECT_EQ(listed.Value()[0].cards, 1);
    EXPECT_FALSE(listed.Value()[0].blocked);
}

TEST_P(SharedCodes, NothingButTheCodeReadsAnotherWritersCards) {
    Insert(kWriter, "English", "private until shared");
    const std::string code = Share(kWriter, "English");
    struct Case {
        std::string statement;
        Endpoint endpoint;
        const char* says;
    };
    // The reads change one part of the accepted statement at a time: the columns, the condition,
    // the comparison, the order and the table. The writes try to choose a code, to use an endpoint
    // not meant for sharing, to lift a block and to delete a share.
    const Case cases[] = {
        {"SELECT user,content FROM QuorbelFromUser WHERE code = '" + code + "'", Endpoint::Content,
         "read as id,content"},
        {"SELECT * FROM QuorbelFromUser WHERE code = '" + code + "'", Endpoint::Content,
         "read as id,content"},
        {"SELECT id,content FROM QuorbelFromUser WHERE code = '" + code + "' OR id > 0", Endpoint::Content,
         "user = '<writer id>'"},
        {"SELECT id,content FROM QuorbelFromUser WHERE code <> 'AAAAAA'", Endpoint::Content,
         "code = '<code>'"},
        {"SELECT id,content FROM QuorbelFromUser WHERE code = '" + code + "' ORDER BY content",
         Endpoint::Content, "their own order"},
        {"SELECT code FROM Share_code WHERE user = '" + std::string(kWriter) + "'", Endpoint::Content,
         "reads only Quorbel and QuorbelFromUser"},
        {"INSERT INTO Share_code (user, language, code) VALUES ('w', 'English', 'AAAAAA')",
         Endpoint::CardInsert, "names user and language"},
        {"INSERT INTO Share_code (user, language) VALUES ('w', 'English')", Endpoint::StatementPost,
         "refused"},
        {"UPDATE Share_code SET blocked = 0 WHERE code = '" + code + "'", Endpoint::StatementPost, "refused"},
        {"DELETE FROM Share_code WHERE code = '" + code + "'", Endpoint::StatementPost, "refused"},
    };
    for (const Case& c : cases) {
        const Reply reply = Post(c.statement, c.endpoint);
        EXPECT_EQ(reply.status, 400) << c.statement << " -> " << reply.body;
        // The reason is checked along with the status, so a statement refused for something
        // unrelated, such as a typing error, does not pass as a success.
        EXPECT_NE(reply.body.find(c.says), std::string::npos) << c.statement << " -> " << reply.body;
    }
    // The code still answers, so none of the refused writes took effect.
    EXPECT_EQ(Read(code), Texts{"private until shared"});
}

}  // namespace
