// Every way an exchange can fail or be answered badly, against a scripted
// HTTPS server on loopback: what is left in the target list, what the caller
// is told and which lines are logged. Also what the server receives: the
// endpoint, the form fields in order and the statement unchanged.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "NetEngine.h"
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "common/ScriptedHttpsServer.h"
#include "common/TestCertificate.h"
#include "engine/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"
#include "engine/task/Task.h"

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;
using ChallengeClass::TamskChallenge;
using CustomChallengeClass::CustomChallenge;

// Names the exchange that RunExchange awaits. The tests also use it to decide which Probe members
// carry a result worth checking, since no exchange fills them all.
enum class Kind { Content, Custom, EditorList, Insert, Soft };

// What one exchange left behind.
struct Probe {
    // Set last, after the result is stored, so the StepUntil predicates can poll it and the test
    // may then read the other members.
    bool done = false;
    // Written only by the Content and Custom exchanges. For the other kinds it keeps its
    // value-initialised state, so the tests don't compare it there.
    net::FetchOutcome outcome{};
    std::vector<TamskChallenge> cards;
    // Shared by two kinds: a Custom fetch fills it through a reference, while an EditorList fetch
    // returns a list that overwrites it whole.
    std::vector<CustomChallenge> customCards;
    net::InsertAnswer insert;
    bool soft = false;
};

// The server and the statement are taken by value because a coroutine keeps its parameters in its
// own frame: the temporaries and literals the tests pass are gone once the starting expression
// ends. The probe is a reference, so it has to stay alive until the exchange is done.
engine::Task RunExchange(net::ContentServer server, Kind kind, std::string statement, Probe& probe) {
    switch (kind) {
        case Kind::Content:
            probe.outcome = co_await net::FetchContent(server, statement, probe.cards);
            break;
        case Kind::Custom:
            probe.outcome = co_await net::FetchCustomCards(server, statement, probe.customCards);
            break;
        case Kind::EditorList:
            probe.customCards = co_await net::FetchEditorList(server, statement);
            break;
        case Kind::Insert:
            probe.insert = co_await net::InsertCard(server, statement);
            break;
        case Kind::Soft:
            // This call takes no statement, so whatever a test passes as the statement has no
            // effect for Kind::Soft.
            probe.soft = co_await net::FetchSoft(server);
            break;
    }
    probe.done = true;
}

// The ids run 11, 7, 30, 2, 19, 5, neither rising nor falling, so sorting the cards anywhere on
// the way would show up in an ordered comparison.
const std::string kSixCards =
    R"([{"question":"q1","gender":"B","age":"T","id":11,"round":2,"minplayer":2,"mode":0,"soft":false},)"
    R"({"question":"q2","gender":"B","age":"T","id":7,"round":2,"minplayer":2,"mode":0,"soft":false},)"
    R"({"question":"q3","gender":"B","age":"T","id":30,"round":2,"minplayer":2,"mode":0,"soft":true},)"
    R"({"question":"q4","gender":"B","age":"T","id":2,"round":2,"minplayer":2,"mode":0,"soft":false},)"
    R"({"question":"q5","gender":"B","age":"T","id":19,"round":2,"minplayer":2,"mode":0,"soft":false},)"
    R"({"question":"q6","gender":"B","age":"T","id":5,"round":2,"minplayer":2,"mode":0,"soft":false}])";
// One card has ison 1 and the other 0, and the tests expect both ids back, so a fetch must not
// filter on that field.
const std::string kTwoCustom =
    R"([{"id":4,"content":"mine","ison":1},{"id":9,"content":"also mine","ison":0}])";

// Past the time-outs ServerOptions configures, with room to spare.
constexpr auto kPastContentTimeout = 500ms;
// Longer than both configured limits. The content constant's 500 ms lies between them, above 0.3 s
// and below 0.8 s, so the same delay fails a content fetch yet leaves a custom fetch time to fill
// its list.
constexpr auto kPastExchangeTimeout = 1300ms;

