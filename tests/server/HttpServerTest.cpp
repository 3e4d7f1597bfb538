// The HTTP layer over real HTTPS on a loopback port, with a gateway double:
// routing and form decoding, the refusals, the access log, and that idle,
// slow and stopping clients are handled without holding up anyone else.
#include "common/TestCertificate.h"
#include "server/HttpTestSupport.h"
#include "server/http/HttpServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using server::Endpoint;
using server::http::HttpServer;
using server::http::ServerOptions;
using namespace httptest;

// Runs the real server inside the test process, with the gateway replaced by a double whose
// answers a test can set and whose calls it can inspect. A test starts the server itself, so it
// can first prepare the gateway and pass its own limits.
class HttpServerTest : public ::testing::Test {
protected:
    // The defaults are set first and adjust runs last, so a test can override any of them. A
    // failed ASSERT in here returns from this helper and not from the test that called it.
    void StartServer(const std::function<void(ServerOptions&)>& adjust = {}) {
        ServerOptions options;
        // Port 0 lets the system pick a free port, so tests running side by side don't collide.
        // Url() asks the server for the one it got.
        options.httpsListen = {"127.0.0.1", 0};
        options.certFile = certificate.certFile;
        options.keyFile = certificate.keyFile;
        options.threads = 4;
        // The server may hand over several lines at once, so they are split here with their
        // newline kept: "a\nb\n" adds "a\n" and "b\n". Text after the last newline is kept as a
        // line too. The lock is needed because the test thread reads the lines while the server is
        // logging.
        options.accessLog = [this](std::string_view lines) {
            std::lock_guard lock(logMutex);
            for (std::size_t start = 0; start < lines.size();) {
                std::size_t end = lines.find('\n', start);
                end = end == std::string_view::npos ? lines.size() : end + 1;
                logLines.emplace_back(lines.substr(start, end - start));
                start = end;
            }
        };
        if (adjust) adjust(options);
        server = std::make_unique<HttpServer>(gateway, std::move(options));
        auto started = server->Start();
        ASSERT_TRUE(started.Ok()) << started.ErrorText();
    }

    // Needs a running server, since the port is read from it on each call. After a restart the
    // same path therefore gives a URL for the new server.
    std::string Url(std::string_view path) const {
        return "https://127.0.0.1:" + std::to_string(server->HttpsAddress().port) + std::string(path);
    }

    // Returns a copy made under the lock, so the caller can look through it while more lines
    // arrive.
    std::vector<std::string> LogLines() {
        std::lock_guard lock(logMutex);
        return logLines;
    }

    TempFolder dir;
    // Declared after the folder, because its initialiser uses dir.Path() and members are
    // initialised in the order of declaration.
    TestCertificate certificate = MakeTestCertificate(dir.Path());
    FakeGateway gateway;
    // Before the server: it may still log while it stops, so they must outlive it.
    std::mutex logMutex;
    std::vector<std::string> logLines;
    // Last on purpose: it is destroyed first, while the gateway, the log and the certificate files
    // are still there.
    std::unique_ptr<HttpServer> server;
};

TEST_F(HttpServerTest, EachPathReachesItsEndpointWithTheDecodedFields) {
    // The status depends on the endpoint and the body repeats the query, so the test can tell that
    // both come from the gateway's reply and aren't fixed by the HTTP layer.
    gateway.answer = [](const GatewayCall& call) {
        server::Reply reply;
        reply.status = call.endpoint == Endpoint::Soft ? 200 : 201;
        reply.body = "answer to " + call.query;
        reply.contentType = "application/json";
        return reply;
    };
    StartServer();
    struct Case {
        const char* path;
        Endpoint endpoint;
        bool withRownbr;
    };
    const Case cases[] = {
        {"/Welbo/getcontentjson.php", Endpoint::Content, false},
        {"/Haldo/querypost.php", Endpoint::StatementPost, false},
        {"/Haldo/insertpostgetid.php", Endpoint::CardInsert, false},
        {"/Yarro/getcategorycontentpost.php", Endpoint::Soft, true},
    };
    HttpsClient client(certificate.certFile);
    for (const Case& c : cases) {
        // The path is made part of the statement, so each recorded call can be matched to the
        // request that caused it.
        std::string query = std::string("SELECT 1 -- ") + c.path;
        std::string form = "query=" + FormEncode(query) + (c.withRownbr ? "&rownbr=1" : "");
        HttpsResult result = client.PostForm(Url(c.path), form);
        ASSERT_TRUE(result.transportOk) << c.path << ": " << result.transportError;
        EXPECT_EQ(result.status, c.endpoint == Endpoint::Soft ? 200 : 201) << c.path;
        EXPECT_EQ(result.body, "answer to " + query) << c.path;
        EXPECT_NE(result.headers.find("application/json"), std::string::npos) << c.path;
    }
    std::vector<GatewayCall> calls = gateway.Calls();
    ASSERT_EQ(calls.size(), std::size(cases));
    // One client sends the requests one after another, so the calls are recorded in the order of
    // the cases. A form without rownbr must arrive as nullopt, which is different from an empty
    // value.
    for (std::size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(calls[i].endpoint, cases[i].endpoint) << cases[i].path;
        EXPECT_EQ(calls[i].query, std::string("SELECT 1 -- ") + cases[i].path);
        EXPECT_EQ(calls[i].rownbr, cases[i].withRownbr ? std::optional<std::string>("1") : std::nullopt)
            << cases[i].path;
    }
}

