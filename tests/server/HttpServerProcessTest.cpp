// The real contentserver program over HTTPS: its command line, a graceful
// stop on SIGTERM with requests in flight, no answered insert lost to a
// SIGKILL, and no like lost among many concurrent clients.
#include "common/ServerProcess.h"
#include "server/HttpTestSupport.h"
#include "server/TestStores.h"
#include "server/catalog/Catalog.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace httptest;

// Reports a failed start as a test failure and returns null. A function that returns a value can't
// use the fatal ASSERT macros, so each caller has to check the pointer with ASSERT_TRUE before
// using it.
std::unique_ptr<ServerProcess> StartServer(ServerProcessOptions options = {}) {
    auto started = ServerProcess::Start(std::move(options));
    EXPECT_TRUE(started.Ok()) << (started.Ok() ? "" : started.ErrorText());
    return started.Ok() ? std::move(started.Value()) : nullptr;
}

// The qualified name in the body is needed: inside this wrapper the plain name finds the wrapper
// itself, which takes no argument. FENDRY_SOURCE_DIR must expand to a string literal, because it
// is joined to the path by adjacent-literal concatenation.
std::vector<std::filesystem::path> CatalogueFiles() {
    return server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
}

std::string ContentPath() {
    return "/Welbo/getcontentjson.php";
}

// The server process on either store; rows are read outside it.
class ServerOnStore : public ::testing::TestWithParam<teststore::StoreKind> {
protected:
    // Runs before each test body, and gtest builds a new fixture object for each test, so no rows
    // carry over through these members from one test to the next.
    void SetUp() override { TESTSTORE_MAKE(store, GetParam(), dir.Path()); }

    // Overwrites whatever database the caller put in the options, so that the server and Rows()
    // work on the same store.
    std::unique_ptr<ServerProcess> Start(ServerProcessOptions options) {
        options.database = store->Argument();
        return StartServer(std::move(options));
    }
    // The first column of each row.
    std::vector<std::string> Rows(const std::string& sql) const {
        // Splits the store's text answer into lines and cuts each at its first '|':
        // "7|abc\n8|def\n" gives {"7", "8"}. An empty answer gives no rows. A value that itself
        // holds a '|' or a newline would come back cut, so queries here select ids, counts or
        // plain text.
        std::vector<std::string> rows;
        const std::string text = store->Query(sql);
        // A failed query is recorded but doesn't stop the test; the error text is then returned as
        // if it were a row. Callers that index the result therefore check its size or use at(0).
        EXPECT_EQ(text.rfind("error: ", 0), std::string::npos) << sql << ": " << text;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = text.find('\n', start);
            // On a last line without a newline, end is npos and the length is far too large;
            // substr cuts it to what is left. The same holds for a line without a '|', which is
            // kept whole.
            const std::string line = text.substr(start, end - start);
            rows.push_back(line.substr(0, line.find('|')));
            start = end == std::string::npos ? text.size() : end + 1;
        }
        return rows;
    }

    // Declared ahead of the store, which is made inside this folder: members are destroyed in
    // reverse order, so the store goes while its folder still exists.
    TempFolder dir;
    std::unique_ptr<teststore::TestStore> store;
};

INSTANTIATE_TEST_SUITE_P(Stores, ServerOnStore, teststore::kBothStores, teststore::KindName);