// The brackets balance, so the text is well-formed JSON and can only be refused for its depth. A
// parser that recursed once per level without a limit could exhaust the stack here.
const std::string kDeep = std::string(100'000, '[') + std::string(100'000, ']');

// One row of the table below. Rows for the editor list leave outcome as {} and noContentNotice as
// false merely to fill the place, because the loop compares outcome for Content and Custom alone
// and the notice for Content alone.
struct FailureCase {
    const char* name;
    Kind kind;
    std::optional<ScriptedResponse> response;  // none: nothing listens
    net::FetchOutcome outcome;                 // list fetches
    std::vector<int> ids;                      // ids left in the target list, in order
    bool noContentNotice;                      // content fetch
    // Matchers rather than strings, so one row can mix exact lines with patterns; a plain string
    // converts to a matcher for equality.
    std::vector<Matcher<std::string>> log;     // lines after the statement line, if any
};

// Builds a well-behaved answer: fault and pace keep their defaults, and tests that need those set
// them on a ScriptedResponse of their own.
ScriptedResponse Answer(int status, std::string body, std::chrono::milliseconds delay = 0ms) {
    ScriptedResponse r;
    r.status = status;
    r.body = std::move(body);
    r.delay = delay;
    return r;
}

// The server and certificate are made once per test and serve all rows of its table. What must
// start fresh for a row, the engine with its log and the probe, is created inside the loops.
class ExchangeFailures : public ::testing::Test {
protected:
    // Members are initialised in the order they are declared, not in the order written here: the
    // certificate needs the folder, and the server needs the certificate.
    ExchangeFailures() : certificate(MakeTestCertificate(folder)), server(certificate) {}

    // Short time-outs, so that a case can outlast one without the suite
    // waiting for the real ones.
    NetEngine::Options ServerOptions(std::uint16_t port) const {
        // The port is a parameter so that a test can point the client at a port where nobody
        // listens. The client is given the test certificate as its CA file. The content limit is
        // the shorter one, which lets a single delay tell the two limits apart.
        return {.host = "localhost:" + std::to_string(port),
                .caFile = certificate.certFile,
                .moreConfig = "content_timeout = 0.3\nexchange_timeout = 0.8\n"};
    }

    // Has to stay the first member: folder refers into it, and the certificate is made from that
    // folder. Destruction runs in reverse, so the server is gone before the folder is.
    TempFolder temp{"fendry-net"};
    const std::filesystem::path& folder = temp.Path();
    TestCertificate certificate;
    ScriptedHttpsServer server;
};

// Runs each row as a separate exchange and compares three things: the ids left in the list, the
// outcome with its notice, and the complete log.
TEST_F(ExchangeFailures, LeaveTheTargetListAsTheProtocolSays) {
    // Used where the wording of a failure is left open: some line must be logged, but its text is
    // not pinned.
    const Matcher<std::string> someError = Not(IsEmpty());
    const Matcher<std::string> unreadable = StartsWith("Unreadable answer");
    // The notice does not simply follow from an empty list. Failed and EmptyBody want it, and so
    // does Filled with no cards (the "[]" row), but Unparsable leaves the list empty and wants
    // none. An empty body also differs by kind: EmptyBody for content, Unparsable for custom
    // cards.
    const FailureCase cases[] = {
        {"content: no connection",
         Kind::Content,
         std::nullopt,
         net::FetchOutcome::Failed,
         {},
         true,
         {someError}},
        {"content: 404 with a JSON body, not read",
         Kind::Content,
         Answer(404, kSixCards),
         net::FetchOutcome::Failed,
         {},
         true,
         {"HTTP status 404"}},
        {"content: 500",
         Kind::Content,
         Answer(500, "oops"),
         net::FetchOutcome::Failed,
         {},
         true,
         {"HTTP status 500"}},
        {"content: 200 with an empty body",
         Kind::Content,
         Answer(200, ""),
         net::FetchOutcome::EmptyBody,
         {},
         true,
         {"", "Error empty"}},
        {"content: 200 with garbage",
         Kind::Content,
         Answer(200, "<html>busy</html>"),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {"<html>busy</html>", unreadable}},
        {"content: 200 with an object instead of an array",
         Kind::Content,
         Answer(200, R"({"question":"q"})"),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {R"({"question":"q"})", unreadable}},
        {"content: slower than its time-out counts as failed",
         Kind::Content,
         Answer(200, kSixCards, kPastContentTimeout),
         net::FetchOutcome::Failed,
         {},
         true,
         {someError}},
        {"content: 200 with an answer nested 100,000 deep",
         Kind::Content,
         Answer(200, kDeep),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {kDeep, unreadable}},
        {"content: six cards in the server's order",
         Kind::Content,
         Answer(200, kSixCards),
         net::FetchOutcome::Filled,
         {11, 7, 30, 2, 19, 5},
         false,
         {kSixCards}},
        {"content: an empty array",
         Kind::Content,
         Answer(200, "[]"),
         net::FetchOutcome::Filled,
         {},
         true,
         {"[]"}},
        {"custom: no connection",
         Kind::Custom,
         std::nullopt,
         net::FetchOutcome::Failed,
         {},
         false,
         {someError}},
        {"custom: 404 with a JSON body, not read",
         Kind::Custom,
         Answer(404, kTwoCustom),
         net::FetchOutcome::Failed,
         {},
         false,
         {"HTTP status 404"}},
        {"custom: 200 with an empty body does not parse",
         Kind::Custom,
         Answer(200, ""),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {"", unreadable}},
        {"custom: 200 with an object",
         Kind::Custom,
         Answer(200, R"({"id":1})"),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {R"({"id":1})", unreadable}},
        {"custom: 200 with an answer nested 100,000 deep",
         Kind::Custom,
         Answer(200, kDeep),
         net::FetchOutcome::Unparsable,
         {},
         false,
         {kDeep, unreadable}},
        {"editor list: nested 100,000 deep shows nothing",
         Kind::EditorList,
         Answer(200, kDeep),
         {},
         {},
         false,
         {}},
        {"custom: slower than the content's time-out is still awaited",
         Kind::Custom,
         Answer(200, kTwoCustom, kPastContentTimeout),
         net::FetchOutcome::Filled,
         {4, 9},
         false,
         {kTwoCustom}},
        {"custom: slower than its own time-out counts as failed",
         Kind::Custom,
         Answer(200, kTwoCustom, kPastExchangeTimeout),
         net::FetchOutcome::Failed,
         {},
         false,
         {someError}},
        {"editor list: 500 shows nothing and logs nothing",
         Kind::EditorList,
         Answer(500, kTwoCustom),
         {},
         {},
         false,
         {}},
        {"editor list: garbage shows nothing", Kind::EditorList, Answer(200, "nope"), {}, {}, false, {}},
        {"editor list: two cards", Kind::EditorList, Answer(200, kTwoCustom), {}, {4, 9}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::uint16_t port = server.Port();
        if (c.response) {
            server.Script(*c.response);
        } else {
            // The scripted server keeps running on its own port; only the client is sent
            // elsewhere, so the connection itself fails.
            port = UnusedPort();
        }
        // A new engine for each row, so the log starts empty and nothing in flight from one row
        // can reach the next.
        NetEngine net(ServerOptions(port));
        const std::string statement =
            c.kind == Kind::Content ? "SELECT * FROM Quorbel" : "SELECT * FROM QuorbelFromUser";

        Probe probe;
        // The lists start with a card of an earlier round or game: each fetch
        // replaces them before it sends.
        probe.cards.push_back(TamskChallenge{});
        // Both lists get a stale card whatever the kind, but only the list belonging to the kind
        // is read afterwards. In a failing row the expected ids are empty, so a fetch that forgot
        // to clear its list would fail on this card's id.
        probe.customCards.push_back(CustomChallenge{});
        net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), c.kind, statement, probe));
        // An assertion that stops the test, since the checks below would otherwise read a probe
        // whose exchange is still under way.
        ASSERT_TRUE(net.StepUntil([&] { return probe.done; })) << "the exchange never ended";

        // Compared as a vector, so order and duplicates count, not just which ids are present.
        std::vector<int> ids;
        if (c.kind == Kind::Content) {
            for (const auto& card : probe.cards) ids.push_back(card.id);
        } else {
            for (const auto& card : probe.customCards) ids.push_back(card.id);
        }
        EXPECT_EQ(ids, c.ids);
        if (c.kind == Kind::Content || c.kind == Kind::Custom) {
            EXPECT_EQ(probe.outcome, c.outcome);
        }
        if (c.kind == Kind::Content) {
            EXPECT_EQ(net::NeedsNoContentNotice(probe.outcome, probe.cards.size()), c.noContentNotice);
        }

        // A content fetch logs its statement before anything else, so that line is put in front of
        // the row's own. The row with an empty body thus expects three lines: the statement, an
        // empty line for the body, then "Error empty".
        std::vector<Matcher<std::string>> expectedLog;
        if (c.kind == Kind::Content) expectedLog.push_back(statement);
        expectedLog.insert(expectedLog.end(), c.log.begin(), c.log.end());
        // Matches the number and order of lines as well as their text, so an unexpected extra line
        // fails the row. For the editor list this proves complete silence.
        EXPECT_THAT(net.TakeLines(), ElementsAreArray(expectedLog));
    }
}