TEST_F(HttpServerTest, AwkwardValuesArriveExactlyAsSent) {
    StartServer();
    // Each value has characters that mean something in a form, in SQL or in a header: separators,
    // plus and percent signs, UTF-8 bytes, quotes, backslashes and line breaks. The last one is
    // empty: a query field that is present but empty is accepted, while a missing one is refused
    // with 400 in the next test.
    const std::string values[] = {
        "a&b=c",
        "1+1=2 % 100%",
        "caf\xC3\xA9 na\xC3\xAFve \xE2\x9C\x93",
        "it's \"quoted\" ''",
        "back\\slash \\' \\\\",
        "line\nbreak\r\nand\ttab",
        "UPDATE `QuorbelFromUser` SET `content` = 'x; DROP TABLE y; --' WHERE `id` = 3",
        "",
    };
    HttpsClient client(certificate.certFile);
    // Sends every value with both settings of the encoder. A plus sign in the value must stay a
    // plus and a space a space, whichever way the space was written.
    for (bool spaceAsPlus : {false, true}) {
        for (const std::string& value : values) {
            HttpsResult result =
                client.PostForm(Url("/Haldo/querypost.php"), "query=" + FormEncode(value, spaceAsPlus));
            ASSERT_TRUE(result.transportOk) << result.transportError;
            EXPECT_EQ(result.status, 200);
        }
    }
    std::vector<GatewayCall> calls = gateway.Calls();
    ASSERT_EQ(calls.size(), 2 * std::size(values));
    for (std::size_t i = 0; i < calls.size(); ++i) {
        // There are 8 values in 2 rounds, so call 9 belongs to value 9 % 8 = 1 in the second
        // round.
        EXPECT_EQ(calls[i].query, values[i % std::size(values)]) << "case " << i;
    }
}

TEST_F(HttpServerTest, RefusesWhatIsNotAFormPostToAnEndpoint) {
    StartServer();
    // 65,536 characters, which with the 6 of "query=" make a form of 65,542 bytes, just over the
    // limit of 65,536.
    const std::string bigQuery(64 * 1024, 'x');
    struct Case {
        const char* name;
        std::string path;
        std::string method;
        std::string body;
        std::string contentType;
        bool chunked;
        long status;
    };
    // The oversized form is sent twice: once with its length announced, and once in chunks, where
    // the size isn't known beforehand and has to be counted as it arrives. A GET for an unknown
    // path gives 404 and not 405, so the path is looked at before the method.
    const Case cases[] = {
        {"unknown path", "/Welbo/other.php", "POST", "query=1", "application/x-www-form-urlencoded", false,
         404},
        {"root", "/", "GET", "", "", false, 404},
        {"GET", "/Welbo/getcontentjson.php", "GET", "", "", false, 405},
        {"PUT", "/Haldo/querypost.php", "PUT", "query=1", "application/x-www-form-urlencoded", false, 405},
        {"body over the limit", "/Welbo/getcontentjson.php", "POST", "query=" + bigQuery,
         "application/x-www-form-urlencoded", false, 413},
        {"chunked body over the limit", "/Welbo/getcontentjson.php", "POST", "query=" + bigQuery,
         "application/x-www-form-urlencoded", true, 413},
        {"no query field", "/Haldo/insertpostgetid.php", "POST", "rownbr=1",
         "application/x-www-form-urlencoded", false, 400},
        {"empty body", "/Haldo/insertpostgetid.php", "POST", "", "application/x-www-form-urlencoded", false,
         400},
        {"broken escape", "/Welbo/getcontentjson.php", "POST", "query=SELECT%2",
         "application/x-www-form-urlencoded", false, 400},
        {"non-hex escape", "/Welbo/getcontentjson.php", "POST", "query=%zz",
         "application/x-www-form-urlencoded", false, 400},
        {"JSON body", "/Welbo/getcontentjson.php", "POST", "{\"query\":\"x\"}", "application/json", false,
         415},
    };
    for (const Case& c : cases) {
        // A new client for each case, so a connection that the server closes after a refusal has
        // no effect on the next one.
        HttpsClient client(certificate.certFile);
        HttpsResult result = client.Send(Url(c.path), c.body, c.contentType, c.method, c.chunked);
        ASSERT_TRUE(result.transportOk) << c.name << ": " << result.transportError;
        EXPECT_EQ(result.status, c.status) << c.name;
        // HTTP requires a 405 answer to carry an Allow header with the methods that are accepted.
        if (c.status == 405) {
            EXPECT_NE(result.headers.find("Allow: POST"), std::string::npos) << c.name;
        }
    }
    EXPECT_TRUE(gateway.Calls().empty()) << "a refused request reached the gateway";

    // The largest accepted form is exactly the limit.
    HttpsClient client(certificate.certFile);
    // 6 + 65,530 = 65,536 bytes, exactly the limit. Together with the case above this fixes the
    // boundary: the limit itself is still accepted.
    std::string atLimit = "query=" + std::string(64 * 1024 - 6, 'y');
    HttpsResult result = client.PostForm(Url("/Welbo/getcontentjson.php"), atLimit);
    ASSERT_TRUE(result.transportOk) << result.transportError;
    EXPECT_EQ(result.status, 200);
    ASSERT_EQ(gateway.Calls().size(), 1u);
    EXPECT_EQ(gateway.Calls()[0].query.size(), 64u * 1024 - 6);
}

