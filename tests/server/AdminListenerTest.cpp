// The real contentserver with its operators' dashboard (serve --admin-listen)
// spoken to over TLS as plain requests: the dashboard answers only on its own
// listener, a form without its token changes nothing a game sees, and serve
// refuses a dashboard without a usable password file.
#include "base/ContentQuery.h"
#include "common/ServerProcess.h"
#include "server/HttpTestSupport.h"
#include "server/admin/Password.h"
#include "server/storage/Database.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

namespace {

namespace fs = std::filesystem;
const fs::path kSource = FENDRY_SOURCE_DIR;
constexpr const char* kPassword = "the operators' own password";

struct Answer {
    // Stays 0 when the reply does not begin as HTTP/1.1, which no test expects as a status.
    int status = 0;
    std::string head;
    std::string body;
    std::string Cookie(std::string_view name) const {
        const std::string marker = "Set-Cookie: " + std::string(name) + "=";
        const auto at = head.find(marker);
        if (at == std::string::npos) return {};
        const auto from = at + marker.size();
        // The value ends at a semicolon or at the line's end. The last header line has neither
        // left, because Exchange cuts the head before the blank line; the search then gives npos
        // and substr takes the rest.
        return head.substr(from, head.find_first_of(";\r", from) - from);
    }
};

// Makes one request on a connection of its own and keeps no cookies, so a caller passes them by
// hand. It sends no Origin header, and the dashboard accepts a form without one if the token is
// right.
Answer Exchange(std::uint16_t port, const fs::path& ca, const std::string& method, const std::string& path,
                const std::string& cookie = {}, const std::string& body = {}) {
    httptest::RawTlsConnection connection(port, ca);
    EXPECT_TRUE(connection.Connected());
    // Asking the server to close the connection lets ReadAll find the end of the reply.
    std::string request = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                          "\r\nConnection: close\r\n";
    if (!cookie.empty()) request += "Cookie: " + cookie + "\r\n";
    if (method == "POST")
        request += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n";
    connection.Write(request + "\r\n" + body);
    const std::string raw = connection.ReadAll(5000);
    Answer answer;
    // Nine is the length of "HTTP/1.1 ", and atoi stops at the space after the number.
    if (raw.starts_with("HTTP/1.1 ")) answer.status = std::atoi(raw.c_str() + 9);
    const auto split = raw.find("\r\n\r\n");
    answer.head = raw.substr(0, split);
    if (split != std::string::npos) answer.body = raw.substr(split + 4);
    return answer;
}

// Takes a fixed 64 characters after the marker, the length of a token, or returns an empty string
// when the page has no such field.
std::string CsrfOf(const std::string& page) {
    const std::string marker = "name=\"csrf\" value=\"";
    const auto at = page.find(marker);
    return at == std::string::npos ? std::string() : page.substr(at + marker.size(), 64);
}

class AdminListener : public ::testing::Test {
protected:
    void SetUp() override {
        passwordFile = folder.Path() / "admin-password";
        // Must be in place before the server starts, since serve refuses a dashboard without a
        // usable password file.
        ASSERT_TRUE(
            server::admin::WritePasswordFile(passwordFile, server::admin::HashPassword(kPassword).Value())
                .Ok());
        ServerProcessOptions options;
        options.catalogueFiles = {kSource / "content/cards/English.tsv"};
        options.threads = 2;
        // From the config file's keys, its path beside the file (the browser
        // test gives them as flags).
        const fs::path config = folder.Path() / "serve.conf";
        // Port 0 lets the system choose a free one, so parallel runs do not collide; the number is
        // then read from the server's output.
        std::ofstream(config) << "admin-listen = 0\nadmin-password-file = admin-password\n";
        options.extraArguments = {"--config", config.string()};
        auto started = ServerProcess::Start(options);
        ASSERT_TRUE(started.Ok()) << started.ErrorText();
        server = std::move(started.Value());
        const std::string out = server->Output();
        const std::string marker = "operators' dashboard on https://127.0.0.1:";
        const auto at = out.find(marker);
        ASSERT_NE(at, std::string::npos) << out;
        // stoi stops at the first character that is not a digit, so whatever follows the port does
        // no harm.
        adminPort = static_cast<std::uint16_t>(std::stoi(out.substr(at + marker.size())));
        ca = server->Certificate().certFile;
    }