// Keeps two results apart: answered says that the exchange succeeded, id that the body could be
// read as a number. An error page sent with status 200 is therefore answered, but without an id.
TEST_F(ExchangeFailures, CardInsertTellsAnIdFromAnAnswerWithoutOneAndFromAFailure) {
    struct InsertCase {
        const char* name;
        ScriptedResponse response;
        bool answered;
        std::optional<int> id;
        std::vector<std::string> log;
    };
    // The log line repeats the body unaltered even where the id is parsed past white space, so "
    // 42\n" gives two spaces after the equals sign and a trailing newline. With status 500 the
    // body is not used, although "42" would parse.
    const InsertCase cases[] = {
        {"id", Answer(200, "42"), true, 42, {"New question id = 42"}},
        {"id with white space", Answer(200, " 42\n"), true, 42, {"New question id =  42\n"}},
        {"error page",
         Answer(200, "<html>busy</html>"),
         true,
         std::nullopt,
         {"New question id = <html>busy</html>"}},
        {"empty body", Answer(200, ""), true, std::nullopt, {"New question id = "}},
        {"server error: failed, nothing logged", Answer(500, "42"), false, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.response);
        NetEngine net(ServerOptions(server.Port()));
        Probe probe;
        net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Insert,
                                            net::InsertCustomStatement("1", "English", "x"), probe));
        ASSERT_TRUE(net.StepUntil([&] { return probe.done; }));
        EXPECT_EQ(probe.insert.answered, c.answered);
        EXPECT_EQ(probe.insert.id, c.id);
        // The whole log is compared, which also shows that an insert, unlike a content fetch, does
        // not log its statement.
        EXPECT_EQ(net.TakeLines(), c.log);
    }
}