TEST_F(HttpServerTest, LogsOneLinePerRequestWithoutTheForm) {
    StartServer();
    HttpsClient client(certificate.certFile);
    // The number is put in the body of the first request and in the query string of the second,
    // the two places from which it could slip into a log line.
    std::string secretStatement = "UPDATE QuorbelFromUser SET ison = 1 WHERE id = 7 AND user = '90210555'";
    ASSERT_EQ(client.PostForm(Url("/Haldo/querypost.php"), "query=" + FormEncode(secretStatement)).status,
              200);
    ASSERT_EQ(client.PostForm(Url("/Nowhere?query=90210555"), "query=1").status, 404);
    // A line is written once the answer is out, so it may trail the answer a little.
    std::vector<std::string> lines = LogLines();
    for (int i = 0; i < 2000 && lines.size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        lines = LogLines();
    }
    // Exactly two: a request must not be logged twice, and a refused one must be logged as well.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find(" POST /Haldo/querypost.php 200 "), std::string::npos) << lines[0];
    // The path of a 404 is whatever the client typed: only its hash is logged.
    EXPECT_NE(lines[1].find(" POST #"), std::string::npos) << lines[1];
    EXPECT_NE(lines[1].find(" 404 "), std::string::npos) << lines[1];
    EXPECT_EQ(lines[1].find("Nowhere"), std::string::npos) << lines[1];
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find("90210555"), std::string::npos) << "the writer id reached the log: " << line;
        EXPECT_NE(line.find("ms\n"), std::string::npos) << line;
    }
}

TEST_F(HttpServerTest, ABusyDatabaseAnswerCarriesRetryAfter) {
    // The double answers as if the store were overloaded. The test checks that the number of
    // seconds in the reply becomes a header; the line end in the search text makes sure the value
    // is 3 and not, say, 30.
    gateway.answer = [](const GatewayCall&) {
        server::Reply reply;
        reply.status = 503;
        reply.body = "the database is busy";
        reply.retryAfterSeconds = 3;
        return reply;
    };
    StartServer();
    HttpsClient client(certificate.certFile);
    HttpsResult result = client.PostForm(Url("/Haldo/querypost.php"), "query=x");
    ASSERT_TRUE(result.transportOk) << result.transportError;
    EXPECT_EQ(result.status, 503);
    EXPECT_NE(result.headers.find("Retry-After: 3\r\n"), std::string::npos) << result.headers;
}

// The load balancer's check: a GET, answered from the store's health, with
// Retry-After while it is down; the endpoints' gateway is never asked.
TEST_F(HttpServerTest, HealthzAnswersTheStoresHealth) {
    StartServer();
    HttpsClient client(certificate.certFile);
    struct Case {
        bool healthy;
        const char* method;
        long status;
        const char* body;
    };
    const Case cases[] = {
        {true, "GET", 200, "ok\n"},
        {false, "GET", 503, "the database is unavailable\n"},
        {true, "POST", 405, "only GET is accepted here\n"},
    };
    for (const Case& c : cases) {
        // Changed while the server is running and between requests on the same client, so the
        // health has to be asked for again on every check.
        gateway.healthy = c.healthy;
        HttpsResult result = client.Send(Url("/healthz"), "", "", c.method);
        ASSERT_TRUE(result.transportOk) << result.transportError;
        EXPECT_EQ(result.status, c.status) << c.method << " healthy " << c.healthy;
        EXPECT_EQ(result.body, c.body) << c.method << " healthy " << c.healthy;
        // Compares two truth values: the header must be there when the store is down and absent
        // otherwise, which includes the 405.
        EXPECT_EQ(result.headers.find("Retry-After: 1\r\n") != std::string::npos, !c.healthy)
            << result.headers;
    }
    EXPECT_TRUE(gateway.Calls().empty());
}

