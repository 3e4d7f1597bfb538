// A group's cards shared by a code, from one phone to another, against the
// real content server: the writer's editor makes the code, another phone's
// editor adds it, and a game on a third data folder deals those cards as
// custom cards; then the writer's edit shows there, a new code leaves the
// old one with nothing, and an operator's block empties the new one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "base/ShareCode.h"
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/InputField.h"
#include "server/cli/Commands.h"

namespace {

constexpr const char* kShare = "Canvas/CustomEditor/Frame/safearea/Share/ShareCode";
const std::string kWriter = "4815162342000000101";
const std::string kOther = "4815162342000000102";

engine::Task Store(net::ExchangeAwaiter<net::InsertAnswer> exchange, std::optional<int>& id) {
    const auto answer = co_await exchange;
    id = answer.id;
}

class SharedCodeLife : public GameFixture {
public:
    static void SetUpTestSuite() {
        catalogue.emplace("fendry-share-catalogue");
        const auto file = catalogue->Path() / "English.tsv";
        {
            std::ofstream out(file);
            out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
            for (int round = 1; round <= 4; ++round)
                for (int i = 1; i <= 10; ++i)
                    out << round * 100 + i << "\t0\t" << round << "\tB\tB\t0\t2\tcatalogue card " << i
                        << "\n";
        }
        ServerProcessOptions options;
        options.catalogueFiles = {file};
        auto started = ServerProcess::Start(std::move(options));
        if (started) server = std::move(started.Value());
    }
    static void TearDownTestSuite() {
        server.reset();
        catalogue.reset();
    }

protected:
    std::unique_ptr<EditorScreen> Phone(const std::string& writer) {
        EditorScreen::Options options;
        options.configText = GameConfigFor(*server);
        options.writerId = writer;
        return std::make_unique<EditorScreen>(std::move(options));
    }
    static int Seed(EditorScreen& phone, const std::string& language, const std::string& text) {
        std::optional<int> id;
        phone.H().GetEngine().StartDetached(
            Store(net::InsertCard(net::ContentServer(phone.H().GetEngine()),
                                  net::InsertCustomStatement(GameData::WriterId(), language, text)),
                  id));
        phone.Settle();
        EXPECT_TRUE(id) << text;
        return id.value_or(-1);
    }
    static std::string CodeShown(EditorScreen& phone) {
        return phone.H().TextOf(std::string(kShare) + "/Panel/Box/Code/Text").Value();
    }
    static std::string MessageShown(EditorScreen& phone) {
        return phone.H().TextOf(std::string(kShare) + "/Panel/Box/Message").Value();
    }
    // The writer's phone: its editor's Share.
    std::string ShareFrom(EditorScreen& phone) {
        EXPECT_TRUE(phone.H().Tap(std::string(kShare) + "/Row/ShareButton"));
        phone.Settle();
        return CodeShown(phone);
    }
    // The cards a game on a new data folder deals as custom cards, with the
    // code added and its choice on.
    std::vector<std::string> Dealt(const std::string& code) {
        GameSetup setup;
        setup.host = "localhost:" + std::to_string(server->Port());
        setup.caFile = server->Certificate().certFile;
        Start(setup);
        GameData::SetWriterId("4815162342000000199");
        H().GetEngine().GetSettings().SetString(GameData::SharedCodeKey, code);
        H().GetEngine().GetSettings().SetInt(GameData::SharedOnKey, 1);
        LoadGame();
        for (int frame = 0; frame < 2000 && H().GetEngine().GetHttp().InFlight() > 0; ++frame) H().Step();
        std::vector<std::string> texts;
        for (const auto& card : Session().CustomList) texts.push_back(card.content);
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    static inline std::optional<TempFolder> catalogue;
    static inline std::unique_ptr<ServerProcess> server;
};

using Texts = std::vector<std::string>;

TEST_F(SharedCodeLife, PublishPlayElsewhereEditRevokeBlock) {
    ASSERT_TRUE(server) << "the content server did not start";
    std::string code;
    int edited = 0;
    {
        auto writer = Phone(kWriter);
        edited = Seed(*writer, "English", "Who sings in the shower?");
        Seed(*writer, "English", "Who has read the last page first?");
        Seed(*writer, "French", "Qui chante sous la douche\u202f?");
        writer->Open();
        code = ShareFrom(*writer);
        EXPECT_TRUE(base::IsShareCode(code)) << "the editor shows " << code;
        EXPECT_EQ(MessageShown(*writer), writer->H().GetEngine().GetLocalization().Text("Editor/ShareDone"));
    }
    {
        // Another phone adds it, typed as a player might.
        auto other = Phone(kOther);
        other->Open();
        ASSERT_TRUE(other->H().Tap(std::string(kShare) + "/Row/AddCodeButton"));
        std::string typed = code;
        std::transform(typed.begin(), typed.end(), typed.begin(),
                       [](char c) { return char(std::tolower(c)); });
        typed.insert(3, " ");
        ASSERT_TRUE(other->H().Type(std::string(kShare) + "/Panel/Box/Field", typed));
        ASSERT_TRUE(other->H().Tap(std::string(kShare) + "/Panel/Box/AddButton"));
        other->Settle();
        EXPECT_NE(MessageShown(*other).find("2 cards of " + code), std::string::npos) << MessageShown(*other);
        auto& settings = other->H().GetEngine().GetSettings();
        EXPECT_EQ(settings.GetString(GameData::SharedCodeKey), code);
        EXPECT_EQ(settings.GetInt(GameData::SharedOnKey), 1);
        // A code nobody made is said so and changes nothing.
        other->FieldAt(std::string(kShare) + "/Panel/Box/Field").SetText("");
        ASSERT_TRUE(other->H().Type(std::string(kShare) + "/Panel/Box/Field", "AAAAAA"));
        ASSERT_TRUE(other->H().Tap(std::string(kShare) + "/Panel/Box/AddButton"));
        other->Settle();
        EXPECT_NE(MessageShown(*other).find("No cards under AAAAAA"), std::string::npos)
            << MessageShown(*other);
        EXPECT_EQ(settings.GetString(GameData::SharedCodeKey), code);
    }

    // A game elsewhere deals them as custom cards, each with its row kept.
    EXPECT_EQ(Dealt(code), (Texts{"Who has read the last page first?", "Who sings in the shower?"}));
    CloseNewRound();
    // The first round's table is laid before the group's cards arrive: one
    // of its deck cards becomes the custom card a later round lays.
    auto deck = driver->TappableDeckCards();
    ASSERT_FALSE(deck.empty());
    deck.back()->GetComponent<SelectCard>()->InitCard(-2);
    deck.back()->SetName("Chosen");
    ASSERT_TRUE(H().Tap("Canvas/Table/Deck/Chosen"));
    WaitOpen();
    EXPECT_NE(Statement().find("Who"), std::string::npos);
    EXPECT_EQ(Session().currentChallenge.mode, -2);
    EXPECT_EQ(Session().currentChallenge.id, -1);
    EXPECT_GT(Session().currentChallenge.customRow, 0);
    TearDown();
    SetUp();

    // The writer edits a card: the next game elsewhere deals the new text.
    {
        auto writer = Phone(kWriter);
        Special::SendEventDiv(net::ContentServer(writer->H().GetEngine()),
                              net::EditCustomStatement(edited, "Who sings in the car?", kWriter));
        writer->Settle();
    }
    EXPECT_EQ(Dealt(code), (Texts{"Who has read the last page first?", "Who sings in the car?"}));
    TearDown();
    SetUp();
    // Sharing again makes a new code: the old one brings nothing.
    std::string again;
    {
        auto writer = Phone(kWriter);
        writer->Open();
        again = ShareFrom(*writer);
    }
    EXPECT_NE(again, code);
    EXPECT_EQ(Dealt(code), Texts{});
    TearDown();
    SetUp();
    EXPECT_EQ(Dealt(again).size(), 2u);
    TearDown();
    SetUp();

    // The operator blocks the new code.
    std::vector<std::string> args{"moderation", "--db", server->DatabaseArgument(), "block", again};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    std::ostringstream out, err;
    ASSERT_EQ(server::cli::ModerationCommand(static_cast<int>(argv.size()), argv.data(), out, err), 0)
        << err.str();
    EXPECT_EQ(Dealt(again), Texts{});
}

}  // namespace