// A failed insert says why, for the editor to tell the player: the reason the
// server gave by its status, no connection, or the insert's time-out, which
// is the content fetch's (the editor waits behind the overlay as a round does).
TEST_F(ExchangeFailures, AFailedCardInsertSaysWhy) {
    using net::WriteFailure;
    // Only the fault is set; this row is about a connection that ends before any answer arrives.
    ScriptedResponse closed;
    closed.fault = ScriptedResponse::Fault::CloseWithoutAnswer;
    // Hides the FailureCase of the enclosing namespace within this test; the two have different
    // members.
    struct FailureCase {
        const char* name;
        ScriptedResponse response;
        WriteFailure failure;
    };
    // Statuses 403, 429 and 507 each have a reason of their own, while 500 falls to the general
    // Refused. The last row sends a valid id after 500 ms: under the 0.8 s limit it would count as
    // answered, so TimedOut shows that the 0.3 s limit applies.
    const FailureCase cases[] = {
        {"the card limit", Answer(403, "refused: a writer keeps at most 500 cards"), WriteFailure::CardLimit},
        {"too fast", Answer(429, "refused: an address stores at most 300 new cards a day"),
         WriteFailure::TooFast},
        {"the server is full", Answer(507, "refused: the server keeps no more custom cards for now"),
         WriteFailure::Full},
        {"another refusal", Answer(500, "database error"), WriteFailure::Refused},
        {"a closed connection", closed, WriteFailure::NoConnection},
        {"past the content time-out", Answer(200, "42", kPastContentTimeout), WriteFailure::TimedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.response);
        NetEngine net(ServerOptions(server.Port()));
        Probe probe;
        net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Insert,
                                            net::InsertCustomStatement("1", "English", "x"), probe));
        ASSERT_TRUE(net.StepUntil([&] { return probe.done; }, 3000));
        EXPECT_FALSE(probe.insert.answered);
        EXPECT_EQ(probe.insert.id, std::nullopt);
        EXPECT_EQ(probe.insert.failure, c.failure);
    }
}

