// The editor's handling of each kind of answer and of what the player types,
// with a test HTTP client that answers when the test says so (and a real
// client against a port where nothing listens, for no network at all).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../net/NetEngine.h"
#include "EditorFixture.h"
#include "app/custom/CardText.h"
#include "app/net/Exchanges.h"
#include "app/net/Statements.h"
#include "app/widgets/Waiting.h"
#include "base/Protocol.h"
#include "base/TempFolder.h"
#include "common/FakeHttpClient.h"
#include "common/ScriptedHttpsServer.h"
#include "common/TestCertificate.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/ui/Button.h"
#include "engine/ui/InputField.h"

namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Plays the server's side by hand: the fake client holds each request until the test answers it,
// so a test can look at the editor before, between and after answers. The usual path is SetUp,
// OpenWithList, some taps or typing, a look at the waiting request, AnswerNext, and a few frames
// before the result is checked. EditorScreen gives the paths and the state of the screen, while
// the posted list shows what was sent. The tests after the fixture need no fake: they cover an
// editor without network, the rule for blank text, and the hiding of the writer's id in logged
// statements.
constexpr const char* kWriter = "4242424242424242424";

// The statement is the value of the first form field, whatever that field is called; a request
// without a form gives an empty string.
std::string StatementOf(const engine::HttpRequest& request) {
    return request.form.empty() ? "" : request.form.front().second;
}

engine::HttpResult Answer(long status, std::string body) {
    engine::HttpResult result;
    result.status = status;
    result.body = std::move(body);
    return result;
}

// A failed connection is told by transportError alone; status and body keep their defaults.
engine::HttpResult NoConnection() {
    engine::HttpResult result;
    result.transportError = "Could not connect to server";
    return result;
}

engine::HttpResult TimedOut() {
    engine::HttpResult result;
    result.transportError = "Operation timed out after 6000 milliseconds with 0 bytes received";
    result.timedOut = true;
    return result;
}

// A null http gives the screen no fake client, which is how the test without network gets a real
// one.
EditorScreen::Options ScreenOptions(std::string configText, std::shared_ptr<engine::HttpClient> http) {
    EditorScreen::Options options;
    options.configText = std::move(configText);
    options.http = std::move(http);
    options.writerId = kWriter;
    return options;
}

// Compares only the end of the address, so host and port do not matter, but anything after the
// path would make it fail.
bool Goes(const engine::HttpRequest& request, std::string_view path) {
    return request.url.ends_with(path);
}

class EditorAnswers : public ::testing::Test {
protected:
    // Tests with several cases also call this themselves to start each case afresh.
    void SetUp() override {
        // One engine at a time: the old screen goes before the new one comes.
        screen.reset();
        // The new client has no posts and no waiting requests, so counts start at zero again.
        http = std::make_shared<FakeHttpClient>();
        // Names under .invalid never resolve, so a request that went past the fake client could
        // not reach a server.
        screen = std::make_unique<EditorScreen>(ScreenOptions("content_host = content.invalid:443\n", http));
    }

    // Opens the editor and answers its list fetch with body.
    void OpenWithList(const std::string& body) {
        // Waits one frame only, because the list request must still be unanswered when the test
        // looks at it.
        screen->Open(EditorScreen::Wait::OneFrame);
        ASSERT_EQ(http->Waiting(), 1u);
        EXPECT_TRUE(Goes(http->posted.back(), base::kContentPath));
        EXPECT_EQ(StatementOf(http->posted.back()), net::EditorListStatement(kWriter));
        http->AnswerNext(Answer(200, body));
        // These frames let the editor take in the answer before a test checks anything.
        screen->H().Step(2);
    }

    // Types text into the add screen and saves; the insert then waits for an answer.
    void TypeAndSave(const std::string& text) {
        ASSERT_TRUE(screen->H().Tap(EditorScreen::kAdd));
        ASSERT_TRUE(screen->H().Type(EditorScreen::kNewField, text));
        ASSERT_TRUE(screen->H().Tap(EditorScreen::kValid));
    }