// Runs the built program to its end and checks the exit code together with a piece of its output.
// The codes are 0 for help, 2 for a command line that is refused, and 1 when the arguments are
// well formed but the certificate file can't be used.
TEST(HttpServeCommand, HelpAndBadArguments) {
    std::string bin = (ProjectBinDir() / "contentserver").string();
    std::string output;
    for (const char* command : {"serve", "import", "soft", "stats", "migrate"}) {
        ASSERT_EQ(RunProgram({bin, command, "--help"}, output), 0) << command << ": " << output;
        // rfind with position 0 can match only at the start, so this is a prefix test: the usage
        // line has to be the first thing printed, with no warning ahead of it.
        EXPECT_EQ(output.rfind(std::string("usage: contentserver ") + command + " --db DB", 0), 0u) << output;
    }
    ASSERT_EQ(RunProgram({bin, "--help"}, output), 0) << output;
    for (const char* command : {"serve", "import", "soft", "stats", "migrate"}) {
        // The two spaces before and the one after tie the match to the command's own entry in the
        // list; the bare word could also turn up inside some other command's description.
        EXPECT_NE(output.find(std::string("  ") + command + " "), std::string::npos)
            << command << ": " << output;
    }
    ASSERT_EQ(RunProgram({bin, "serve", "--help"}, output), 0) << output;
    EXPECT_NE(output.find("--listen HOST:PORT"), std::string::npos) << output;
    EXPECT_NE(output.find("listening on https://"), std::string::npos) << output;

    TempFolder dir;
    TestCertificate certificate = MakeTestCertificate(dir.Path());
    std::string db = (dir.Path() / "content.db").string();
    std::string cert = certificate.certFile.string();
    std::string key = certificate.keyFile.string();
    // The arguments leave out the program and "serve", which the loop below puts in front. The
    // message is a fragment to be found anywhere in the output, so rewording the rest of an error
    // doesn't break the case.
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int code;
        const char* message;
    };
    // Most cases spoil one argument and keep the rest valid, so that the message can be traced to
    // that argument. 70000 is over the 16-bit port maximum of 65535, and 100 is below the smallest
    // answer cap of 4096. The case ending in a bare --listen also lacks a certificate and key, so
    // it fixes that a missing value is reported ahead of missing options.
    const Case cases[] = {
        {"no --db", {"--listen", "127.0.0.1:0", "--cert", cert, "--key", key}, 2, "--db"},
        {"no --cert", {"--db", db, "--listen", "127.0.0.1:0", "--key", key}, 2, "--cert"},
        {"port too large",
         {"--db", db, "--listen", "127.0.0.1:70000", "--cert", cert, "--key", key},
         2,
         "port"},
        {"host name", {"--db", db, "--listen", "example.org:1", "--cert", cert, "--key", key}, 2, "numeric"},
        {"unknown option",
         {"--db", db, "--listen", "127.0.0.1:0", "--cert", cert, "--key", key, "--fast"},
         2,
         "--fast"},
        {"zero threads",
         {"--db", db, "--listen", "127.0.0.1:0", "--cert", cert, "--key", key, "--threads", "0"},
         2,
         "--threads"},
        {"missing value", {"--db", db, "--listen"}, 2, "--listen needs a value"},
        {"write rate not a number",
         {"--db", db, "--listen", "127.0.0.1:0", "--cert", cert, "--key", key, "--write-rate", "fast"},
         2,
         "--write-rate takes a number"},
        {"answer cap too small",
         {"--db", db, "--listen", "127.0.0.1:0", "--cert", cert, "--key", key, "--max-answer-bytes", "100"},
         2,
         "--max-answer-bytes takes a number from 4096"},
        {"missing certificate",
         {"--db", db, "--listen", "127.0.0.1:0", "--cert", db + ".none", "--key", key},
         1,
         "certificate"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments{bin, "serve"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        EXPECT_EQ(RunProgram(arguments, output), c.code) << c.name << ": " << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << c.name << ": " << output;
    }
}

// SIGINT (Ctrl-C) and SIGTERM (a service manager) stop the server alike.
class HttpServerStopSignal : public ::testing::TestWithParam<int> {};

// Sets up three kinds of client around the signal: one with a finished request and an open
// connection, eight with half a request sent, and one that arrives too late. The eight must get
// full answers, the late one must fail, and the process must still exit with 0.
TEST_P(HttpServerStopSignal, AnswersRequestsInFlightThenExitsZero) {
    const int stopSignal = GetParam();
    auto server = StartServer();
    ASSERT_TRUE(server);
    // This client lives until the end of the test, so its connection isn't closed from this side;
    // the server has to get past it to exit.
    HttpsClient idle(server->Certificate().certFile);
    HttpsResult warm = idle.PostForm(server->BaseUrl() + ContentPath(),
                                     "query=" + FormEncode("SELECT * FROM QuorbelFromUser WHERE user = '5'"));
    ASSERT_TRUE(warm.transportOk) << warm.transportError;
    ASSERT_EQ(warm.status, 200) << warm.body;

    // Requests whose header and part of the body have arrived when the signal comes.
    const std::string form =
        "query=" + FormEncode("SELECT id, content FROM QuorbelFromUser WHERE user = '5'");
    // Content-Length announces the whole form while half of it is sent, so the server can't answer
    // yet and each request is still open when the signal comes.
    const std::size_t split = form.size() / 2;
    std::vector<std::unique_ptr<RawTlsConnection>> inFlight;
    for (int i = 0; i < 8; ++i) {
        inFlight.push_back(
            std::make_unique<RawTlsConnection>(server->Port(), server->Certificate().certFile));
        ASSERT_TRUE(inFlight.back()->Connected());
        ASSERT_TRUE(
            inFlight.back()->Write("POST /Welbo/getcontentjson.php HTTP/1.1\r\nHost: localhost\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                   std::to_string(form.size()) + "\r\n\r\n" + form.substr(0, split)));
    }
    // Sent with kill() so that the test can go on talking to the server while it stops.
    // Terminate() further down collects the exit code once the open requests are answered.
    ASSERT_EQ(::kill(server->Pid(), stopSignal), 0);
    // Waits up to 2000 times 5 ms, about 10 s, for the server to report that it is stopping.
    // Without this the late client below could connect before the signal had been handled and be
    // served quite properly.
    for (int i = 0; i < 2000 && server->Errors().find("stopping") == std::string::npos; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_NE(server->Errors().find("stopping"), std::string::npos) << server->Errors();

    HttpsClient late(server->Certificate().certFile);
    EXPECT_FALSE(late.PostForm(server->BaseUrl() + ContentPath(), form).transportOk)
        << "a new connection was served after the stop signal";
    // Sends the missing half of each form. The blank line directly followed by [] shows that the
    // body starts with an empty JSON array: user 5 has no cards in this store, and the request was
    // still carried out and not just closed.
    for (auto& connection : inFlight) {
        ASSERT_TRUE(connection->Write(form.substr(split)));
        std::string answer = connection->ReadResponse();
        EXPECT_NE(answer.find("HTTP/1.1 200 OK"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\r\n\r\n[]"), std::string::npos) << answer;
    }
    EXPECT_EQ(server->Terminate(), 0) << server->Errors();
    // The log must name the signal that was sent, so the stop was caused by the kill() above and
    // went through the handling of that signal.
    EXPECT_NE(server->Errors().find(stopSignal == SIGINT ? "SIGINT received" : "SIGTERM received"),
              std::string::npos)
        << server->Errors();
}

INSTANTIATE_TEST_SUITE_P(Signals, HttpServerStopSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // Names each case after its signal; without a generator gtest would
                             // number them.
                             return std::string(info.param == SIGINT ? "SIGINT" : "SIGTERM");
                         });

// Inserts and likes stream in from several clients; the server dies with
// SIGKILL in the middle. Every insert that was answered with an id must be
// there under that id after a restart, every answered like counted, and the
// database sound.
TEST_P(ServerOnStore, NoAnsweredInsertOrLikeIsLostToSigkill) {
    ServerProcessOptions options;
    // Fills the Quorbel table, so there are cards to like.
    options.catalogueFiles = CatalogueFiles();
    // Every client is on 127.0.0.1.
    options.extraArguments = {"--write-rate", "0", "--new-cards-per-address", "0"};
    auto server = Start(options);
    ASSERT_TRUE(server);
    // Three cards shared by six likers: c % 3 gives each card two clients, so updates of the same
    // row compete while the server is killed.
    const std::vector<std::string> cards = Rows("SELECT id FROM Quorbel ORDER BY id LIMIT 3");
    ASSERT_EQ(cards.size(), 3u);
    constexpr int kInserters = 4;
    constexpr int kLikers = 6;
    // Guards the three maps and the writers set while the client threads run. After the join the
    // main thread reads them without it. The counters are atomic because the main thread polls
    // them during the run.
    std::mutex mutex;
    std::map<std::string, std::string> answered;  // id -> content
    std::atomic<int> answeredCount{0};
    std::map<std::string, long> likesAnswered;  // card id -> likes answered 200
    std::map<std::string, long> likesSent;
    std::atomic<int> likeCount{0};
    // Set when a client gets an answer that isn't a success. A broken connection doesn't set it,
    // since that is how every client is expected to end.
    std::atomic<bool> refusedOtherwise{false};
    std::vector<std::thread> clients;
    // A writer keeps a limited number of cards: a new one every hundred inserts.
    const auto WriterOf = [](int c, int i) {
        // For example, client 2 writes its insert 250 as "4242-2-2". The common start "4242-" is
        // what the LIKE pattern after the restart selects by.
        return "4242-" + std::to_string(c) + "-" + std::to_string(i / 100);
    };
    std::set<std::string> writers;
    const std::string insertUrl = server->BaseUrl() + "/Haldo/insertpostgetid.php";
    const std::string likeUrl = server->BaseUrl() + "/Haldo/querypost.php";
    for (int c = 0; c < kInserters; ++c) {
        // c is captured by value because the loop variable changes while the threads run. The rest
        // is captured by reference, which holds because the threads are joined before those locals
        // go out of scope.
        clients.emplace_back([&, c] {
            HttpsClient client(server->Certificate().certFile);
            for (int i = 0; i < 100000; ++i) {
                std::string content = "card " + std::to_string(c) + "-" + std::to_string(i);
                HttpsResult result = client.PostForm(
                    insertUrl,
                    "query=" +
                        FormEncode("INSERT INTO QuorbelFromUser (`user`, `language`, `content`) VALUES "
                                   "('" +
                                   WriterOf(c, i) + "', 'English', '" + content + "')"));
                // An insert without an answer is recorded nowhere. It may or may not have reached
                // the database, and neither outcome is checked.
                if (!result.transportOk) return;  // the server is gone
                if (result.status != 200) {
                    refusedOtherwise = true;
                    return;
                }
                std::lock_guard lock(mutex);
                // Converting to a number and back gives the id in plain decimal form, whatever
                // whitespace surrounds it in the body, so it compares equal to the text the store
                // prints later.
                answered[std::to_string(std::stol(result.body))] = content;
                writers.insert(WriterOf(c, i));
                ++answeredCount;
            }
        });
    }
    for (int c = 0; c < kLikers; ++c) {
        clients.emplace_back([&, c] {
            HttpsClient client(server->Certificate().certFile);
            const std::string& card = cards[c % cards.size()];
            const std::string form =
                "query=" + FormEncode("UPDATE Quorbel SET good = good+1 WHERE id=" + card);
            for (int i = 0; i < 100000; ++i) {
                {
                    // Counted before sending, because this is the upper bound for the check at the
                    // end. If it were counted after the answer, a like that was stored but not
                    // answered before the kill would exceed the bound.
                    std::lock_guard lock(mutex);
                    ++likesSent[card];
                }
                HttpsResult result = client.PostForm(likeUrl, form);
                if (!result.transportOk) return;
                if (result.status != 200 || result.body != "1") {
                    refusedOtherwise = true;
                    return;
                }
                std::lock_guard lock(mutex);
                ++likesAnswered[card];
                ++likeCount;
            }
        });
    }
    // Waits until enough writes are answered to make the check worthwhile, for at most 6000 times
    // 5 ms, about 30 s. A refusal ends the wait early, since the test has then failed anyway.
    for (int i = 0; i < 6000 && (answeredCount.load() < 300 || likeCount.load() < 1000) && !refusedOtherwise;
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The kill has to come before the join: a client leaves its loop when its connection breaks,
    // and otherwise would go on for 100000 rounds. The assertions wait until after the join,
    // because returning with joinable threads would terminate the test program.
    server->Kill();
    for (std::thread& thread : clients) thread.join();
    ASSERT_FALSE(refusedOtherwise.load()) << "a write was refused";
    ASSERT_GE(answeredCount.load(), 300);
    ASSERT_GE(likeCount.load(), 1000);

    // SQLite recovers the WAL on the first open after the crash.
    ASSERT_TRUE(server->Restart().Ok()) << server->Errors();
    // A new client, with the address asked for again below instead of taken from the URLs built
    // before the kill.
    HttpsClient reader(server->Certificate().certFile);
    HttpsResult list;
    // The content statement selects by one user, so each writer is read separately and the answers
    // are put into one long text for the search below.
    for (const std::string& writer : writers) {
        HttpsResult one = reader.PostForm(
            server->BaseUrl() + ContentPath(),
            "query=" + FormEncode("SELECT * FROM QuorbelFromUser WHERE user = '" + writer + "'"));
        ASSERT_EQ(one.status, 200) << one.body;
        list.body += one.body;
    }
    // Stopped before the store is read directly, so nothing writes to it while the rows are
    // compared.
    EXPECT_EQ(server->Terminate(), 0);

    // Rows() keeps one column, so id and content are joined in SQL into a single value such as
    // "17=card 0-3". The same form is built from the answered map in the loop below.
    std::vector<std::string> stored =
        Rows("SELECT id || '=' || content FROM QuorbelFromUser WHERE user LIKE '4242-%'");
    std::set<std::string> storedSet(stored.begin(), stored.end());
    for (const auto& [id, content] : answered) {
        EXPECT_TRUE(storedSet.count(id + "=" + content))
            << "answered insert " << id << " (" << content << ") is lost";
        // The quotes on both sides matter: without them "card 1-2" would also be found inside
        // "card 1-20", and a lost insert could pass.
        EXPECT_NE(list.body.find("\"" + content + "\""), std::string::npos) << content << " is not served";
    }
    // A like whose answer was on its way when the server died may be counted
    // too; one answered must be.
    for (const std::string& card : cards) {
        // The count must lie between the likes answered and the likes sent. The upper bound relies
        // on the imported cards starting at zero likes.
        long good = std::stol(Rows("SELECT good FROM Quorbel WHERE id = " + card).at(0));
        EXPECT_GE(good, likesAnswered[card]) << "answered likes of card " << card << " are lost";
        EXPECT_LE(good, likesSent[card]) << "card " << card << " counts likes never sent";
    }
    if (!store->Postgres()) {
        EXPECT_EQ(Rows("PRAGMA integrity_check"), std::vector<std::string>{"ok"});
    }
}

// The operator imports a changed catalogue while the server runs: content
// requests answer the new cards, though the old answer was cached.
TEST_P(ServerOnStore, AnImportWhileServingReplacesTheCachedAnswer) {
    // Hides the fixture's folder of the same name, so the catalogue is kept apart from the store's
    // files.
    TempFolder dir;
    const auto catalogue = dir.Path() / "English.tsv";
    // Opening the stream empties the file, so a second call replaces the catalogue. The stream is
    // closed on return, which means the text is written out before the server or the import reads
    // it. Every row has round 1, as the query below asks for.
    auto write = [&](const std::string& prefix, int count) {
        std::ofstream out(catalogue);
        out << "id\tpack\tround\tage\tgender\tsoft\tminplayer\tstatement\n";
        for (int id = 1; id <= count; ++id)
            out << id << "\t0\t1\tB\tB\t0\t2\t" << prefix << " " << id << "\n";
    };
    write("has ever", 12);
    ServerProcessOptions options;
    options.catalogueFiles = {catalogue};
    auto server = Start(options);
    ASSERT_TRUE(server);
    HttpsClient client(server->Certificate().certFile);
    const std::string form = "query=" + FormEncode(
                                            "SELECT id,question FROM Quorbel WHERE language = 'English' "
                                            "AND round = 1 ORDER BY RANDOM()");
    // Picks the texts out of the JSON by searching for "question":" and skipping its 12
    // characters, then reading up to the next quote. That is enough because the statements written
    // here contain no quotes. A set is used because the rows come in random order.
    auto questions = [&] {
        HttpsResult result = client.PostForm(server->BaseUrl() + ContentPath(), form);
        EXPECT_EQ(result.status, 200) << result.body;
        std::set<std::string> found;
        for (std::size_t at = result.body.find("\"question\":\""); at != std::string::npos;
             at = result.body.find("\"question\":\"", at + 1)) {
            const std::size_t start = at + 12;
            found.insert(result.body.substr(start, result.body.find('"', start) - start));
        }
        return found;
    };
    // The same form is sent three times, so that later rounds can be answered from the cache that
    // the import must then replace.
    for (int i = 0; i < 3; ++i) {
        std::set<std::string> before = questions();
        ASSERT_EQ(before.size(), 12u);
        EXPECT_TRUE(before.count("has ever 12"));
    }

    // Both the wording and the number of cards change: ids 1 to 10 get new text, and 11 and 12
    // disappear. An old answer is thus recognised by its size of 12 as well as by its text.
    write("has never", 10);
    std::string output;
    ASSERT_EQ(RunProgram({(ProjectBinDir() / "contentserver").string(), "import", "--db",
                          server->DatabaseArgument(), catalogue.string()},
                         output),
              0)
        << output;
    std::set<std::string> after = questions();
    // PostgreSQL tells the server by a notification, a moment after the
    // import's commit; on SQLite the next request sees it, and is checked so.
    if (store->Postgres()) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The size tells the old answer (12 cards) from the new one (10). If the change doesn't
        // come within 10 s the loop ends and the checks below fail.
        while (after.size() != 10u && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            after = questions();
        }
    }
    EXPECT_EQ(after.size(), 10u) << "cards removed by the import are still served";
    for (int id = 1; id <= 10; ++id) EXPECT_TRUE(after.count("has never " + std::to_string(id))) << id;
    EXPECT_EQ(server->Terminate(), 0) << server->Errors();
}

// Standard output on a pipe that nobody reads once the listening line is
// out: the access log fills the pipe and stops there, but requests are still
// answered and SIGTERM still ends the server.
TEST(HttpServerProcess, AnUnreadLogPipeHoldsUpNeitherRequestsNorTheStop) {
    TempFolder dir;
    TestCertificate certificate = MakeTestCertificate(dir.Path());
    // The server is forked by hand here, because the test itself must hold the read end of its
    // standard output and decide when to stop reading.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    const std::string bin = (ProjectBinDir() / "contentserver").string();
    const std::string db = (dir.Path() / "content.db").string();
    const std::string errors = (dir.Path() / "errors.txt").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // In the child, standard output goes to the pipe and standard error to a file, so just one of
    // them can fill up. If exec fails, _exit leaves without running the test program's own cleanup
    // a second time.
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(err, STDERR_FILENO);
        ::close(out[0]);
        ::execl(bin.c_str(), bin.c_str(), "serve", "--db", db.c_str(), "--listen", "127.0.0.1:0", "--cert",
                certificate.certFile.c_str(), "--key", certificate.keyFile.c_str(), "--threads", "2",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    // Read byte by byte, up to the newline and no further. The parent has closed its copy of the
    // write end, so if the server dies before printing the line, read returns 0 and the loop ends.
    std::string first;
    char c = 0;
    while (first.find('\n') == std::string::npos && ::read(out[0], &c, 1) == 1) first += c;
    const std::string prefix = "listening on https://127.0.0.1:";
    ASSERT_EQ(first.rfind(prefix, 0), 0u) << first;
    // Cuts the port out from between the prefix and the newline: with port 40123 the line has 37
    // characters and the prefix 31, so 37 - 31 - 1 leaves the 5 digits.
    const std::string url =
        "https://127.0.0.1:" + first.substr(prefix.size(), first.size() - prefix.size() - 1) + ContentPath();

    // About 70 bytes of log a request: far more than a pipe holds.
    HttpsClient client(certificate.certFile);
    const std::string form = "query=" + FormEncode("SELECT id FROM Quorbel WHERE id = 1");
    int answered = 0;
    // 3000 requests make about 210,000 bytes of log, while a Linux pipe holds 65,536 by default.
    // With two server threads, a log write that waited for the reader would soon hold up both and
    // the requests would stop.
    for (int i = 0; i < 3000; ++i) {
        HttpsResult result = client.PostForm(url, form);
        if (!result.transportOk || result.status != 200) {
            ADD_FAILURE() << "request " << i << ": " << result.transportError << " " << result.status;
            break;
        }
        ++answered;
    }
    EXPECT_EQ(answered, 3000);

    // The pipe is still full and unread at this point, so the exit must not depend on getting the
    // remaining log out.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    pid_t ended = 0;
    // WNOHANG makes waitpid return 0 while the server is still running. Polling 3000 times with 10
    // ms between turns a server that hangs into a failure after about 30 s instead of a test that
    // waits forever.
    for (int i = 0; i < 3000 && ended == 0; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the server did not end within 30 s of SIGTERM";
    } else {
        // WIFEXITED rules out a process that was ended by the signal itself, so the server must
        // have caught SIGTERM and returned 0.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    ::close(out[0]);
}

// Standard error on a pipe nobody reads: every refused statement writes a
// line there, far more than the pipe holds. Requests from another client are
// still answered, SIGTERM still ends the server, and once the pipe is read
// again it says how many lines were dropped.
TEST(HttpServerProcess, AnUnreadErrorPipeHoldsUpNeitherRequestsNorTheStop) {
    TempFolder dir;
    TestCertificate certificate = MakeTestCertificate(dir.Path());
    int err[2];
    ASSERT_EQ(::pipe(err), 0);
    const std::string bin = (ProjectBinDir() / "contentserver").string();
    const std::string db = (dir.Path() / "content.db").string();
    const std::string out = (dir.Path() / "out.txt").string();
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The reverse of the test above: standard error goes to the pipe and standard output to a
    // file, from which the port is read below.
    if (pid == 0) {
        ::dup2(err[1], STDERR_FILENO);
        const int log = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(log, STDOUT_FILENO);
        ::close(err[0]);
        ::execl(bin.c_str(), bin.c_str(), "serve", "--db", db.c_str(), "--listen", "127.0.0.1:0", "--cert",
                certificate.certFile.c_str(), "--key", certificate.keyFile.c_str(), "--threads", "2",
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(err[1]);
    std::string port;
    const std::string prefix = "listening on https://127.0.0.1:";
    // The file is opened anew in each round, as the line may not be there yet. getline sets the
    // end-of-file bit when it runs out before a newline, so in.good() rejects a half-written line
    // and with it a port cut short.
    for (int i = 0; i < 3000 && port.empty(); ++i) {
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line) && line.rfind(prefix, 0) == 0 && in.good())
            port = line.substr(prefix.size());
        if (port.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(port.empty()) << "the server did not start";
    const std::string url = "https://127.0.0.1:" + port + ContentPath();

    // A refusal's line is some 100 bytes: 3,000 of them are several pipes full.
    HttpsClient refused(certificate.certFile);
    int answered = 0;
    for (int i = 0; i < 3000; ++i) {
        // Each statement names a different table, so no two refusals are for the same text. The
        // 400 shows that it was answered even after the pipe had filled.
        HttpsResult result = refused.PostForm(url, "query=" + FormEncode("DROP TABLE t" + std::to_string(i)));
        if (!result.transportOk || result.status != 400) {
            ADD_FAILURE() << "refusal " << i << ": " << result.transportError << " " << result.status;
            break;
        }
        ++answered;
    }
    EXPECT_EQ(answered, 3000);
    HttpsClient reader(certificate.certFile);
    HttpsResult read = reader.PostForm(url, "query=" + FormEncode("SELECT id FROM Quorbel WHERE id = 1"));
    EXPECT_TRUE(read.transportOk && read.status == 200) << read.transportError << " " << read.status;

    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    // Reading the pipe again (only now) lets what was held back out, then
    // the count of what was dropped.
    std::string errors;
    std::thread drain([&] {
        char buffer[4096];
        // Runs in its own thread so that a server that doesn't exit can't hold the test in read().
        // The loop ends when the last write end is closed, which happens when the server process
        // is gone.
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) errors.append(buffer, n);
    });
    int status = 0;
    pid_t ended = 0;
    for (int i = 0; i < 3000 && ended == 0; ++i) {
        ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "the server did not end within 30 s of SIGTERM";
    } else {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // Joined after the server has exited or been killed; before that the pipe is open and the
    // thread may still be reading. The text may be looked at only after this, because the thread
    // appends to it without a lock.
    drain.join();
    ::close(err[0]);
    EXPECT_NE(errors.find("standard error fell behind"), std::string::npos) << errors.substr(0, 300);
    EXPECT_NE(errors.find("lines were dropped"), std::string::npos);
}

TEST_P(ServerOnStore, ConcurrentLikesAreAllCounted) {
    ServerProcessOptions options;
    options.catalogueFiles = CatalogueFiles();
    options.extraArguments = {"--write-rate", "0"};  // every client is on 127.0.0.1
    // Several server threads, so that updates of the one row can overlap.
    options.threads = 8;
    auto server = Start(options);
    ASSERT_TRUE(server);
    std::vector<std::string> card = Rows("SELECT id FROM Quorbel ORDER BY id LIMIT 1");
    ASSERT_EQ(card.size(), 1u);
    // Every client likes this same card, and the check is on the difference between two reads, so
    // it doesn't matter what count the card starts with.
    const std::string goodSql = "SELECT good FROM Quorbel WHERE id = " + card[0];
    long before = std::stol(Rows(goodSql).at(0));

    constexpr int kClients = 32;
    constexpr int kLikes = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    const std::string url = server->BaseUrl() + "/Haldo/querypost.php";
    const std::string form = "query=" + FormEncode("UPDATE Quorbel SET good = good+1 WHERE id=" + card[0]);
    // 32 clients with 200 likes each make 6400 updates. If two of them read the same old value and
    // both wrote back one more, the difference at the end would fall short of 6400.
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&] {
            HttpsClient client(server->Certificate().certFile);
            for (int i = 0; i < kLikes; ++i) {
                HttpsResult result = client.PostForm(url, form);
                if (!result.transportOk || result.status != 200) ++failures;
            }
        });
    }
    for (std::thread& thread : clients) thread.join();
    EXPECT_EQ(failures.load(), 0);
    // Read after the server has stopped, so the final count is taken with no writes under way.
    EXPECT_EQ(server->Terminate(), 0) << server->Errors();
    long after = std::stol(Rows(goodSql).at(0));
    EXPECT_EQ(after - before, kClients * kLikes);
}

}  // namespace