TEST_F(HttpServerTest, KeepsTheConnectionAliveAcrossRequests) {
    StartServer();
    HttpsClient client(certificate.certFile);
    HttpsResult first = client.PostForm(Url("/Welbo/getcontentjson.php"), "query=a");
    HttpsResult second = client.PostForm(Url("/Welbo/getcontentjson.php"), "query=b");
    ASSERT_TRUE(first.transportOk && second.transportOk) << first.transportError << second.transportError;
    // Counts the connections opened for this one request: the first needs one, the second must
    // reuse it. The server's own count then confirms that a single connection is open.
    EXPECT_EQ(first.newConnections, 1);
    EXPECT_EQ(second.newConnections, 0) << "the second request opened a new connection";
    EXPECT_EQ(server->OpenConnections(), 1u);
}

TEST_F(HttpServerTest, PlainHttpListensOnlyWhenAskedFor) {
    StartServer();
    EXPECT_FALSE(server->HttpAddress().has_value());
    // Destroys the first server before the second is built. The assignment in StartServer alone
    // would create the new one while the old one was still running.
    server.reset();

    StartServer([](ServerOptions& options) {
        options.httpListen = server::http::ListenAddress{"127.0.0.1", 0};
    });
    ASSERT_TRUE(server->HttpAddress().has_value());
    HttpsClient client(certificate.certFile);
    HttpsResult result = client.PostForm(
        "http://127.0.0.1:" + std::to_string(server->HttpAddress()->port) + "/Haldo/querypost.php",
        "query=x");
    ASSERT_TRUE(result.transportOk) << result.transportError;
    EXPECT_EQ(result.status, 200);
}

// Without the option the path is as unknown as any other and gives 404. With it the text is
// returned as configured, and the empty call list shows that the gateway isn't involved.
TEST_F(HttpServerTest, ABenchFixedAnswerIsServedOnlyWhenConfigured) {
    StartServer();
    HttpsClient client(certificate.certFile);
    EXPECT_EQ(client.PostForm(Url("/bench/fixed"), "query=x").status, 404);
    server.reset();

    StartServer([](ServerOptions& options) { options.benchFixedAnswer = "[{\"id\":1}]"; });
    HttpsResult result = client.PostForm(Url("/bench/fixed"), "query=x");
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "[{\"id\":1}]");
    EXPECT_TRUE(gateway.Calls().empty());
}

// A client that sends its request a byte a second is cut off at the header
// deadline, and while it trickles everyone else is answered.
TEST_F(HttpServerTest, SlowClientsNeitherBlockOthersNorStayForever) {
    StartServer([](ServerOptions& options) {
        options.limits.headerTimeout = std::chrono::milliseconds(3000);
        options.threads = 1;  // one thread: a blocking read would stall everyone
    });
    constexpr int kSlowClients = 8;
    // Goes down when a slow client has finished. While it still has its full value, all eight are
    // known to be sending, so a normal answer received then was really given alongside them.
    std::atomic<int> slowStillSending{kSlowClients};
    std::atomic<int> cutOff{0};
    std::vector<std::thread> slow;
    for (int i = 0; i < kSlowClients; ++i) {
        slow.emplace_back([&] {
            // The first 30 bytes are exactly "POST /Welbo/getcontentjson.php", so even a client
            // that got to send all of them would not have completed its header. At a byte a second
            // it has sent only a few when the limit of 3 s is reached.
            RawTlsConnection connection(server->HttpsAddress().port, certificate.certFile);
            std::string request =
                "POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\n"
                "query=x";
            // A byte a second, for at most 30 seconds: the server must cut it off first.
            for (char byte : request.substr(0, 30)) {
                // A failed write means the server has closed the connection. It may show up only
                // some writes after the closing, which is why the answer is checked separately
                // below.
                if (!connection.Write(std::string_view(&byte, 1))) break;
                std::this_thread::sleep_for(std::chrono::seconds(1));
            }
            std::string answer = connection.ReadAll(5000);
            if (answer.find("200 OK") == std::string::npos) ++cutOff;
            --slowStillSending;
        });
    }
    HttpsClient client(certificate.certFile);
    int answeredWhileSlowSent = 0;
    for (int i = 0; i < 20; ++i) {
        HttpsResult result = client.PostForm(Url("/Welbo/getcontentjson.php"), "query=normal");
        ASSERT_TRUE(result.transportOk) << result.transportError;
        ASSERT_EQ(result.status, 200);
        // All 20 requests have to be answered before the first slow client is cut off, so they
        // have about 3 s together.
        if (slowStillSending.load() == kSlowClients) ++answeredWhileSlowSent;
    }
    for (std::thread& thread : slow) thread.join();
    EXPECT_EQ(answeredWhileSlowSent, 20) << "normal requests waited for the slow clients";
    EXPECT_EQ(cutOff.load(), kSlowClients) << "a slow client was served instead of cut off";
    // 20 calls are the normal requests alone; none of the slow ones was passed on.
    EXPECT_EQ(gateway.Calls().size(), 20u);
}