// Five exchanges overlap on one engine, and the server's record of them is compared with the
// expected endpoints and forms.
TEST_F(ExchangeFailures, EachExchangePostsItsFormToItsEndpoint) {
    NetEngine net(ServerOptions(server.Port()));
    // A statement that a careless encoder or a quoting layer would change.
    const std::string awkward =
        "UPDATE `QuorbelFromUser` SET `content`='a & b = c + 100% \xC3\xA9t\xC3\xA9 "
        "\"quoted\" it''s C:\\dir\\ \nline two\r\nline three' WHERE id = 3 AND `user` = '9'";
    // Returns nothing to wait on, so this post has no probe; its arrival is ensured by the
    // StepUntilIdle call further down.
    Special::SendEventDiv(net::ContentServer(net.Get()), awkward);
    Probe content, custom, editor, insert;
    net.Get().StartDetached(
        RunExchange(net::ContentServer(net.Get()), Kind::Content, "content statement", content));
    net.Get().StartDetached(
        RunExchange(net::ContentServer(net.Get()), Kind::Custom, "custom statement", custom));
    net.Get().StartDetached(
        RunExchange(net::ContentServer(net.Get()), Kind::EditorList, "editor statement", editor));
    net.Get().StartDetached(
        RunExchange(net::ContentServer(net.Get()), Kind::Insert, "insert statement", insert));
    ASSERT_TRUE(net.StepUntil([&] { return content.done && custom.done && editor.done && insert.done; }));
    // The four probes say nothing about the statement post, so the engine also has to run idle
    // before the server's record is read.
    ASSERT_TRUE(net.StepUntilIdle());

    using Form = std::vector<std::pair<std::string, std::string>>;
    // The form is a vector of pairs, not a map, so an extra, repeated or reordered field would
    // break the comparison.
    std::vector<std::pair<std::string, Form>> seen;
    for (const auto& request : server.Received()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.at("content-type"), "application/x-www-form-urlencoded");
        seen.emplace_back(request.target, request.form);
    }
    // The three fetches share one endpoint and differ only in their statement, which is why each
    // test statement has a distinct text. The post and the insert each have their own endpoint.
    const std::vector<std::pair<std::string, Form>> expected = {
        {"/Haldo/querypost.php", {{"query", awkward}}},
        {"/Welbo/getcontentjson.php", {{"query", "content statement"}}},
        {"/Welbo/getcontentjson.php", {{"query", "custom statement"}}},
        {"/Welbo/getcontentjson.php", {{"query", "editor statement"}}},
        {"/Haldo/insertpostgetid.php", {{"query", "insert statement"}}},
    };
    // Overlapping exchanges may arrive in any order.
    EXPECT_THAT(seen, ::testing::UnorderedElementsAreArray(expected));
    // The statement post logs its statement and nothing else.
    EXPECT_EQ(net.Get().GetLog().Count(awkward), 1u);
}