    // The notice shows the term's text, or no notice shows.
    void ExpectNotice(const char* term) {
        if (!term) {
            EXPECT_FALSE(screen->H().IsActive(EditorScreen::kNotice));
            return;
        }
        ASSERT_TRUE(screen->H().IsActive(EditorScreen::kNotice)) << "no notice for " << term;
        const std::string expected = screen->H().GetEngine().GetLocalization().Text(term);
        EXPECT_NE(expected, term) << "the term has no text";
        EXPECT_EQ(screen->H().TextOf(std::string(EditorScreen::kNotice) + "/Label").Value(), expected);
    }

    // Keeps only what went to the statement path, so a test of edits need not allow for the list
    // fetch that came before them.
    std::vector<std::string> Posts() const {
        std::vector<std::string> statements;
        for (const auto& request : http->posted) {
            if (Goes(request, base::kStatementPostPath)) statements.push_back(StatementOf(request));
        }
        return statements;
    }

    // Shared with the screen, so that the test can answer what the editor sends. It is declared
    // before screen, so at the end the screen is destroyed first.
    std::shared_ptr<FakeHttpClient> http = std::make_shared<FakeHttpClient>();
    std::unique_ptr<EditorScreen> screen;
};

TEST_F(EditorAnswers, EachInsertAnswerLeavesTheAddScreenAsThePlayerExpects) {
    struct Case {
        const char* name;
        engine::HttpResult answer;
        std::vector<std::string> entries;
        bool addScreenOpen;
        std::string fieldText;
        const char* notice;  // the notice's term, or none
    };
    const Case cases[] = {
        {"the new id", Answer(200, " 42\n"), {"Own_42"}, false, "", nullptr},
        {"a body that is not an id",
         Answer(200, "<html>oops</html>"),
         {},
         true,
         "my card",
         "Editor/WriteRefused"},
        {"an error status", Answer(500, "42"), {}, true, "my card", "Editor/WriteRefused"},
        {"the card limit",
         Answer(403, "refused: a writer keeps at most 500 cards"),
         {},
         true,
         "my card",
         "Editor/WriteLimit"},
        {"too fast", Answer(429, "refused"), {}, true, "my card", "Editor/WriteTooFast"},
        {"the server is full", Answer(507, "refused"), {}, true, "my card", "Editor/WriteFull"},
        {"no connection", NoConnection(), {}, true, "my card", "Editor/WriteOffline"},
        {"a time-out", TimedOut(), {}, true, "my card", "Editor/WriteTimeout"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        OpenWithList("[]");
        TypeAndSave("my card");
        ASSERT_EQ(http->Waiting(), 1u) << "no insert was sent";
        EXPECT_TRUE(Goes(http->posted.back(), base::kInsertPath));
        EXPECT_EQ(StatementOf(http->posted.back()),
                  net::InsertCustomStatement(kWriter, "English", "my card"));
        EXPECT_TRUE(Waiting::IsShown()) << "nothing showed that the card is on its way";

        http->AnswerNext(c.answer);
        screen->H().Step(2);
        EXPECT_FALSE(Waiting::IsShown());
        EXPECT_EQ(screen->EntryNames(), c.entries);
        for (const auto& name : c.entries) {
            const int id = std::stoi(name.substr(4));
            EXPECT_EQ(screen->EntryText(id), "my card");
            EXPECT_EQ(screen->EntryState(id), "on");
        }
        EXPECT_EQ(screen->H().IsActive(EditorScreen::kAddScreen), c.addScreenOpen);
        EXPECT_EQ(screen->FieldAt(EditorScreen::kNewField).GetText(), c.fieldText);
        ExpectNotice(c.notice);
        if (c.addScreenOpen) {
            // The kept text goes out again with a second tap.
            ASSERT_TRUE(screen->H().Tap(EditorScreen::kValid));
            EXPECT_EQ(http->Waiting(), 1u) << "the second try was not sent";
        }
    }
}

// A switch, an edit or a delete the server did not take goes back to what
// the server holds, the notice says why, and an edit's typed text waits in
// the field for another try; one the server took stays.
TEST_F(EditorAnswers, AWriteTheServerDidNotTakeGoesBackAndSaysWhy) {
    const std::string list = R"([{"id":3,"content":"stored text","ison":1}])";
    struct Write {
        const char* name;
        std::function<void(EditorScreen&)> act;
    };
    const Write writes[] = {
        {"switch off",
         [](EditorScreen& s) {
             ASSERT_TRUE(s.H().Tap(s.EntryPath(3) + "/OnOffButton_container/on_button"));
         }},
        {"edit",
         [](EditorScreen& s) {
             ASSERT_TRUE(s.H().Tap(s.EntryPath(3) + "/EditButton"));
             ASSERT_TRUE(s.H().Type(EditorScreen::kEditField, " typed"));  // return ends the edit
         }},
        {"delete", [](EditorScreen& s) { ASSERT_TRUE(s.H().Tap(s.EntryPath(3) + "/DeleteButton")); }},
    };
    struct Outcome {
        const char* name;
        engine::HttpResult answer;
        const char* notice;  // none: the server took the write
    };
    const Outcome outcomes[] = {
        {"taken", Answer(200, ""), nullptr},
        {"no connection", NoConnection(), "Editor/WriteOffline"},
        {"an error status", Answer(500, "database error"), "Editor/WriteRefused"},
        {"too fast", Answer(429, "refused"), "Editor/WriteTooFast"},
        {"a time-out", TimedOut(), "Editor/WriteTimeout"},
    };
    for (const auto& write : writes) {
        for (const auto& outcome : outcomes) {
            SCOPED_TRACE(std::string(write.name) + ", " + outcome.name);
            SetUp();
            OpenWithList(list);
            const size_t before = Posts().size();
            write.act(*screen);
            ASSERT_EQ(Posts().size(), before + 1) << "the write was not posted";
            ASSERT_EQ(http->Waiting(), 1u);
            http->AnswerNext(outcome.answer);
            screen->H().Step(2);
            ExpectNotice(outcome.notice);
            const bool taken = outcome.notice == nullptr;
            const std::string name = write.name;
            if (name == "delete") {
                EXPECT_EQ(screen->EntryNames(),
                          taken ? std::vector<std::string>{} : std::vector<std::string>{"Own_3"});
                if (!taken) {
                    EXPECT_TRUE(screen->H().Tap(screen->EntryPath(3) + "/EditButton"));
                }
            } else if (name == "switch off") {
                EXPECT_EQ(screen->EntryState(3), taken ? "off" : "on");
            } else {
                EXPECT_EQ(screen->EntryText(3), taken ? "stored text typed" : "stored text");
                EXPECT_EQ(screen->H().IsActive(EditorScreen::kEditScreen), !taken);
                if (!taken) {
                    EXPECT_EQ(screen->FieldAt(EditorScreen::kEditField).GetText(), "stored text typed");
                    // Return sends the kept text again.
                    screen->H().GetEngine().GetInput().KeyDown("return");
                    screen->H().Step();
                    EXPECT_EQ(Posts().back(), net::EditCustomStatement(3, "stored text typed", kWriter));
                }
            }
        }
    }
}

// The overlay's cancel only hides it; the insert goes on, and a second save
// meanwhile must not store the card twice.
TEST_F(EditorAnswers, ACardOnItsWayIsSentOnceEvenWhenTheOverlayIsCancelled) {
    OpenWithList("[]");
    TypeAndSave("only once");
    ASSERT_TRUE(Waiting::IsShown());
    ASSERT_FALSE(screen->H().Tap(std::string(EditorScreen::kValid))) << "the overlay let a tap through";
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kOverlayCancel));
    EXPECT_FALSE(Waiting::IsShown());
    // With the overlay hidden this tap does reach the button, so it is the editor itself that must
    // refuse the second insert.
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kValid));
    EXPECT_EQ(http->Waiting(), 1u) << "a second insert was sent";

    // The answer still counts after the cancel: it adds the card and closes the add screen.
    http->AnswerNext(Answer(200, "7"));
    screen->H().Step(2);
    EXPECT_THAT(screen->EntryNames(), ElementsAre("Own_7"));
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddScreen));
}