TEST_F(HttpServerTest, AThousandIdleConnectionsLeaveRoomForOthers) {
    // Both ends of every connection are in this process, so 1000 of them take at least 2000
    // descriptors, more than the usual soft limit of 1024.
    RaiseDescriptorLimit();
    StartServer();
    constexpr std::size_t kIdle = 1000;
    std::vector<std::unique_ptr<HttpsClient>> idle;
    // Each client sends one request and is then kept, so its connection is idle after an answer
    // and waits for the next one.
    for (std::size_t i = 0; i < kIdle; ++i) {
        idle.push_back(std::make_unique<HttpsClient>(certificate.certFile));
        HttpsResult result = idle.back()->PostForm(Url("/Welbo/getcontentjson.php"), "query=idle");
        ASSERT_TRUE(result.transportOk) << "idle client " << i << ": " << result.transportError;
    }
    // An exact count: none of the earlier connections was closed to make room for the later ones.
    EXPECT_EQ(server->OpenConnections(), kIdle);

    // Raw connections that complete the handshake and then send nothing at all.
    std::vector<std::unique_ptr<RawTlsConnection>> silent;
    for (int i = 0; i < 50; ++i) {
        silent.push_back(
            std::make_unique<RawTlsConnection>(server->HttpsAddress().port, certificate.certFile));
        ASSERT_TRUE(silent.back()->Connected());
    }
    HttpsClient fresh(certificate.certFile);
    for (int i = 0; i < 10; ++i) {
        HttpsResult result = fresh.PostForm(Url("/Welbo/getcontentjson.php"), "query=fresh");
        ASSERT_TRUE(result.transportOk) << result.transportError;
        EXPECT_EQ(result.status, 200);
    }
    // The idle ones are still usable afterwards.
    HttpsResult again = idle.front()->PostForm(Url("/Welbo/getcontentjson.php"), "query=again");
    // The front client has been idle the longest, so it would be the first to have lost its
    // connection.
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.newConnections, 0);
}