// No answer can hold an exchange for ever or fill the memory: a body past
// the exchange's cap, announced or endless, and a body that trickles in for
// longer than the time-out, each end the exchange as a failed one, soon.
TEST_F(ExchangeFailures, EveryExchangeEndsWithinItsBodyCapAndItsTimeOut) {
    // The pace decides which limit is met first. At 0 ms the body is expected to reach the cap
    // before the time-out; one byte every 50 ms gives only about 6 bytes in 0.3 s or 16 in 0.8 s,
    // so the time-out has to end it.
    auto endless = [](std::string piece, std::chrono::milliseconds pace) {
        ScriptedResponse r;
        r.body = std::move(piece);
        r.fault = ScriptedResponse::Fault::Endless;
        r.pace = pace;
        return r;
    };
    // Exactly one byte beyond what the exchange accepts. The body is all digits, so an insert
    // can't be turned down merely because its answer isn't numeric.
    auto tooLong = [](net::Exchange exchange) {
        return Answer(200, std::string(net::MaxBodyBytes(exchange) + 1, '1'));
    };
    // Tells the cap from the time-out: without this text a row for an endless body would also pass
    // if the exchange had merely run out of time.
    const Matcher<std::string> tooLarge = HasSubstr("longer than");
    const Matcher<std::string> someError = Not(IsEmpty());
    struct CapCase {
        const char* name;
        Kind kind;
        ScriptedResponse response;
        Matcher<std::string> failure;  // the line the failure leaves, for the exchanges that log one
    };
    const CapCase cases[] = {
        {"content: an endless body", Kind::Content, endless({}, 0ms), tooLarge},
        {"content: a body one byte past the cap", Kind::Content, tooLong(net::Exchange::ContentFetch),
         tooLarge},
        {"content: a body that trickles past the time-out", Kind::Content, endless("[", 50ms), someError},
        {"custom: an endless body", Kind::Custom, endless({}, 0ms), tooLarge},
        {"custom: a body that trickles past the time-out", Kind::Custom, endless("[", 50ms), someError},
        {"editor list: an endless body", Kind::EditorList, endless({}, 0ms), someError},
        {"editor list: a body that trickles past the time-out", Kind::EditorList, endless("[", 50ms),
         someError},
        {"insert: a long body", Kind::Insert, tooLong(net::Exchange::CardInsert), someError},
        {"insert: a body that trickles past the time-out", Kind::Insert, endless("4", 50ms), someError},
        {"soft: \"11\" and then more", Kind::Soft, endless("11", 0ms), tooLarge},
        {"soft: a long body", Kind::Soft, tooLong(net::Exchange::SoftFetch), tooLarge},
        {"soft: a body that trickles past the time-out", Kind::Soft, endless("1", 50ms), someError},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.response);
        NetEngine net(ServerOptions(server.Port()));
        Probe probe;
        // Starts as true so that the false expected of a failed soft fetch must come from the
        // fetch itself and not from the probe's default.
        probe.soft = true;
        net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), c.kind, "SELECT 1", probe));
        ASSERT_TRUE(net.StepUntil([&] { return probe.done; }, 3000)) << "the exchange never ended";
        // The lists are not seeded in this test, so empty here means that nothing of the cut-off
        // body got in.
        switch (c.kind) {
            case Kind::Content:
            case Kind::Custom:
                EXPECT_EQ(probe.outcome, net::FetchOutcome::Failed);
                EXPECT_TRUE(probe.cards.empty() && probe.customCards.empty());
                break;
            case Kind::EditorList:
                EXPECT_TRUE(probe.customCards.empty());
                break;
            case Kind::Insert:
                EXPECT_FALSE(probe.insert.answered);
                break;
            case Kind::Soft:
                EXPECT_FALSE(probe.soft) << "a failed soft fetch leaves soft mode off";
                break;
        }
        const auto lines = net.TakeLines();
        // Only the last line is matched, because a content fetch logs its statement first. Editor
        // list and insert rows skip this check, so the failure matcher in those rows is never
        // used.
        if (c.kind == Kind::Content || c.kind == Kind::Custom || c.kind == Kind::Soft) {
            ASSERT_FALSE(lines.empty());
            EXPECT_THAT(lines.back(), c.failure);
        }
    }

    // The caps are not tighter than the answers: a list as large as the cap
    // is taken whole.
    std::string full = kSixCards;
    // Spaces after the array are legal JSON, so padding reaches the cap exactly without changing
    // the six cards. Together with the row one byte past the cap this pins the limit from both
    // sides. It relies on the cap being larger than the list, as resize would otherwise cut the
    // text.
    full.resize(net::MaxBodyBytes(net::Exchange::ContentFetch), ' ');
    server.Script(Answer(200, full));
    NetEngine net(ServerOptions(server.Port()));
    Probe probe;
    net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Content, "SELECT 1", probe));
    ASSERT_TRUE(net.StepUntil([&] { return probe.done; }, 3000));
    EXPECT_EQ(probe.outcome, net::FetchOutcome::Filled);
    EXPECT_EQ(probe.cards.size(), 6u);

    // The statement post nobody waits for ends all the same.
    server.Script(endless({}, 0ms));
    // The post gives no result to inspect, so the engine becoming idle is the only sign that the
    // endless answer was dropped.
    Special::SendEventDiv(net::ContentServer(net.Get()), net::LikeStatement(5));
    ASSERT_TRUE(net.StepUntilIdle(3000)) << "an endless answer to a post kept it in flight";
}