// A new card goes at the end of a list taller than the screen, and the
// list scrolls so the player sees it.
TEST_F(EditorAnswers, ANewCardShowsAtTheEndOfALongListInView) {
    std::string rows = "[";
    // The comma goes before every row but the first, which keeps the list valid JSON.
    for (int id = 1; id <= 6; ++id)
        rows += std::string(id > 1 ? "," : "") + R"({"id":)" + std::to_string(id) +
                R"(,"content":"card","ison":1})";
    OpenWithList(rows + "]");
    TypeAndSave("the newest");
    http->AnswerNext(Answer(200, "77"));
    screen->H().Step(2);
    ASSERT_EQ(screen->EntryNames().size(), 7u);
    EXPECT_EQ(screen->EntryNames().back(), "Own_77");
    const auto entry = screen->H().Find(screen->EntryPath(77))->GetTransform().WorldQuad();
    // The parent of the list is taken as the visible area. Corner 0 is the upper and corner 2 the
    // lower one, with y growing downwards, and one unit of rounding is allowed at each edge.
    const auto view = screen->H().Find(EditorScreen::kList)->Parent()->GetTransform().WorldQuad();
    EXPECT_GE(entry.corner[0].y, view.corner[0].y - 1);
    EXPECT_LE(entry.corner[2].y, view.corner[2].y + 1) << "the new card is below the visible list";
    EXPECT_TRUE(screen->H().Tap(screen->EntryPath(77) + "/EditButton")) << "the new card cannot be reached";
}