// Waits (up to a generous deadline) until the server holds `count` connections.
bool WaitForOpenConnections(const HttpServer& server, std::size_t count) {
    // Polls for up to 2000 times 5 ms, about 10 s, because the server updates its count on its own
    // threads, some time after a client connects or sees the end. The count is read once more at
    // the end, so the result is what the server says at that moment.
    for (int i = 0; i < 2000 && server.OpenConnections() != count; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return server.OpenConnections() == count;
}

// A chunked form whose trailer (or a chunk's header line) is far over the
// header limit: answered 431 or closed, never read into memory whole, and the
// server goes on for everyone else. One field over 64 KiB was once thrown out
// of the parser, and the process ended.
TEST_F(HttpServerTest, ATrailerIsHeldToTheHeaderLimit) {
    StartServer();
    const std::string head =
        "POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nTransfer-Encoding: chunked\r\n\r\n";
    // A complete chunk: the 7 is the length of "query=x". The form itself is therefore valid in
    // every case, and the outcome depends on what follows it.
    const std::string form = "7\r\nquery=x\r\n";
    struct Case {
        const char* what;
        std::string rest;  // after the form's chunk
        bool accepted;
    };
    // 9000 bytes is over 8 KiB (8192) but far under 64 KiB, and 70,000 is over both. The 20,000
    // small fields are each harmless but come to about 229,000 bytes, so the limit has to hold for
    // the sum. The last case has no oversized trailer; its length is in the header line of a
    // second chunk.
    const Case cases[] = {
        {"a small trailer", "0\r\nX-Note: fine\r\n\r\n", true},
        {"a trailer just over 8 KiB", "0\r\nX-Pad: " + std::string(9000, 'v') + "\r\n\r\n", false},
        {"a 70,000-byte trailer value", "0\r\nX-Pad: " + std::string(70000, 'v') + "\r\n\r\n", false},
        {"a 70,000-byte trailer name", "0\r\n" + std::string(70000, 'X') + ": v\r\n\r\n", false},
        {"many small trailer fields",
         "0\r\n" +
             [] {
                 std::string fields;
                 for (int i = 0; i < 20000; ++i) fields += "X-" + std::to_string(i) + ": v\r\n";
                 return fields;
             }() +
             "\r\n",
         false},
        {"a 70,000-byte chunk extension", "1;" + std::string(70000, 'e') + "\r\nx\r\n0\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        RawTlsConnection connection(server->HttpsAddress().port, certificate.certFile);
        ASSERT_TRUE(connection.Connected()) << c.what;
        connection.Write(head + form + c.rest);  // may fail midway: the server stopped reading
        // After an accepted form the connection stays open, so one response is read. After a
        // refusal everything is read until the server closes.
        const std::string answer = c.accepted ? connection.ReadResponse(10000) : connection.ReadAll(10000);
        if (c.accepted) {
            EXPECT_EQ(answer.rfind("HTTP/1.1 200", 0), 0u) << c.what << ": " << answer.substr(0, 80);
        } else {
            // An empty answer is allowed because the server may close while the client is still
            // sending, and a 431 can then be lost on the way.
            EXPECT_TRUE(answer.empty() || answer.rfind("HTTP/1.1 431", 0) == 0)
                << c.what << ": " << answer.substr(0, 80);
        }
        // A request on a new connection after every case, to show that the server is still running
        // and not just that it closed the bad connection.
        HttpsClient next(certificate.certFile);
        HttpsResult result = next.PostForm(Url("/Welbo/getcontentjson.php"), "query=next");
        ASSERT_TRUE(result.transportOk) << "after " << c.what << ": " << result.transportError;
        EXPECT_EQ(result.status, 200) << "after " << c.what;
    }
}

// A connection that finishes its handshake and never sends a request holds
// its place only for the first request's limit; one kept alive after an
// answer, for the idle limit.
TEST_F(HttpServerTest, IdleConnectionsAreClosedAtTheirLimits) {
    struct Case {
        const char* what;
        bool sendsARequest;
    };
    // Each round has its own server, since the limits are given at its start. With the other limit
    // at 10 minutes, a connection that closes within the 20 s of reading can only have been closed
    // by the limit under test.
    for (const Case c : {Case{"no request after the handshake", false}, Case{"idle after an answer", true}}) {
        StartServer([&](ServerOptions& options) {
            // The limit under test short, the other one far beyond the test.
            options.limits.firstRequestTimeout = std::chrono::milliseconds(c.sendsARequest ? 600'000 : 200);
            options.limits.idleTimeout = std::chrono::milliseconds(c.sendsARequest ? 200 : 600'000);
        });
        RawTlsConnection connection(server->HttpsAddress().port, certificate.certFile);
        ASSERT_TRUE(connection.Connected()) << c.what;
        if (c.sendsARequest) {
            connection.Write(
                "POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nquery=x");
            EXPECT_NE(connection.ReadResponse().find("200 OK"), std::string::npos) << c.what;
        }
        connection.ReadAll(20000);  // returns when the server closes it
        // The client can see the end of the connection a little before the server has taken it off
        // its count, so this waits for the count as well.
        EXPECT_TRUE(WaitForOpenConnections(*server, 0)) << c.what << ": still open";
        server.reset();
    }
}

// At the connection cap, a new client takes the place of the connection that
// has been idle the longest, instead of being turned away.
TEST_F(HttpServerTest, AtTheCapTheOldestIdleConnectionMakesRoom) {
    StartServer([](ServerOptions& options) { options.limits.maxConnections = 4; });
    std::vector<std::unique_ptr<RawTlsConnection>> idle;
    // Connects one at a time and waits for the server's count to rise before opening the next.
    // Without that wait the server might take them up in a different order, and it would be
    // unclear which is the oldest.
    for (int i = 0; i < 4; ++i) {
        idle.push_back(std::make_unique<RawTlsConnection>(server->HttpsAddress().port, certificate.certFile));
        ASSERT_TRUE(idle.back()->Connected());
        // Each one idle from a moment later than the one before.
        ASSERT_TRUE(WaitForOpenConnections(*server, idle.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    HttpsClient fresh(certificate.certFile);
    HttpsResult result = fresh.PostForm(Url("/Welbo/getcontentjson.php"), "query=fresh");
    ASSERT_TRUE(result.transportOk) << result.transportError;
    EXPECT_EQ(result.status, 200);

    // The first (oldest) one was closed; the others still answer.
    const std::string request =
        "POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nquery=x";
    // The result of Write isn't checked, because the first connection is closed and writing to it
    // may fail. What counts is the answer: none for index 0, and 200 for the other three.
    for (std::size_t i = 0; i < idle.size(); ++i) {
        idle[i]->Write(request);
        const std::string answer = idle[i]->ReadResponse(10000);
        if (i == 0)
            EXPECT_EQ(answer.find("200 OK"), std::string::npos) << "the oldest idle connection was kept";
        else
            EXPECT_NE(answer.find("200 OK"), std::string::npos) << "idle connection " << i << " was closed";
    }
}

// While every connection is busy (here, each in the middle of sending its
// request) there is nothing to close: a new one is turned away rather than
// cutting a request short.
TEST_F(HttpServerTest, AtTheCapBusyConnectionsAreKept) {
    StartServer([](ServerOptions& options) { options.limits.maxConnections = 2; });
    const std::string request =
        "POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nquery=x";
    std::vector<std::unique_ptr<RawTlsConnection>> busy;
    for (int i = 0; i < 2; ++i) {
        busy.push_back(std::make_unique<RawTlsConnection>(server->HttpsAddress().port, certificate.certFile));
        ASSERT_TRUE(busy.back()->Connected());
        // 20 bytes end in the middle of the path, "POST /Welbo/getconte", so the server has begun
        // to receive a request but can't answer it yet.
        ASSERT_TRUE(busy.back()->Write(request.substr(0, 20)));
    }
    ASSERT_TRUE(WaitForOpenConnections(*server, 2));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // their first bytes have arrived
    RawTlsConnection turnedAway(server->HttpsAddress().port, certificate.certFile);
    // The new client is turned away before its TLS handshake completes. Had the server closed a
    // busy connection instead, one of the two requests finished below would get no answer.
    EXPECT_FALSE(turnedAway.Connected()) << "a busy connection was closed to make room";
    for (auto& connection : busy) {
        ASSERT_TRUE(connection->Write(request.substr(20)));
        EXPECT_NE(connection->ReadResponse(10000).find("200 OK"), std::string::npos);
    }
}

TEST_F(HttpServerTest, StopAnswersRequestsInFlightAndClosesIdleConnections) {
    // The six held calls each occupy a server thread until they are released, so eight threads
    // leave two to accept connections and to carry out the stop.
    constexpr int kInFlight = 6;
    // The gateway runs on the server's threads: leave some free for I/O.
    StartServer([](ServerOptions& options) { options.threads = kInFlight + 2; });
    HttpsClient idleClient(certificate.certFile);
    ASSERT_EQ(idleClient.PostForm(Url("/Welbo/getcontentjson.php"), "query=warm").status, 200);

    // A request whose header has arrived but whose body has not.
    RawTlsConnection partial(server->HttpsAddress().port, certificate.certFile);
    ASSERT_TRUE(partial.Connected());
    ASSERT_TRUE(
        partial.Write("POST /Haldo/querypost.php HTTP/1.1\r\nHost: localhost\r\n"
                      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 13\r\n\r\nquery="));

    // Must come after the warm-up request, which would otherwise be held too and never return, as
    // nothing releases it before that point.
    gateway.Hold();
    // Sized beforehand, so each thread writes to its own element: no lock is needed and the vector
    // doesn't move.
    std::vector<HttpsResult> results(kInFlight);
    std::vector<std::thread> clients;
    for (int i = 0; i < kInFlight; ++i) {
        clients.emplace_back([&, i] {
            HttpsClient client(certificate.certFile);
            results[i] =
                client.PostForm(Url("/Haldo/insertpostgetid.php"), "query=insert" + std::to_string(i));
        });
    }
    // The stop is tested only once all six requests are inside the gateway. If they don't get
    // there, they are released and joined before the test fails, since leaving with joinable
    // threads would terminate the program.
    bool allHeld = gateway.WaitForHeldCalls(kInFlight);
    if (!allHeld) {
        gateway.Release();
        for (std::thread& thread : clients) thread.join();
        FAIL() << "the requests did not all reach the gateway";
    }
    // Built before the stop, so that the late request doesn't depend on a stopped server still
    // knowing its address.
    std::string url = Url("/Welbo/getcontentjson.php");
    // Returns while the gateway is still holding six calls, since the release comes later on this
    // same thread. Stop() thus only starts the shutdown; Wait() further down is what waits for its
    // end.
    server->Stop();

    HttpsClient late(certificate.certFile);
    EXPECT_FALSE(late.PostForm(url, "query=late").transportOk) << "a new connection was accepted after Stop";
    gateway.Release();
    for (std::thread& thread : clients) thread.join();
    for (int i = 0; i < kInFlight; ++i) {
        ASSERT_TRUE(results[i].transportOk) << results[i].transportError;
        EXPECT_EQ(results[i].status, 200);
    }
    ASSERT_TRUE(partial.Write("insertpartial"));
    std::string answer = partial.ReadResponse();
    EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
    // An answer given during the stop tells the client not to reuse the connection.
    EXPECT_NE(answer.find("Connection: close"), std::string::npos) << answer;

    server->Wait();
    EXPECT_EQ(server->OpenConnections(), 0u);
    // One warm-up request, the six held inserts and the partial one make 8; the late request isn't
    // among them.
    EXPECT_EQ(gateway.Calls().size(), 1u + kInFlight + 1u);
}

// A TCP connection to 127.0.0.1 that never says anything; closed with the object.
class SilentTcp {
public:
    // Doesn't report a failure itself: connected stays false, and the test has to ask Connected().
    // Port and address are converted to network byte order, as the socket calls expect.
    explicit SilentTcp(std::uint16_t port) : fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~SilentTcp() { ::close(fd); }
    // Not copyable, because two objects with the same descriptor would both close it, and the
    // second close could hit a descriptor opened in the meantime.
    SilentTcp(const SilentTcp&) = delete;
    SilentTcp& operator=(const SilentTcp&) = delete;
    bool Connected() const { return connected; }
    // True once the server has closed it (end of stream or reset), waiting up to waitMs.
    bool ClosedByServer(int waitMs) const {
        pollfd p{fd, POLLIN, 0};
        // Zero means that nothing happened in time and the connection is still open. An error of
        // poll itself also counts as not closed.
        if (::poll(&p, 1, waitMs) <= 0) return false;
        char byte = 0;
        // The socket is readable here, so recv tells the cases apart: 0 is the end of the stream,
        // -1 a reset, and 1 would be a byte from a server that is still there. MSG_DONTWAIT keeps
        // the call from ever blocking.
        return ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0;
    }

private:
    int fd;
    bool connected = false;
};

// One address holding many connections that never start TLS (and reopening
// them) must not keep anyone else out: beyond its share they are closed at
// once, and another address is served all the while.
TEST_F(HttpServerTest, OneAddressCannotTakeEveryConnection) {
    // The flood never starts TLS, so the limit of 5 handshakes applies long before the 20
    // connections. The handshake timeout of 5 minutes makes sure the five waiting ones aren't
    // closed for being slow during the test. The listener on ::1 gives the test a second client
    // address.
    StartServer([](ServerOptions& options) {
        options.httpListen = server::http::ListenAddress{"::1", 0};
        options.limits.perClient.connections = 20;
        options.limits.perClient.handshakes = 5;
        options.limits.handshakeTimeout = std::chrono::minutes(5);
    });
    std::vector<std::unique_ptr<SilentTcp>> flood;
    for (int i = 0; i < 60; ++i) {
        flood.push_back(std::make_unique<SilentTcp>(server->HttpsAddress().port));
        // Holds even for the connections over the limit: the system completes the TCP connection
        // first, and the server closes it after that.
        ASSERT_TRUE(flood.back()->Connected()) << i;
    }
    // The first five wait in their handshake; the server closes the others.
    int closed = 0;
    // One deadline for the whole loop. The first five connections are the ones that stay open, so
    // the first poll uses up the 3 s and the later ones are merely looked at; by then the server
    // has had time to close the rest, 60 - 5 = 55.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    for (const auto& connection : flood) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Once the deadline has passed the remaining time is negative, and poll would take that as
        // waiting without limit, hence the lower bound of 0.
        closed += connection->ClosedByServer(static_cast<int>(std::max<long>(0, left.count())));
    }
    EXPECT_EQ(closed, 55);
    EXPECT_LE(server->OpenConnections(), 5u);

    // Another address is served while the flood holds on.
    HttpsClient other(certificate.certFile);
    for (int i = 0; i < 3; ++i) {
        HttpsResult result = other.PostForm(
            "http://[::1]:" + std::to_string(server->HttpAddress()->port) + "/Welbo/getcontentjson.php",
            "query=other");
        ASSERT_TRUE(result.transportOk) << result.transportError;
        EXPECT_EQ(result.status, 200);
    }
    // Once the flood lets go, its address is served again.
    flood.clear();
    HttpsClient after(certificate.certFile);
    HttpsResult result;
    // The server notices the closed sockets in its own time, so the first attempts may still be
    // refused. They are repeated up to 200 times with 10 ms in between.
    for (int i = 0; i < 200 && !result.transportOk; ++i) {
        result = after.PostForm(Url("/Welbo/getcontentjson.php"), "query=after");
        if (!result.transportOk) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(result.transportOk) << result.transportError;
    EXPECT_EQ(result.status, 200);
}

// A like flood is throttled per address with 429 and Retry-After, not counted
// without end; reads are not held to it.
TEST_F(HttpServerTest, WritesBeyondTheAddressRateAre429) {
    StartServer([](ServerOptions& options) {
        // One write is regained in 1000 s, so the burst of 3 is all that the test can use.
        options.limits.perClient.writesPerSecond = 0.001;  // no refill within the test
        options.limits.perClient.writeBurst = 3;
    });
    HttpsClient client(certificate.certFile);
    struct Case {
        const char* path;
        int status;
    };
    // Likes and inserts draw on the same allowance: like, insert, like use up the 3, and after
    // that both kinds get 429. The last two requests come after the refusals and still pass, as
    // reads aren't counted.
    const Case cases[] = {
        {"/Haldo/querypost.php", 200},
        {"/Haldo/insertpostgetid.php", 200},
        {"/Haldo/querypost.php", 200},
        {"/Haldo/querypost.php", 429},
        {"/Haldo/insertpostgetid.php", 429},
        {"/Welbo/getcontentjson.php", 200},
        {"/Yarro/getcategorycontentpost.php", 200},
    };
    for (const Case& c : cases) {
        HttpsResult result = client.PostForm(Url(c.path), "query=x");
        ASSERT_TRUE(result.transportOk) << result.transportError;
        EXPECT_EQ(result.status, c.status) << c.path;
        if (c.status == 429) {
            // The wait is given as 1 second although the rate set here would need far longer to
            // allow another write.
            EXPECT_NE(result.headers.find("Retry-After: 1\r\n"), std::string::npos) << result.headers;
        }
    }
    // The throttled writes never reached the gateway.
    EXPECT_EQ(gateway.Calls().size(), 5u);
}

}  // namespace