    // The ids a game's content fetch deals for this pack and round.
    std::vector<std::int64_t> Dealt(int pack, int round) {
        base::ContentGame game{{pack}, true, true, true, round, false};
        // The names in braces are filled in from the game's settings, so the request has the form
        // a game sends.
        const std::string query = base::FillContentQuery(
            "SELECT question,gender,age,id,round,minplayer,mode,soft FROM Quorbel WHERE language = 'English' "
            "{mode}{gender}{age}{round}{soft} ORDER BY RANDOM()",
            game);
        httptest::HttpsClient client(ca);
        // Goes through the public endpoint and not the database, so the tests see what the running
        // server deals, including anything it has cached.
        auto result = client.PostForm(server->BaseUrl() + "/Welbo/getcontentjson.php",
                                      "query=" + httptest::FormEncode(query));
        EXPECT_EQ(result.status, 200) << result.body;
        std::vector<std::int64_t> ids;
        for (const auto& card : nlohmann::json::parse(result.body, nullptr, false)) ids.push_back(card["id"]);
        return ids;
    }

    // Declared before the server and so destroyed after it: the folder with its config and
    // password file outlasts the server object.
    TempFolder folder;
    fs::path passwordFile;
    fs::path ca;
    std::unique_ptr<ServerProcess> server;
    std::uint16_t adminPort = 0;
};

TEST_F(AdminListener, TheDashboardAnswersOnItsOwnListenerOnly) {
    for (const char* path : {"/login", "/", "/reports", "/soft", "/admin.css"}) {
        // The public listener must answer 404, as for an unknown path; a redirect to the login or
        // a 403 would reveal that the dashboard exists.
        Answer pub = Exchange(server->Port(), ca, "GET", path);
        EXPECT_EQ(pub.status, 404) << path;
        EXPECT_EQ(pub.body.find("operators"), std::string::npos) << path;
        EXPECT_EQ(pub.head.find("Set-Cookie"), std::string::npos) << path;
    }
    for (const char* path : {"/login", "/logout", "/reports", "/soft"})
        EXPECT_EQ(Exchange(server->Port(), ca, "POST", path, {}, "csrf=x").status, 404) << path;

    Answer login = Exchange(adminPort, ca, "GET", "/login");
    EXPECT_EQ(login.status, 200);
    EXPECT_NE(login.body.find("type=\"password\""), std::string::npos);
    EXPECT_NE(login.head.find("Content-Security-Policy: default-src 'none'"), std::string::npos)
        << login.head;
    // ... and the game's endpoints are not on the dashboard's.
    EXPECT_EQ(
        Exchange(adminPort, ca, "POST", "/Welbo/getcontentjson.php", {}, "query=SELECT%20id%20FROM%20Quorbel")
            .status,
        404);
}

TEST_F(AdminListener, AFormWithoutItsTokenChangesNothingAGameSees) {
    Answer login = Exchange(adminPort, ca, "GET", "/login");
    const std::string loginCookie = "__Host-fendry-login=" + login.Cookie("__Host-fendry-login");
    // A wrong password sent with the right cookie and token, so the 403 is for the password. The
    // same pair is used again for the login that succeeds.
    Answer wrong = Exchange(adminPort, ca, "POST", "/login", loginCookie,
                            "csrf=" + CsrfOf(login.body) + "&password=guess");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_TRUE(wrong.Cookie("__Host-fendry-admin").empty());
    Answer in = Exchange(adminPort, ca, "POST", "/login", loginCookie,
                         "csrf=" + CsrfOf(login.body) + "&password=" + httptest::FormEncode(kPassword));
    ASSERT_EQ(in.status, 303) << in.body;
    const std::string session = "__Host-fendry-admin=" + in.Cookie("__Host-fendry-admin");
    const std::string csrf = CsrfOf(Exchange(adminPort, ca, "GET", "/reports", session).body);
    ASSERT_EQ(csrf.size(), 64u);

    // Opens the file the running server uses, with Check and not Migrate, since the server has
    // already set up its tables.
    auto db =
        server::storage::OpenDatabase({server::storage::DbLocation::Kind::Sqlite, server->DatabasePath(), {}},
                                      server::storage::SchemaAction::Check);
    ASSERT_TRUE(db.Ok()) << db.ErrorText();
    // Takes a card that the game's filters on gender, age and soft let through, and asks for its
    // own pack and round, so that only hiding can keep it out. Ordering by id makes the choice
    // repeatable.
    auto card = db.Value()->Query(
        "SELECT id, mode, round FROM Quorbel WHERE gender = 'B' AND age = 'B' AND soft = 0 ORDER BY id LIMIT "
        "1");
    ASSERT_TRUE(card.Ok() && card.Value().Count() == 1);
    const std::int64_t id = card.Value().Int(0, 0);
    const int pack = static_cast<int>(card.Value().Int(0, 1));
    const int round = static_cast<int>(card.Value().Int(0, 2));
    auto dealt = [&] {
        const auto ids = Dealt(pack, round);
        // The query deals in random order, so the test looks for the id anywhere in the list.
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // Without this the last check would also pass for a card that was not dealt in the first
    // place.
    ASSERT_TRUE(dealt());

    const std::string hide = "table=Quorbel&id=" + std::to_string(id) + "&action=hide";
    // Three refusals: the session without a token, the session with an empty token, and the right
    // token without the session. Neither half is enough alone.
    EXPECT_EQ(Exchange(adminPort, ca, "POST", "/reports", session, hide).status, 403);
    EXPECT_EQ(Exchange(adminPort, ca, "POST", "/reports", session, hide + "&csrf=").status, 403);
    EXPECT_EQ(Exchange(adminPort, ca, "POST", "/reports", {}, hide + "&csrf=" + csrf).status, 403);
    EXPECT_TRUE(dealt()) << "a refused form hid the card";

    EXPECT_EQ(Exchange(adminPort, ca, "POST", "/reports", session, hide + "&csrf=" + csrf).status, 303);
    // Fetched straight after the form's answer, so a running server must stop dealing the card
    // without a restart.
    EXPECT_FALSE(dealt()) << "a hidden card is still dealt";
}

TEST(AdminListenerStart, ServeRefusesADashboardWithoutAUsablePasswordFile) {
    TempFolder folder;
    const fs::path file = folder.Path() / "admin-password";
    // The content is a proper hash; only the mode set next makes the file unusable.
    ASSERT_TRUE(server::admin::WritePasswordFile(file, server::admin::HashPassword(kPassword).Value()).Ok());
    ::chmod(file.c_str(), 0644);
    const TestCertificate certificate = MakeTestCertificate(folder.Path());
    const std::string bin = (ProjectBinDir() / "contentserver").string();
    // Complete but for the dashboard's options, so each refusal is due to what a case adds.
    const std::vector<std::string> serve = {bin,        "serve",
                                            "--db",     (folder.Path() / "c.db").string(),
                                            "--listen", "127.0.0.1:0",
                                            "--cert",   certificate.certFile.string(),
                                            "--key",    certificate.keyFile.string()};
    // Status 2 is for a mistake on the command line, 1 for a password file that cannot be used.
    // The last case names the same 0644 file and still gives 2, so the address is judged before
    // the file.
    const struct {
        std::vector<std::string> more;
        int status;
        const char* says;
    } cases[] = {
        {{"--admin-listen", "0"}, 2, "go together"},
        {{"--admin-password-file", file.string()}, 2, "go together"},
        {{"--admin-listen", "0", "--admin-password-file", file.string()}, 1, "0600"},
        {{"--admin-listen", "0", "--admin-password-file", (folder.Path() / "none").string()},
         1,
         "cannot read"},
        {{"--admin-listen", "nowhere", "--admin-password-file", file.string()}, 2, "admin-listen"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments = serve;
        arguments.insert(arguments.end(), c.more.begin(), c.more.end());
        std::string output;
        EXPECT_EQ(RunProgram(arguments, output), c.status) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // A refusal must come before the game's listener opens as well, so the server does not run
        // on without its dashboard.
        EXPECT_EQ(output.find("listening on"), std::string::npos) << output;
    }
}

}  // namespace
