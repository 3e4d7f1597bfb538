// The curl HTTP client against the scripted server on loopback: form
// encoding, TLS verification, time-outs, statuses, bodies and faults, and a
// client destroyed or a transfer cancelled while in flight.
#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>
#include <chrono>
#include <thread>

#include "base/TempFolder.h"
#include "common/ScriptedHttpsServer.h"
#include "common/TestCertificate.h"

namespace {

using Form = std::vector<std::pair<std::string, std::string>>;

// Pumps until every posted request has answered; the limit only keeps a
// broken client from hanging the suite.
void PumpUntil(engine::HttpClient& client, const std::function<bool()>& finished) {
    // The steady clock is not affected by changes to the system time, so the limit is a true 30
    // seconds.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!finished()) {
        // A failed ASSERT returns from this helper only. The calling test goes on and must cope
        // with an answer that never came.
        ASSERT_LT(std::chrono::steady_clock::now(), limit) << "the client never delivered";
        client.Pump();
        // The short sleep keeps the loop from using a whole core while the server thread prepares
        // its answer.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

engine::HttpResult Exchange(engine::HttpClient& client, engine::HttpRequest request) {
    std::optional<engine::HttpResult> result;
    int calls = 0;
    // The callback writes plain locals without a lock, which relies on answers being delivered
    // inside Pump on this same thread.
    client.Post(std::move(request), [&](const engine::HttpResult& r) {
        result = r;
        ++calls;
    });
    PumpUntil(client, [&] { return result.has_value(); });
    // A few more rounds give a wrongly repeated callback the chance to show up in the count.
    for (int i = 0; i < 5; ++i) client.Pump();
    EXPECT_EQ(calls, 1) << "done runs exactly once";
    EXPECT_EQ(client.InFlight(), 0u);
    return result.value_or(engine::HttpResult{"never delivered", 0, ""});
}

class CurlHttpClientTest : public ::testing::Test {
protected:
    // The order of these members matters: the certificate is written into the folder, the server
    // presents it and the client trusts its file. Destruction runs backwards, so the client goes
    // first and the folder last.
    TempFolder dir;
    TestCertificate certificate = MakeTestCertificate(dir.Path());
    ScriptedHttpsServer server{certificate};
    std::unique_ptr<engine::HttpClient> client = engine::MakeCurlHttpClient(certificate.certFile);
};

TEST(EncodeForm, PercentEncodesEverythingButUnreservedCharacters) {
    struct Case {
        Form form;
        std::string expected;
    };
    // Letters, digits and - _ . ~ stay as they are. Every other byte becomes % and two capital hex
    // digits, so a space is %20 rather than +, and the two bytes of an accented e become %C3%A9.
    // Names are encoded like values, and an empty value keeps its equals sign.
    const Case cases[] = {
        {{}, ""},
        {{{"query", ""}}, "query="},
        {{{"a", "1"}, {"b", "x y"}}, "a=1&b=x%20y"},
        {{{"rownbr", "Fendry2020-1.3"}}, "rownbr=Fendry2020-1.3"},
        {{{"k", "A-Z_a.z~09"}}, "k=A-Z_a.z~09"},
        {{{"q", "a&b=c+d%e"}}, "q=a%26b%3Dc%2Bd%25e"},
        {{{"q", "WHERE x = 'it''s' AND \"y\""}}, "q=WHERE%20x%20%3D%20%27it%27%27s%27%20AND%20%22y%22"},
        {{{"q", "back\\slash/slash?#[]@!$()*,;:"}},
         "q=back%5Cslash%2Fslash%3F%23%5B%5D%40%21%24%28%29%2A%2C%3B%3A"},
        {{{"q", "line\nbreak\r\ntab\t"}}, "q=line%0Abreak%0D%0Atab%09"},
        {{{"q", "\xC3\xA9t\xC3\xA9 \xF0\x9F\x8E\xB2"}}, "q=%C3%A9t%C3%A9%20%F0%9F%8E%B2"},
        {{{"na me", "v"}, {"&", "="}}, "na%20me=v&%26=%3D"},
    };
    for (const auto& c : cases) EXPECT_EQ(engine::EncodeForm(c.form), c.expected) << c.expected;
}

TEST_F(CurlHttpClientTest, FormFieldsArriveExactlyAndInOrder) {
    const Form form = {
        {"query", "INSERT INTO t VALUES ('a & b = c + d %', \"quoted\", 'back\\slash')"},
        {"lines", "first\nsecond\r\nthird\r"},
        {"accents",
         "\xC3\xA9l\xC3\xA8ve \xC3\xA0 l'\xC3\xA9"
         "cole \xF0\x9F\x8E\xB2"},
        {"empty", ""},
        {"plus+space", "1 + 1"},
    };
    // With no time-out in the request, the client's own default applies.
    auto result = Exchange(*client, {server.BaseUrl() + "/query.php", form, std::nullopt});
    EXPECT_EQ(result.transportError, "");
    EXPECT_EQ(result.status, 200);
    auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/query.php");
    EXPECT_EQ(received[0].headers["content-type"], "application/x-www-form-urlencoded");
    // The raw body shows that the client sends exactly what EncodeForm produces. The decoded form
    // below shows that the server gets back the same pairs in the same order, with line breaks and
    // the empty value intact.
    EXPECT_EQ(received[0].body, engine::EncodeForm(form));
    EXPECT_EQ(received[0].form, form);
}

TEST_F(CurlHttpClientTest, StatusAndBodyAreDelivered) {
    struct Case {
        int status;
        std::string body;
    };
    // An error status is still a delivered answer: 404 and 500 come with their body and no
    // transport error. The 2 MiB body has to be put together from many reads. The last body is
    // given its length of 8, since otherwise the string would end at the zero byte.
    const Case cases[] = {
        {200, R"([{"question":"Q","id":1,"mode":0}])"},
        {200, ""},
        {201, "42"},
        {404, "no such page"},
        {500, "Error empty"},
        {200, std::string(2 * 1024 * 1024, 'x')},
        {200, std::string("bin\0ary\xFF", 8)},
    };
    for (const auto& c : cases) {
        server.Script({c.status, c.body});
        auto result = Exchange(*client, {server.BaseUrl() + "/x", {{"query", "q"}}, 5.0});
        EXPECT_EQ(result.transportError, "") << c.status;
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body, c.body) << "status " << c.status << ", " << c.body.size() << " bytes";
    }
}

TEST_F(CurlHttpClientTest, TlsPeerIsVerifiedAgainstTheCaFile) {
    // Without a CA file the client has no reason to accept the test's own certificate, so the
    // handshake must fail. Status 0 then means that no HTTP answer was received.
    auto untrusting = engine::MakeCurlHttpClient(std::nullopt);
    auto refused = Exchange(*untrusting, {server.BaseUrl() + "/query.php", {{"query", "q"}}, 10.0});
    EXPECT_NE(refused.transportError, "");
    EXPECT_EQ(refused.status, 0);
    EXPECT_EQ(server.ReceivedCount(), 0u) << "no request crosses an unverified connection";

    // The second certificate gets its own folder, which keeps its files apart from those the
    // running server uses.
    std::filesystem::create_directory(dir.Path() / "other");
    auto otherCa = MakeTestCertificate(dir.Path() / "other");  // a certificate the server does not hold
    auto wrongTrust = engine::MakeCurlHttpClient(otherCa.certFile);
    EXPECT_NE(Exchange(*wrongTrust, {server.BaseUrl() + "/q", {}, 10.0}).transportError, "");
    EXPECT_EQ(server.ReceivedCount(), 0u);

    // The same request now succeeds with the right CA file, which shows that the refusals above
    // came from the trust check and not from a server out of order.
    server.Script({200, "trusted"});
    auto accepted = Exchange(*client, {server.BaseUrl() + "/query.php", {{"query", "q"}}, 10.0});
    EXPECT_EQ(accepted.transportError, "");
    EXPECT_EQ(accepted.body, "trusted");

    // The certificate names 127.0.0.1 too.
    server.Script({200, "by address"});
    auto byAddress =
        Exchange(*client, {"https://127.0.0.1:" + std::to_string(server.Port()) + "/q", {}, 10.0});
    EXPECT_EQ(byAddress.body, "by address") << byAddress.transportError;
}

TEST_F(CurlHttpClientTest, ATimeOutEndsTheExchangeWithATransportError) {
    // Each answer is scripted for its own path: on a loaded machine the short
    // time-out can end the first exchange before the server has even read its
    // request, and a shared queue would then hand the late answer to the
    // second exchange. The late answer comes far beyond the time-out, so no
    // stall of the test thread lets it arrive in time.
    server.ScriptFor("/late", {200, "too late", "application/json", std::chrono::milliseconds(30000)});
    // The answer takes 300 ms, longer than the 0.2 seconds allowed to the first exchange. The
    // request sets no time-out, so the client's default must be longer than that.
    server.ScriptFor("/patient", {200, "worth the wait", "application/json", std::chrono::milliseconds(300)});
    auto late = Exchange(*client, {server.BaseUrl() + "/late", {{"query", "q"}}, 0.2});
    EXPECT_NE(late.transportError, "");
    EXPECT_EQ(late.body, "");

    auto patient = Exchange(*client, {server.BaseUrl() + "/patient", {{"query", "q"}}, std::nullopt});
    EXPECT_EQ(patient.transportError, "");
    EXPECT_EQ(patient.body, "worth the wait");
}

TEST_F(CurlHttpClientTest, BrokenAnswersAreTransportErrors) {
    server.Script({200, "", "application/json", {}, ScriptedResponse::Fault::CloseWithoutAnswer});
    EXPECT_NE(Exchange(*client, {server.BaseUrl() + "/q", {}, 5.0}).transportError, "");
    // The connection ends before the full body has come. The part that did arrive must not pass
    // for a complete answer, even though the status was 200.
    server.Script({200, std::string(1000, 'y'), "application/json", {}, ScriptedResponse::Fault::CutBody});
    EXPECT_NE(Exchange(*client, {server.BaseUrl() + "/q", {}, 5.0}).transportError, "");

    // A server is started only to obtain a port and is destroyed when the lambda returns. Nothing
    // listens on that port afterwards, so the connection is refused without relying on a fixed
    // number.
    const std::uint16_t closedPort = [] {
        auto probe = ScriptedHttpsServer::Plain();
        return probe->Port();
    }();
    auto refused = Exchange(*client, {"http://127.0.0.1:" + std::to_string(closedPort) + "/q", {}, 5.0});
    EXPECT_NE(refused.transportError, "");
    EXPECT_EQ(refused.status, 0);
}

TEST_F(CurlHttpClientTest, BadAddressesFailOnALaterPumpNotInPost) {
    // Only http and https addresses are accepted. The others fail through the callback like any
    // transfer, so callers have a single place to handle errors.
    for (const std::string url : {"ftp://localhost/file", "not a url", "file:///etc/passwd"}) {
        bool called = false;
        engine::HttpResult result;
        client->Post({url, {}, 1.0}, [&](const engine::HttpResult& r) {
            called = true;
            result = r;
        });
        // Post must return before the callback runs, so that a caller can finish storing its state
        // and the request's id first.
        EXPECT_FALSE(called) << url;
        // The callback refers to variables of this loop round, so it has to run before the round
        // ends.
        PumpUntil(*client, [&] { return called; });
        EXPECT_NE(result.transportError, "") << url;
        EXPECT_EQ(result.body, "") << url;
    }
}

TEST_F(CurlHttpClientTest, ConcurrentRequestsEachGetTheirOwnAnswerOnce) {
    const int n = 12;
    // The delays fall from 120 ms for the first request to 10 ms for the last, so the answers tend
    // to come back in reverse order. A client that matched answers by order of posting would mix
    // them up.
    for (int i = 0; i < n; ++i)
        server.ScriptFor("/r" + std::to_string(i), {200, "answer " + std::to_string(i), "text/plain",
                                                    std::chrono::milliseconds((n - i) * 10)});
    std::map<int, std::vector<std::string>> answers;
    for (int i = 0; i < n; ++i) {
        // The number is captured by value, because the loop variable has changed by the time the
        // answer arrives.
        client->Post({server.BaseUrl() + "/r" + std::to_string(i), {{"i", std::to_string(i)}}, 10.0},
                     [&answers, i](const engine::HttpResult& r) { answers[i].push_back(r.body); });
    }
    // Requests count as in flight from Post on, before any Pump.
    EXPECT_EQ(client->InFlight(), static_cast<size_t>(n));
    // The map's size counts requests with at least one answer, so a duplicate cannot end the wait
    // early. It would show up as a second entry in that request's list.
    PumpUntil(*client, [&] { return answers.size() == static_cast<size_t>(n); });
    for (int i = 0; i < 10; ++i) client->Pump();
    for (int i = 0; i < n; ++i)
        EXPECT_EQ(answers[i], std::vector<std::string>{"answer " + std::to_string(i)});
}

TEST_F(CurlHttpClientTest, CancelledOrDestroyedTransfersNeverCallBack) {
    // The 400 ms delay keeps both transfers open while one of them is cancelled.
    server.SetDefault({200, "late", "application/json", std::chrono::milliseconds(400)});
    bool cancelledCalled = false;
    const auto id = client->Post({server.BaseUrl() + "/q", {}, 10.0},
                                 [&](const engine::HttpResult&) { cancelledCalled = true; });
    std::optional<engine::HttpResult> kept;
    client->Post({server.BaseUrl() + "/q", {}, 10.0}, [&](const engine::HttpResult& r) { kept = r; });
    client->Pump();
    EXPECT_TRUE(client->Cancel(id));
    // A cancelled id is no longer known, so a second attempt reports false and changes nothing.
    EXPECT_FALSE(client->Cancel(id));
    EXPECT_EQ(client->InFlight(), 1u);
    // The other transfer has the same delay. Waiting for it gives the cancelled one time to call
    // back if it were still alive.
    PumpUntil(*client, [&] { return kept.has_value(); });
    EXPECT_EQ(kept->body, "late");
    EXPECT_FALSE(cancelledCalled);

    bool destroyedCalled = false;
    {
        auto doomed = engine::MakeCurlHttpClient(certificate.certFile);
        doomed->Post({server.BaseUrl() + "/q", {{"query", "q"}}, 10.0},
                     [&](const engine::HttpResult&) { destroyedCalled = true; });
        // These rounds run without a pause and end well before the 400 ms answer, so the transfer
        // is under way but unfinished when the client is destroyed.
        for (int i = 0; i < 20; ++i) doomed->Pump();
        // A failure that would be delivered by the next Pump, which never comes.
        doomed->Post({"ftp://nowhere/", {}, 1.0}, [&](const engine::HttpResult&) { destroyedCalled = true; });
        // A request that has already failed still counts until its callback has run: one open
        // transfer and one undelivered failure make two.
        EXPECT_EQ(doomed->InFlight(), 2u);
    }
    // The flag is declared outside the block, so it outlives the client and a call made during
    // destruction would be seen.
    EXPECT_FALSE(destroyedCalled);
}

TEST(CurlHttpClientPlain, PlainHttpWorksAndADoneMayPostAgain) {
    auto server = ScriptedHttpsServer::Plain();
    server->Script({200, "first"});
    server->Script({200, "second"});
    auto client = engine::MakeCurlHttpClient(std::nullopt);
    std::vector<std::string> bodies;
    // The second request is posted from inside the first one's callback, while Pump is still
    // delivering, so the client's own list of transfers must allow additions at that point. It is
    // sent only after the first answer, which keeps the server's two scripted answers in a fixed
    // order.
    client->Post({server->BaseUrl() + "/a", {}, 5.0}, [&](const engine::HttpResult& r) {
        bodies.push_back(r.body);
        client->Post({server->BaseUrl() + "/b", {}, 5.0},
                     [&](const engine::HttpResult& again) { bodies.push_back(again.body); });
    });
    PumpUntil(*client, [&] { return bodies.size() == 2; });
    EXPECT_EQ(bodies, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(server->Received()[1].target, "/b");
}

}  // namespace