// A card saved while the list is still on its way: when the server ran the
// list after the insert, the card comes with both answers, and shows once.
TEST_F(EditorAnswers, ACardSavedWhileTheListLoadsShowsOnce) {
    // OpenWithList would answer the fetch at once; here the list must still be on its way when the
    // card is saved.
    screen->Open(EditorScreen::Wait::OneFrame);
    TypeAndSave("quick one");
    ASSERT_EQ(http->Waiting(), 2u);
    // Requests are answered oldest first, so this goes to the list fetch and the next answer to
    // the insert. The list already holds card 8, and the insert's answer 8 must find that entry
    // instead of adding another.
    http->AnswerNext(
        Answer(200, R"([{"id":1,"content":"older","ison":1},{"id":8,"content":"quick one","ison":1}])"));
    http->AnswerNext(Answer(200, "8"));
    screen->H().Step(2);
    EXPECT_THAT(screen->EntryNames(), ElementsAre("Own_1", "Own_8"));
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddScreen));
    // One tap must remove the card completely, and does so before any answer to the deletion is
    // given.
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(8) + "/DeleteButton"));
    EXPECT_THAT(screen->EntryNames(), ElementsAre("Own_1"));
}

TEST_F(EditorAnswers, EscapeClosesTheAddScreenThenTheEditor) {
    OpenWithList("[]");
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kAdd));
    screen->H().GetEngine().GetInput().KeyDown("escape");
    screen->H().Step(2);
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddScreen));
    ASSERT_NE(screen->H().Find(EditorScreen::kEditor), nullptr) << "one Escape closed everything";
    screen->H().GetEngine().GetInput().KeyDown("escape");
    screen->H().Step(2);
    // The editor is gone from the scene, not just inactive as the add screen was after the first
    // Escape.
    EXPECT_EQ(screen->H().Find(EditorScreen::kEditor), nullptr);
}

