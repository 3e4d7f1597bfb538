// The custom card editor against the real content server on loopback, with a
// temporary database: what the player sees in the editor, and what the
// server then holds, read back from its database file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "EditorFixture.h"
#include "app/custom/CustomChallengeManager.h"
#include "app/net/ContentServer.h"
#include "app/net/Statements.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"
#include "engine/Engine.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Log.h"
#include "engine/ui/InputField.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

// The exchange is taken by value, so it lives in the coroutine's own frame. The result goes out
// through a reference, so the caller's optional must stay alive until the task has ended; it stays
// empty until then.
engine::Task StoreId(net::ExchangeAwaiter<net::InsertAnswer> exchange,
                     std::optional<net::InsertAnswer>& out) {
    out = co_await exchange;
}

class EditorOnServer : public ServerSuite<EditorOnServer> {
protected:
    // A writer id of its own for each test, so tests on the one server never
    // see each other's cards.
    static std::string WriterFor(int n) { return "81" + std::string(15, '0') + std::to_string(10 + n); }

    std::unique_ptr<EditorScreen> Screen(const std::string& writer, const std::string& language = "English") {
        EditorScreen::Options options;
        options.configText = GameConfigFor(Server());
        options.language = language;
        options.writerId = writer;
        return std::make_unique<EditorScreen>(std::move(options));
    }

    // A card stored as another device (or another language) would store it,
    // through the app's own card insert.
    static int Seed(EditorScreen& screen, const std::string& writer, const std::string& language,
                    const std::string& text) {
        std::optional<net::InsertAnswer> answer;
        screen.H().GetEngine().StartDetached(
            StoreId(net::InsertCard(net::ContentServer(screen.H().GetEngine()),
                                    net::InsertCustomStatement(writer, language, text)),
                    answer));
        screen.Settle();
        EXPECT_TRUE(answer && answer->id) << "the seed card was not stored: " << text;
        return answer && answer->id ? *answer->id : -1;
    }

    // Reads the database file directly, past the server and the app. Call it after Settle, or a
    // post still in flight may be missing from the rows.
    static std::vector<StoredCard> Stored(const std::string& writer) {
        return StoredCardsOf(server->DatabasePath(), writer);
    }

    // What reopening the editor must show: the server's rows, in its order.
    static void ExpectEditorShows(EditorScreen& screen, const std::vector<StoredCard>& rows) {
        // The names are compared as one ordered list, so a missing, extra, doubled or misplaced
        // entry fails. Rows with ids 4 and 7 must give exactly Own_4, Own_7.
        std::vector<std::string> names;
        for (const auto& row : rows) names.push_back("Own_" + std::to_string(row.id));
        EXPECT_EQ(screen.EntryNames(), names);
        for (const auto& row : rows) {
            EXPECT_EQ(screen.EntryText(row.id), row.content) << "card " << row.id;
            EXPECT_EQ(screen.EntryState(row.id), row.ison == 1 ? "on" : "off") << "card " << row.id;
        }
    }
};

// The cards are stored before the editor opens, so they can only reach the list through its fetch.
// The screen runs in English, yet the French card must be listed too.
TEST_F(EditorOnServer, ListsTheWritersCardsOfEveryLanguageAndNoOneElses) {
    const std::string writer = WriterFor(1);
    auto screen = Screen(writer);
    const int english = Seed(*screen, writer, "English", "my English card");
    const int french = Seed(*screen, writer, "French", "ma carte en français");
    // The id is not needed, but Seed still checks that the card was stored; otherwise its absence
    // from the list would prove nothing.
    Seed(*screen, WriterFor(2), "English", "somebody else's card");

    screen->Open();
    // ElementsAre checks order and count as well, so the other writer's card is ruled out here
    // too.
    EXPECT_THAT(screen->EntryNames(),
                ElementsAre("Own_" + std::to_string(english), "Own_" + std::to_string(french)));
    EXPECT_EQ(screen->EntryText(english), "my English card");
    EXPECT_EQ(screen->EntryText(french), "ma carte en français");
    EXPECT_EQ(screen->EntryState(english), "on");
    EXPECT_EQ(screen->EntryState(french), "on");
}