// A post that cannot reach the server is dropped without a word beyond its
// statement: nobody waits for it and nothing of it stays behind.
TEST_F(ExchangeFailures, AStatementPostToAnUnreachableServerLogsOnlyItsStatement) {
    NetEngine app(ServerOptions(UnusedPort()));
    const std::string like = net::LikeStatement(5);
    Special::SendEventDiv(net::ContentServer(app.Get()), like);
    // Checked before any stepping: the request is already in flight when the call returns, so the
    // wait for idle below really waits for something.
    EXPECT_EQ(app.Get().GetHttp().InFlight(), 1u);
    ASSERT_TRUE(app.StepUntilIdle()) << "the failed post never ended";
    // Runs a few more frames after the failure, so that a line logged late would still be caught
    // by the comparison below.
    app.Get().RunFrames(3, 1.0f / 60.0f);
    EXPECT_EQ(app.TakeLines(), std::vector<std::string>{like});
}

// Without a content server host nothing is sent: each exchange fails in the
// step that awaits it and says why.
TEST(ExchangesWithoutHost, FailAtOnceWithAClearLine) {
    // Empty options mean no host, and this test uses no fixture because it needs neither server
    // nor certificate.
    NetEngine net({});
    Probe content, custom, editor, insert;
    // The order of these starts matters: each exchange runs to its end inside its own call, so the
    // log expected below follows the same sequence.
    net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Content, "S", content));
    net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Custom, "C", custom));
    net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::EditorList, "E", editor));
    net.Get().StartDetached(RunExchange(net::ContentServer(net.Get()), Kind::Insert, "I", insert));
    Special::SendEventDiv(net::ContentServer(net.Get()), "P");
    EXPECT_TRUE(content.done && custom.done && editor.done && insert.done) << "no frame should be needed";
    EXPECT_EQ(content.outcome, net::FetchOutcome::Failed);
    EXPECT_EQ(custom.outcome, net::FetchOutcome::Failed);
    EXPECT_FALSE(insert.insert.answered);
    // Shows that the missing host is noticed before a request reaches the HTTP client.
    EXPECT_EQ(net.Get().GetHttp().InFlight(), 0u);
    const auto noHost = StartsWith("No content server host configured: content_host");
    // Seven lines for five exchanges: each logs the missing host, and only the content fetch and
    // the statement post log their statement first, so "C", "E" and "I" do not appear. The editor
    // list and the insert, silent about a failed answer from the server, do speak up here.
    EXPECT_THAT(net.TakeLines(), ElementsAreArray(std::vector<Matcher<std::string>>{
                                     "S", noHost, noHost, noHost, noHost, "P", noHost}));
}

}  // namespace