TEST_F(EditorAnswers, AnEmptyOrBlankNewCardSendsNothingAndSaysWhy) {
    OpenWithList("[]");
    // The list fetch is already among the posts, so the loop compares with this count and not with
    // zero.
    const size_t sent = http->posted.size();
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kAdd));
    // The last text is made of white space outside ASCII, in UTF-8, so a check for plain spaces
    // and tabs would let it through.
    for (const std::string blank : {"", "   ", "\t", "\xC2\xA0\xE3\x80\x80\xE2\x80\x83"}) {
        SCOPED_TRACE("\"" + blank + "\"");
        // Typing adds to what the field holds, so without this each pass would test the blanks of
        // all passes before it as well.
        screen->FieldAt(EditorScreen::kNewField).SetText("");
        ASSERT_TRUE(screen->H().Type(EditorScreen::kNewField, blank));
        ASSERT_TRUE(screen->H().Tap(EditorScreen::kValid));
        EXPECT_EQ(http->posted.size(), sent) << "a request was sent";
        EXPECT_FALSE(Waiting::IsShown());
        EXPECT_TRUE(screen->H().IsActive(EditorScreen::kAddScreen));
        EXPECT_TRUE(screen->H().IsActive(EditorScreen::kAddHint));
    }
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kCancel));
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddScreen));
    EXPECT_THAT(screen->EntryNames(), IsEmpty());
}

TEST_F(EditorAnswers, TheNewCardScreenTakesTypingAtOnceAndTypingAnswersCantBeBlank) {
    OpenWithList("[]");
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kAdd));
    screen->H().Step();
    EXPECT_TRUE(screen->FieldAt(EditorScreen::kNewField).IsFocused())
        << "the add screen's field waits for a tap";
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kValid));
    ASSERT_TRUE(screen->H().IsActive(EditorScreen::kAddHint));
    EXPECT_TRUE(screen->FieldAt(EditorScreen::kNewField).IsFocused())
        << "after the warning the field needs a tap";
    // Typing again, as a person does after the warning.
    screen->H().GetEngine().GetInput().TextInput(" ");
    screen->H().Step();
    EXPECT_TRUE(screen->H().IsActive(EditorScreen::kAddHint)) << "a space is still blank";
    screen->H().GetEngine().GetInput().TextInput("W");
    screen->H().Step();
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kAddHint)) << "the warning outlived the typing";
}

// The list shows the server's rows in its order, whatever their language and
// state; an unreadable answer shows nothing and says nothing.
TEST_F(EditorAnswers, TheListShowsTheServersRowsAndNothingForAnUnreadableAnswer) {
    OpenWithList(R"([{"id":"5","user":"4242424242424242424","language":"French","content":"une","ison":"0"},)"
                 R"({"id":3,"user":"4242424242424242424","language":"English","content":"two","ison":1}])");
    EXPECT_THAT(screen->EntryNames(), ElementsAre("Own_5", "Own_3"));
    EXPECT_EQ(screen->EntryText(5), "une");
    EXPECT_EQ(screen->EntryState(5), "off");
    EXPECT_EQ(screen->EntryState(3), "on");
    // The French card is dealt only in French: its tag says so; the card of
    // the game's own language has none.
    EXPECT_TRUE(screen->H().IsActive(screen->EntryPath(5) + "/LanguageTag"));
    EXPECT_EQ(screen->H().TextOf(screen->EntryPath(5) + "/LanguageTag/Label").Value(), "FR");
    EXPECT_FALSE(screen->H().IsActive(screen->EntryPath(3) + "/LanguageTag"));

    SetUp();
    OpenWithList("<html>500</html>");
    EXPECT_THAT(screen->EntryNames(), IsEmpty());
    EXPECT_FALSE(screen->H().IsActive(EditorScreen::kNotice));
}

// One field serves every entry: starting the edit of another card ends the
// edit before, which is posted for its own card only.
TEST_F(EditorAnswers, StartingAnotherEditFirstEndsTheOneBefore) {
    OpenWithList(R"([{"id":1,"content":"first","ison":1},{"id":2,"content":"second","ison":1}])");
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(1) + "/EditButton"));
    // The text goes in at the end of what the field holds, which makes "first changed".
    screen->H().GetEngine().GetInput().TextInput(" changed");
    screen->H().Step();

    // The edit button of the second card, reached while the first is edited.
    screen->H().Find(screen->EntryPath(2) + "/EditButton")->GetComponent<engine::Button>()->Click();
    screen->H().Step();
    // The first card shows its new text although its post has not been answered.
    EXPECT_EQ(screen->EntryText(1), "first changed");
    EXPECT_EQ(screen->FieldAt(EditorScreen::kEditField).GetText(), "second");
    screen->H().GetEngine().GetInput().KeyDown("return");
    screen->H().Step();

    EXPECT_EQ(screen->EntryText(2), "second");
    // The edit that was cut short is posted first. The second is posted too, although its text did
    // not change.
    EXPECT_THAT(Posts(), ElementsAre(net::EditCustomStatement(1, "first changed", kWriter),
                                     net::EditCustomStatement(2, "second", kWriter)));
}