// The player's whole round trip: every step shows at once, the server holds
// what the editor showed, and opening the editor again shows exactly that.
TEST_F(EditorOnServer, AddEditTwiceSwitchOffAndOnDeleteAndReopen) {
    const std::string writer = WriterFor(3);
    auto screen = Screen(writer);
    screen->Open();
    EXPECT_THAT(screen->EntryNames(), IsEmpty());

    screen->AddThroughScreen("Whoever laughs first drinks");
    auto stored = Stored(writer);
    ASSERT_EQ(stored.size(), 1u);
    // The server gives the id, so it is read from the stored row and then used to find the entry
    // on screen.
    const int id = stored[0].id;
    EXPECT_EQ(stored[0], (StoredCard{id, writer, "English", "Whoever laughs first drinks", 1}));
    EXPECT_THAT(screen->EntryNames(), ElementsAre("Own_" + std::to_string(id)));
    EXPECT_EQ(screen->EntryState(id), "on");
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddScreen)) << "the add screen stayed open";
    EXPECT_EQ(screen->FieldAt(EditorScreen::kNewField).GetText(), "");

    // The second edit starts from the first one's text.
    screen->EditThroughScreen(id, ", twice");
    screen->EditThroughScreen(id, " and a half");
    const std::string edited = "Whoever laughs first drinks, twice and a half";
    EXPECT_EQ(screen->EntryText(id), edited);
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kEditScreen));
    EXPECT_EQ(Stored(writer)[0].content, edited);

    // The button that shows is the current state, and tapping it flips that state: on_button
    // switches the card off, off_button switches it on.
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(id) + "/OnOffButton_container/on_button"));
    screen->Settle();
    EXPECT_EQ(screen->EntryState(id), "off");
    EXPECT_EQ(Stored(writer)[0].ison, 0);
    // Reopening builds the list from a new fetch, so the comparison covers what the server sends
    // back and not what the old entry still showed.
    screen->Close();
    screen->Open();
    ExpectEditorShows(*screen, Stored(writer));

    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(id) + "/OnOffButton_container/off_button"));
    screen->Settle();
    EXPECT_EQ(screen->EntryState(id), "on");
    EXPECT_EQ(Stored(writer)[0].ison, 1);

    // Stored without the open editor knowing, so this card has no entry yet. That is why the list
    // is empty after the delete below although one row is left, and it shows that the delete
    // removes one card and not all of the writer's.
    const int second = Seed(*screen, writer, "English", "a second card");
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(id) + "/DeleteButton"));
    // Checked before Settle: the entry has to go without waiting for the server's answer.
    EXPECT_THAT(screen->EntryNames(), IsEmpty()) << "the entry stayed after its delete";
    screen->Settle();
    EXPECT_THAT(Stored(writer), ElementsAre(StoredCard{second, writer, "English", "a second card", 1}));
    screen->Close();
    screen->Open();
    ExpectEditorShows(*screen, Stored(writer));

    // Every statement post was logged, none with the writer id in it.
    const auto lines = screen->H().LogLines();
    int posts = 0;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find(writer), std::string::npos) << "the writer id is in the log: " << line;
        if (line.find("QuorbelFromUser") != std::string::npos) ++posts;
    }
    // Two edits, two switches and one delete make 5. It is a lower bound because other log lines
    // may name the table too.
    EXPECT_GE(posts, 5) << "two edits, two switches and a delete were posted";
    // The log carries the writer's tag in the place where the statement has the id.
    EXPECT_TRUE(screen->H().LogContains("DELETE FROM QuorbelFromUser where id = " + std::to_string(id) +
                                        " AND `user` = '" + net::WriterTag(writer) + "'"));
}