TEST_F(EditorAnswers, TheLimitIsSaidWhenReachedAndALongerStoredCardIsNotCut) {
    const std::string stored(300, 'a');
    OpenWithList(R"([{"id":9,"content":")" + stored + R"(","ison":1}])");
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kAdd));
    const size_t limit = custom::kCardCharacterLimit;
    // Leaves room for exactly one more character.
    ASSERT_TRUE(screen->H().Type(EditorScreen::kNewField, std::string(limit - 1, 'x')));
    screen->H().Step();
    // Kept for the comparison below, where the counter must read differently.
    const std::string below = screen->H().TextOf(EditorScreen::kAddCounter).Value();
    EXPECT_EQ(below, std::to_string(limit - 1) + "/" + std::to_string(limit));
    // Two characters more than room for: one is taken, and the limit is said.
    ASSERT_TRUE(screen->H().Type(EditorScreen::kNewField, "\xC3\xA9\xC3\xA9"));
    screen->H().Step();
    // The added letter takes two bytes in UTF-8 but counts as one character. A limit counted in
    // bytes would have no room for even one, or would cut it in half.
    EXPECT_EQ(screen->FieldAt(EditorScreen::kNewField).GetText(), std::string(limit - 1, 'x') + "\xC3\xA9");
    const std::string at = screen->H().TextOf(EditorScreen::kAddCounter).Value();
    EXPECT_NE(at, below);
    EXPECT_NE(at.find(std::to_string(limit)), std::string::npos) << at;
    // Below the limit the counter reads as count/limit; at the limit a message with the number
    // takes its place, so the slash must be gone.
    EXPECT_EQ(at.find('/'), std::string::npos) << "the limit was not said in words: " << at;
    ASSERT_TRUE(screen->H().Tap(EditorScreen::kCancel));

    // A card stored longer than the editor allows keeps its text when edited.
    ASSERT_TRUE(screen->H().Tap(screen->EntryPath(9) + "/EditButton"));
    // The limit holds for typing, not for text put into the field. If the field cut it, ending the
    // edit would overwrite the stored card with the shorter text.
    EXPECT_EQ(screen->FieldAt(EditorScreen::kEditField).GetText(), stored);
    screen->H().GetEngine().GetInput().KeyDown("return");
    screen->H().Step();
    EXPECT_THAT(Posts(), ElementsAre(net::EditCustomStatement(9, stored, kWriter)));
}

TEST(EditorWithoutNetwork, OpensWithAnEmptyListAndNoMessage) {
    // Nothing listens on this port, so the real client's list fetch fails, and the editor must
    // show that neither as a notice nor as a waiting overlay.
    EditorScreen screen(
        ScreenOptions("content_host = localhost:" + std::to_string(UnusedPort()) + "\n", nullptr));
    screen.Open();
    EXPECT_THAT(screen.EntryNames(), IsEmpty());
    EXPECT_FALSE(screen.H().IsActive(EditorScreen::kNotice));
    EXPECT_FALSE(screen.H().IsActive(EditorScreen::kAddScreen));
    EXPECT_FALSE(Waiting::IsShown());
    EXPECT_TRUE(screen.H().IsActive(EditorScreen::kAdd)) << "the player can still write a card";
}