// Characters that a quoting layer, an escaping SQL dialect or a text layout
// would change, typed as a player would and stored as typed.
TEST_F(EditorOnServer, AwkwardTextIsStoredAndShownUnchanged) {
    // The last text has 60 + 1 + 60 + 1 + 117 = 239 characters, with runs that offer a line break
    // only at two spaces.
    const std::vector<std::string> texts = {
        "it's Ann's turn, isn't it?",
        "the \"double\" and 'single' quotes",
        "C:\\dir\\file and a trailing backslash \\",
        "'; DROP TABLE QuorbelFromUser; --",
        "emoji \xF0\x9F\x8D\xBB and \xE2\x9D\xA4\xEF\xB8\x8F",
        "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 (right to left)",
        std::string(60, 'W') + " " + std::string(60, 'w') + " " + std::string(117, 'x'),
    };
    const std::string writer = WriterFor(4);
    auto screen = Screen(writer);
    screen->Open();
    for (const auto& text : texts) screen->AddThroughScreen(text);
    auto stored = Stored(writer);
    ASSERT_EQ(stored.size(), texts.size());
    // Pairs rows with texts by position: the rows come ordered by id, so this counts on later
    // cards getting higher ids. The size check above keeps the index in range.
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(stored[i].content, texts[i]) << "stored";
        EXPECT_EQ(screen->EntryText(stored[i].id), texts[i]) << "shown";
    }

    screen->Close();
    screen->Open();
    ExpectEditorShows(*screen, stored);

    // An edit of an awkward text goes through the update builder.
    screen->EditThroughScreen(stored[1].id, " \\'");
    // The appended text is a space, a backslash and a single quote, put behind a text that already
    // holds both kinds of quote.
    EXPECT_EQ(Stored(writer)[1].content, texts[1] + " \\'");
    EXPECT_EQ(screen->EntryText(stored[1].id), texts[1] + " \\'");
}

// The editor's own switch, edit and delete, aimed at a card of another
// writer: the owner condition names this device, so the server changes nothing.
TEST_F(EditorOnServer, AnotherWritersCardCannotBeChangedOrDeleted) {
    const std::string writer = WriterFor(5);
    const std::string other = WriterFor(6);
    auto screen = Screen(writer);
    const int theirs = Seed(*screen, other, "English", "not yours to change");
    // Whole rows are kept, so one comparison at the end covers the text, the switch and the card's
    // existence.
    const auto before = Stored(other);
    screen->Open();
    EXPECT_THAT(screen->EntryNames(), IsEmpty());

    // The fetch does not list another writer's card, so its entry is put in by hand to get real
    // buttons that act on that id.
    screen->Manager().ShowChalenge(std::make_shared<CustomChallengeClass::CustomChallenge>(
        CustomChallengeClass::CustomChallenge{theirs, "not yours to change", "English", 1}));
    screen->H().Step();
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(theirs) + "/OnOffButton_container/on_button"));
    // This also settles the switch tapped just before, since Settle waits for every transfer in
    // flight.
    screen->EditThroughScreen(theirs, " - changed");
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(theirs) + "/DeleteButton"));
    screen->Settle();

    EXPECT_EQ(Stored(other), before);
    // The refused changes must not have created a row for this writer either.
    EXPECT_THAT(Stored(writer), IsEmpty());
}

TEST_F(EditorOnServer, ABlankEditIsNotPostedAndTheCardKeepsItsTextWithAHint) {
    const std::string writer = WriterFor(7);
    auto screen = Screen(writer);
    const int id = Seed(*screen, writer, "English", "keep me");
    screen->Open();
    // Marks the end of the log so far, so that only lines written during the blank edit are
    // searched for an UPDATE.
    const size_t linesBefore = screen->H().LogLines().size();

    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(id) + "/EditButton"));
    auto& input = screen->H().GetEngine().GetInput();
    // "keep me" has 7 characters, so seven backspaces empty the field; change the count together
    // with the seeded text.
    for (int i = 0; i < 7; ++i) input.KeyDown("backspace");
    // Spaces around a no-break space (U+00A0 in UTF-8): the text is not empty and not plain spaces
    // only, but must still count as blank.
    input.TextInput("  \xC2\xA0 ");
    input.KeyDown("return");
    screen->Settle();

    EXPECT_EQ(screen->EntryText(id), "keep me");
    EXPECT_EQ(Stored(writer)[0].content, "keep me");
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kEditScreen));
    ASSERT_TRUE(screen->H().IsActive(EditorScreen::kNotice)) << "no hint said why";
    // The expected hint is looked up by its key, so rewording the translation does not break the
    // test.
    EXPECT_EQ(screen->H().TextOf(std::string(EditorScreen::kNotice) + "/Label").Value(),
              screen->H().GetEngine().GetLocalization().Text("Editor/BlankKept"));
    const auto lines = screen->H().LogLines();
    for (size_t i = linesBefore; i < lines.size(); ++i)
        EXPECT_EQ(lines[i].find("UPDATE"), std::string::npos) << "posted: " << lines[i];

    // The hint goes by itself.
    screen->H().Step(4 * 60);
    // 240 frames have run since the hint was checked, four seconds at 60 frames a second.
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kNotice));
}

}  // namespace