// A server that takes the new card and does not answer: the overlay ends at
// the content fetch's time-out (not the longer one of the other exchanges),
// and the add screen keeps the text, saying why, for another tap.
TEST(EditorWithASilentServer, ASaveEndsAtTheContentTimeOutWithTheTextKept) {
    TempFolder certificates{"fendry-editor-cert"};
    const TestCertificate certificate = MakeTestCertificate(certificates.Path());
    ScriptedHttpsServer server(certificate);
    server.ScriptFor(std::string(base::kInsertPath),
                     {200, "5", "text/plain", std::chrono::milliseconds(1500)});
    EditorScreen screen(ScreenOptions("content_host = localhost:" + std::to_string(server.Port()) +
                                          "\nca_file = " + certificate.certFile.string() +
                                          "\ncontent_timeout = 0.3\nexchange_timeout = 5\n",
                                      nullptr));
    screen.Open();
    ASSERT_TRUE(screen.H().Tap(EditorScreen::kAdd));
    ASSERT_TRUE(screen.H().Type(EditorScreen::kNewField, "a card for nobody"));
    ASSERT_TRUE(screen.H().Tap(EditorScreen::kValid));
    EXPECT_TRUE(Waiting::IsShown());
    screen.Settle();
    EXPECT_FALSE(Waiting::IsShown());
    EXPECT_TRUE(screen.EntryNames().empty()) << "the late answer was taken";
    EXPECT_TRUE(screen.H().IsActive(EditorScreen::kAddScreen));
    EXPECT_EQ(screen.FieldAt(EditorScreen::kNewField).GetText(), "a card for nobody");
    ASSERT_TRUE(screen.H().IsActive(EditorScreen::kNotice));
    EXPECT_EQ(screen.H().TextOf(std::string(EditorScreen::kNotice) + "/Label").Value(),
              screen.H().GetEngine().GetLocalization().Text("Editor/WriteTimeout"));
}

TEST(CardText, BlankIsWhiteSpaceOnlyInAnyScript) {
    struct Case {
        const char* text;
        bool blank;
    };
    // The zero-width space counts as blank although it is not a space of any width. The cut-off
    // sequence holds the first two bytes of the em space, so a check that looked at those alone
    // would take it for white space.
    const Case cases[] = {
        {"", true},
        {" \t\r\n", true},
        {"\xC2\xA0\xE2\x80\x83\xE3\x80\x80\xE2\x80\x8B", true},  // no-break, em, ideographic, zero-width
        {" a ", false},
        {".", false},
        {"\xD7\xA9", false},          // a Hebrew letter
        {"\xF0\x9F\x8D\xBB", false},  // an emoji
        {"\xE2\x80", false},          // a cut-off sequence is not white space
    };
    for (const auto& c : cases) EXPECT_EQ(custom::IsBlank(c.text), c.blank) << "\"" << c.text << "\"";
}

}  // namespace

namespace {

// The tag has to be stable, so that log lines of one writer can be matched, and must not contain
// the id itself. It is "writer#" and 8 more characters, 15 in all, and differs even for two ids
// that differ only in their last digit.
TEST(WriterTagInTheLog, ReplacesTheIdWhereverItStandsAndNothingElse) {
    const std::string writer = "1029384756102938475";
    const std::string tag = net::WriterTag(writer);
    EXPECT_TRUE(tag.starts_with("writer#")) << tag;
    EXPECT_EQ(tag.size(), std::string("writer#").size() + 8) << tag;
    EXPECT_EQ(tag.find(writer), std::string::npos);
    EXPECT_EQ(net::WriterTag(writer), tag) << "the tag of one id changes";
    EXPECT_NE(net::WriterTag("1029384756102938476"), tag) << "two ids share a tag";

    EXPECT_EQ(net::LoggedStatement(net::DeleteCustomStatement(5, writer), writer),
              "DELETE FROM QuorbelFromUser where id = 5 AND `user` = '" + tag + "'");
    // The id stands here twice, so replacing only the first one would leave it readable in the
    // log.
    EXPECT_EQ(net::LoggedStatement("user='" + writer + "' OR user='" + writer + "'", writer),
              "user='" + tag + "' OR user='" + tag + "'");
    const std::string like = net::LikeStatement(17);
    EXPECT_EQ(net::LoggedStatement(like, writer), like);
    // An empty string is found at every position of a text, so an empty id must leave the
    // statement as it is.
    EXPECT_EQ(net::LoggedStatement(like, ""), like) << "no id yet: nothing to hide";
}

}  // namespace
