// The operators' dashboard without a network: its password file and the
// command that writes it, its sessions and their CSRF tokens, the limits on
// login attempts, and the pages and forms answered on an SQLite database,
// as a browser would send them (cookies, origins, forms).
#include "base/TempFolder.h"
#include "server/admin/Dashboard.h"
#include "server/admin/Html.h"
#include "server/admin/Password.h"
#include "server/admin/Sessions.h"
#include "server/catalog/Coverage.h"
#include "server/storage/Database.h"
#include "server/storage/Schema.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using server::admin::Clock;

// A change here must be repeated in the login bodies below, which spell it out with a plus for
// each space. It has 25 characters, above the minimum of 12 that the command enforces.
constexpr const char* kPassword = "a long dashboard password";

// Hashing takes a fraction of a second: once for the whole program.
const std::string& PasswordHash() {
    // Built on the first call rather than at program start, so a run filtered to tests that need
    // no hash does not pay for one.
    static const std::string hash = server::admin::HashPassword(kPassword).Value();
    return hash;
}

mode_t ModeOf(const fs::path& file) {
    // Zeroed first, so that when stat fails the function returns 0, which matches no mode a test
    // expects.
    struct stat st {};
    ::stat(file.c_str(), &st);
    // The mask drops the file type bits: a regular file readable and writable by its owner has
    // st_mode 0100600 and comes out as 0600.
    return st.st_mode & 0777;
}

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, so a caller that looks for missing text must check by other means that the file is
// there.
std::string ReadFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the command inside the test process, with string streams in place of the terminal, and
// returns its exit status. What it printed as errors replaces the old content of the last argument
// on every call, also after a success.
int RunAdminPassword(const fs::path& file, const std::string& input, std::string& errors) {
    std::istringstream in(input);
    std::ostringstream out, err;
    // argv takes pointers to writable characters, so the arguments are local strings that outlive
    // the call. The closing nullptr follows the convention of main and is not counted in the 3.
    std::string name = "admin-password", flag = "--file", path = file.string();
    char* argv[] = {name.data(), flag.data(), path.data(), nullptr};
    const int status = server::admin::AdminPasswordCommand(3, argv, in, out, err);
    errors = err.str();
    return status;
}

TEST(AdminPassword, TheCommandWritesAHashThatOnlyItsPasswordOpens) {
    TempFolder folder;
    const fs::path file = folder.Path() / "admin-password";
    std::string errors;
    // The password goes in twice, one line each, because the command wants it repeated; a single
    // line is refused in the next test.
    ASSERT_EQ(RunAdminPassword(file, std::string(kPassword) + "\n" + kPassword + "\n", errors), 0) << errors;
    EXPECT_EQ(ModeOf(file), 0600u);
    // Searches the raw bytes of the file rather than what ReadPasswordFile returns, so a stray
    // copy of the password anywhere in it would be found.
    EXPECT_EQ(ReadFile(file).find(kPassword), std::string::npos) << "the password itself was stored";

    auto hash = server::admin::ReadPasswordFile(file);
    ASSERT_TRUE(hash.Ok()) << hash.ErrorText();
    EXPECT_TRUE(hash.Value().starts_with("$argon2id$")) << hash.Value();
    EXPECT_TRUE(server::admin::VerifyPassword(hash.Value(), kPassword));
    // Near misses on purpose: nothing, one character short, one trailing space, and another case
    // of the first letter. They would pass if the check trimmed, cut or case-folded its input.
    for (const char* wrong :
         {"", "a long dashboard passwor", "a long dashboard password ", "A long dashboard password"})
        EXPECT_FALSE(server::admin::VerifyPassword(hash.Value(), wrong)) << '"' << wrong << '"';

    // Writing it again replaces it, with a salt of its own.
    ASSERT_EQ(RunAdminPassword(file, "another good password\nanother good password\n", errors), 0) << errors;
    auto second = server::admin::ReadPasswordFile(file);
    ASSERT_TRUE(second.Ok()) << second.ErrorText();
    // Both halves matter: the old password must stop working and the new one must work. Appending
    // to the file instead of replacing it would fail one of them.
    EXPECT_FALSE(server::admin::VerifyPassword(second.Value(), kPassword));
    EXPECT_TRUE(server::admin::VerifyPassword(second.Value(), "another good password"));
}

TEST(AdminPassword, TheCommandRefusesAndWritesNothing) {
    // Each input breaks one rule. The short password is typed the same twice, so only its ten
    // characters can be the reason, and the single line is long enough, so only the missing repeat
    // can be.
    const struct {
        const char* name;
        std::string input;
        // A fragment of the error text, so the wording around it may change without breaking the
        // test.
        const char* says;
    } cases[] = {
        {"two different lines", "a long dashboard password\na long dashboard passw0rd\n", "differ"},
        {"a short password", "short pass\nshort pass\n", "at least 12"},
        {"one line only", "a long dashboard password\n", "no password"},
        {"nothing", "", "no password"},
    };
    for (const auto& c : cases) {
        // A new folder for each case: a file written by one case cannot be mistaken for the work
        // of another when its absence is checked below.
        TempFolder folder;
        const fs::path file = folder.Path() / "admin-password";
        std::string errors;
        EXPECT_EQ(RunAdminPassword(file, c.input, errors), 1) << c.name;
        EXPECT_NE(errors.find(c.says), std::string::npos) << c.name << ": " << errors;
        EXPECT_FALSE(fs::exists(file)) << c.name;
    }
}

TEST(AdminPassword, AFileOthersMayReadOrWithoutAHashIsRefused) {
    TempFolder folder;
    const fs::path file = folder.Path() / "admin-password";
    // Written and read back once before anything is altered, so the refusals that follow come from
    // the changed mode or content and not from a bad file to begin with.
    ASSERT_TRUE(server::admin::WritePasswordFile(file, PasswordHash()).Ok());
    ASSERT_TRUE(server::admin::ReadPasswordFile(file).Ok());
    // Each mode adds one bit to 0600: read for the group, read for others, write for the group.
    // The last shows that a reader that looks only at read bits is not enough.
    for (mode_t mode : {0640, 0604, 0620}) {
        ::chmod(file.c_str(), mode);
        auto read = server::admin::ReadPasswordFile(file);
        ASSERT_FALSE(read.Ok()) << std::oct << mode;
        EXPECT_NE(read.ErrorText().find("0600"), std::string::npos) << read.ErrorText();
    }
    ::chmod(file.c_str(), 0600);
    for (const char* content :
         {"", "correct horse battery staple\n", "$argon2i$v=19$m=4096,t=3,p=1$abc$def\n"}) {
        // Truncating an existing file keeps its mode, here 0600 again, so the content alone
        // decides: empty, plain text, or a hash of the argon2i kind where argon2id is wanted.
        std::ofstream(file, std::ios::binary | std::ios::trunc) << content;
        EXPECT_FALSE(server::admin::ReadPasswordFile(file).Ok()) << content;
    }
    EXPECT_FALSE(server::admin::ReadPasswordFile(folder.Path() / "missing").Ok());
}

TEST(AdminSessions, ATokenOpensItsSessionUntilItIdlesOrGrowsOld) {
    // The limits are, in order, the idle time, the lifetime and the number of sessions kept at
    // once, as the three parts of this test show.
    server::admin::SessionStore store({30min, 12h, 4});
    // The store is told the time with each call, so the test crosses twelve hours without waiting.
    const Clock::time_point t0{};
    const auto session = store.Create(t0);
    EXPECT_EQ(session.token.size(), 64u);
    EXPECT_NE(session.token, session.csrf);
    ASSERT_TRUE(store.Find(session.token, t0 + 29min).has_value());

    std::string altered = session.token;
    // Picks a digit that differs from the last one whatever it was, which keeps the length and
    // changes a single character.
    altered.back() = altered.back() == '0' ? '1' : '0';
    // The session's own csrf value is among the wrong ones: it appears in pages, so it must not
    // work as the token that opens the session.
    for (const std::string& wrong : {altered, session.token.substr(0, 63), std::string(), session.csrf})
        EXPECT_FALSE(store.Find(wrong, t0 + 29min).has_value()) << wrong;

    // Each request renews the idle time, never the lifetime.
    Clock::time_point now = t0 + 29min;
    // Steps of 20 minutes stay below the idle limit of 30. Starting at minute 29, the last visit
    // falls on 29 + 34 × 20 = 709, since another step would pass minute 720.
    while (now + 20min < t0 + 12h) {
        now += 20min;
        ASSERT_TRUE(store.Find(session.token, now).has_value()) << (now - t0).count();
    }
    // Only 11 minutes after the last visit, so idling cannot be the reason; the lifetime of 720
    // minutes is.
    EXPECT_FALSE(store.Find(session.token, t0 + 12h).has_value());

    const auto idle = store.Create(t0);
    // The limit itself is already too late: 29 minutes opened the first session above, exactly 30
    // does not open this one.
    EXPECT_FALSE(store.Find(idle.token, t0 + 30min).has_value());

    // Beyond the cap, a login ends the session idle the longest.
    std::vector<server::admin::SessionStore::Session> many;
    // Five sessions begun at minutes 0 to 4 against a cap of 4. At minute 5 none has idled for 30
    // minutes, so the one missing was ended by the cap.
    for (int i = 0; i < 5; ++i) many.push_back(store.Create(t0 + std::chrono::minutes(i)));
    EXPECT_FALSE(store.Find(many[0].token, t0 + 5min).has_value());
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(store.Find(many[static_cast<std::size_t>(i)].token, t0 + 5min).has_value());
    store.End(many[4].token);
    EXPECT_FALSE(store.Find(many[4].token, t0 + 5min).has_value());
}

TEST(AdminSessions, AFormCarriesItsOwnSessionsToken) {
    server::admin::SessionStore store;
    const auto mine = store.Create({});
    const auto other = store.Create({});
    EXPECT_TRUE(server::admin::SessionStore::CsrfMatches(mine, mine.csrf));
    // Besides another session's value these are the right value cut in half, the right value with
    // one character more, and the session's own token: the match must cover the whole string and
    // the right field.
    for (const std::string& wrong :
         {other.csrf, std::string(), mine.csrf.substr(0, 32), mine.csrf + "0", mine.token})
        EXPECT_FALSE(server::admin::SessionStore::CsrfMatches(mine, wrong)) << wrong;
    EXPECT_NE(mine.csrf, other.csrf);
}

server::ClientKey Address(unsigned char last) {
    server::ClientKey key{};
    key[10] = key[11] = 0xff;
    key[12] = 192;
    key[15] = last;
    return key;
}

TEST(AdminLogins, OneAddressGetsAFewAttemptsThenWaits) {
    // Five attempts for an address with one back every 60 seconds. The other pair limits all
    // addresses together and is set to 1000 so that it plays no part here.
    server::admin::LoginLimiter limiter({5, 60s, 1000, 1s});
    const Clock::time_point t0{};
    std::chrono::seconds retry{0};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(limiter.TryAttempt(Address(1), t0, retry)) << i;
    EXPECT_FALSE(limiter.TryAttempt(Address(1), t0 + 1s, retry));
    // The limiter fills in how long to wait on a refusal. It must be above zero, or a client would
    // retry at once, and no longer than the interval that returns one attempt.
    EXPECT_GT(retry, 0s);
    EXPECT_LE(retry, 60s);
    // Another address is not held up by it.
    EXPECT_TRUE(limiter.TryAttempt(Address(2), t0 + 1s, retry));
    // One attempt comes back each interval, not a burst.
    EXPECT_TRUE(limiter.TryAttempt(Address(1), t0 + 60s, retry));
    // The attempt that came back at 60 seconds was spent just above. A limiter that restored all
    // five at once would let this one through.
    EXPECT_FALSE(limiter.TryAttempt(Address(1), t0 + 61s, retry));
}

TEST(AdminLogins, AllAddressesTogetherAreCapped) {
    // Now the shared budget is the small one: 10 attempts, one back every 6 seconds.
    server::admin::LoginLimiter limiter({5, 60s, 10, 6s});
    const Clock::time_point t0{};
    std::chrono::seconds retry{0};
    // Ten addresses use one attempt each, far from their own limit of five, so only the shared
    // budget can run out. The cast prints the address as a number instead of a raw character.
    for (unsigned char a = 0; a < 10; ++a) EXPECT_TRUE(limiter.TryAttempt(Address(a), t0, retry)) << int(a);
    // This address has not tried before and is refused all the same.
    EXPECT_FALSE(limiter.TryAttempt(Address(100), t0, retry));
    EXPECT_GT(retry, 0s);
    EXPECT_LE(retry, 6s);
    EXPECT_TRUE(limiter.TryAttempt(Address(100), t0 + 6s, retry));
}

TEST(AdminHtml, EscapeLeavesNoMarkupOfTheText) {
    // The text already holds an entity, and its ampersand is escaped like any other, giving
    // &amp;amp;. Leaving it alone would show the reader something other than what was written.
    EXPECT_EQ(server::admin::Escape("<b onclick=\"x('1')\">&amp;</b>"),
              "&lt;b onclick=&quot;x(&#39;1&#39;)&quot;&gt;&amp;amp;&lt;/b&gt;");
    // Only the apostrophe changes; the UTF-8 bytes of the accented letter and the tick pass
    // through.
    EXPECT_EQ(server::admin::Escape("Chloé's ✓"), "Chloé&#39;s ✓");
}

// --- Pages and forms ---------------------------------------------------------

constexpr const char* kHost = "127.0.0.1:9443";
const std::string kScriptCard = "<script>alert('card')</script> & friends";

// A browser's side of the exchanges: its cookies, kept as the server sets
// them, and what the last answer said.
class AdminDashboardPages : public ::testing::Test {
protected:
    void SetUp() override {
        location.kind = server::storage::DbLocation::Kind::Sqlite;
        location.file = folder.Path() / "content.db";
        // Migrate creates the tables in the new, empty file; the inserts below need them.
        auto opened = server::storage::OpenDatabase(location, server::storage::SchemaAction::Migrate);
        ASSERT_TRUE(opened.Ok()) << opened.ErrorText();
        db = std::move(opened.Value());
        // The tests lean on these rows: card 11 is the liked one, 12 carries the script text and
        // two reports with different reasons, 13 is given skips and no votes, and custom card 5
        // has a single report.
        for (const char* sql :
             {"INSERT INTO Quorbel (id, language, question, gender, age, round, mode, good, bad) VALUES "
              "(11, 'English', 'Who has ever sung in the rain?', 'B', 'B', 1, 0, 4, 1)",
              "INSERT INTO Quorbel (id, language, question, gender, age, round, mode, bad) VALUES "
              "(12, 'English', $1, 'B', 'A', 2, 3, 7)",
              "INSERT INTO Quorbel (id, language, question, gender, age, round, mode, skipped) VALUES "
              "(13, 'English', 'Who can whistle with two fingers?', 'B', 'B', 3, 1, 2)",
              "INSERT INTO QuorbelFromUser (id, user, language, content) VALUES (5, 'w1', 'French', 'une "
              "carte')",
              "INSERT INTO Card_report (user, cardtable, card, reason, day) VALUES ('w1', 'Quorbel', 12, "
              "'offensive', 1), ('w2', 'Quorbel', 12, 'other', 1), ('w3', 'QuorbelFromUser', 5, 'nonsense', "
              "1)"}) {
            // One statement takes its text as a parameter: the script text contains apostrophes,
            // which would end an SQL literal early.
            const bool withText = std::string_view(sql).find("$1") != std::string_view::npos;
            auto changed = db->Change(sql, withText ? std::vector<server::storage::Value>{kScriptCard}
                                                    : std::vector<server::storage::Value>{});
            ASSERT_TRUE(changed.Ok()) << changed.ErrorText();
        }
        server::admin::DashboardOptions options;
        options.passwordHash = PasswordHash();
        // The dashboard gets the location and not the handle in db, so the tests check its changes
        // through a handle of their own.
        options.db = location;
        // Reads the fixture's clock at each call, so a test ages sessions and login limits by
        // adding to now.
        options.now = [this] { return now; };
        options.log = [this](std::string_view line) { logged += std::string(line) + "\n"; };
        dashboard = std::make_unique<server::admin::Dashboard>(std::move(options));
    }

    // Sends the kept cookies with the request, takes the answer, then updates the cookies from it,
    // so consecutive calls behave like one browser. The default origin is that of kHost; an empty
    // one stands for a request that names none.
    server::Reply Send(const std::string& method, const std::string& target, const std::string& body = {},
                       std::string origin = "https://127.0.0.1:9443") {
        std::string cookie;
        for (const auto& [name, value] : cookies) cookie += (cookie.empty() ? "" : "; ") + name + "=" + value;
        // The client key is the same for every request, so all login attempts of a test count
        // against one address.
        server::http::HttpExchange exchange{
            method, target, "application/x-www-form-urlencoded", body, server::ClientKey{}, cookie,
            kHost,  origin};
        server::Reply reply = dashboard->Answer(exchange);
        for (const auto& [name, value] : reply.headers) {
            if (name != "Set-Cookie") continue;
            // For "n=v; Path=/; Max-Age=60" the pair is "n=v". It is split at its first equals
            // sign, so a value may contain others.
            const std::string pair = value.substr(0, value.find(';'));
            const std::string cookieName = pair.substr(0, pair.find('='));
            const std::string cookieValue = pair.substr(pair.find('=') + 1);
            // A maximum age of zero is how a server tells a browser to delete a cookie.
            if (value.find("Max-Age=0") != std::string::npos)
                cookies.erase(cookieName);
            else
                cookies[cookieName] = cookieValue;
        }
        return reply;
    }

    // Returns the first header of exactly this name, or an empty string when there is none, which
    // lets a test read "empty" as "not sent".
    static std::string Header(const server::Reply& reply, std::string_view name) {
        for (const auto& [n, v] : reply.headers)
            if (n == name) return v;
        return {};
    }
    // The value of the first hidden csrf field of a page.
    static std::string Token(const std::string& page) {
        const std::string marker = "name=\"csrf\" value=\"";
        const auto at = page.find(marker);
        // An empty token fails the length checks of 64 that callers make, so a page without the
        // form is noticed there.
        if (at == std::string::npos) return {};
        return page.substr(at + marker.size(), page.find('"', at + marker.size()) - at - marker.size());
    }

    // The order counts: fetching the form sets the login cookie, the post must carry that cookie
    // with the token of the same form, and only then does a page hold the session's own token,
    // which csrf keeps for the tests.
    void LogIn() {
        const std::string token = Token(Send("GET", "/login").body);
        server::Reply reply = Send("POST", "/login", "csrf=" + token + "&password=a+long+dashboard+password");
        ASSERT_EQ(reply.status, 303) << reply.body;
        csrf = Token(Send("GET", "/reports").body);
        ASSERT_EQ(csrf.size(), 64u);
    }

    // Gives the first column of the first row, or -1 when the query fails or finds nothing, which
    // cannot be confused with the 0 and 1 the tests expect.
    std::int64_t Int(const std::string& sql) {
        auto rows = db->Query(sql);
        EXPECT_TRUE(rows.Ok()) << rows.ErrorText();
        return rows.Ok() && rows.Value().Count() ? rows.Value().Int(0, 0) : -1;
    }

    TempFolder folder;
    server::storage::DbLocation location;
    std::unique_ptr<server::storage::Database> db;
    std::unique_ptr<server::admin::Dashboard> dashboard;
    Clock::time_point now{};
    std::map<std::string, std::string> cookies;
    std::string csrf;
    std::string logged;
};

TEST_F(AdminDashboardPages, ALoginOpensThePagesAndNothingElseDoes) {
    for (const char* page : {"/", "/cards", "/reports", "/soft", "/codes"}) {
        server::Reply reply = Send("GET", page);
        EXPECT_EQ(reply.status, 303) << page;
        EXPECT_EQ(Header(reply, "Location"), "/login") << page;
        // The redirect itself must not carry any of the page it withholds.
        EXPECT_EQ(reply.body.find("Quorbel"), std::string::npos) << page;
    }
    server::Reply login = Send("GET", "/login");
    ASSERT_EQ(login.status, 200);
    const std::string loginToken = Token(login.body);
    ASSERT_EQ(loginToken.size(), 64u);
    EXPECT_NE(Header(login, "Content-Security-Policy").find("default-src 'none'"), std::string::npos);

    // The login form needs the token of its own cookie.
    EXPECT_EQ(Send("POST", "/login", "password=a+long+dashboard+password").status, 403);
    // The right length with the wrong content, so the token must really be compared and not just
    // be present.
    EXPECT_EQ(
        Send("POST", "/login", "csrf=" + std::string(64, '0') + "&password=a+long+dashboard+password").status,
        403);
    server::Reply wrong = Send("POST", "/login", "csrf=" + loginToken + "&password=not+the+password");
    EXPECT_EQ(wrong.status, 403);
    EXPECT_NE(wrong.body.find("That password is not right."), std::string::npos);
    EXPECT_TRUE(Header(wrong, "Set-Cookie").empty());
    EXPECT_NE(logged.find("wrong password"), std::string::npos);
    // Looks for the password as decoded from the form, with spaces, since that is how the
    // dashboard would have it in hand.
    EXPECT_EQ(logged.find("not the password"), std::string::npos) << "a password reached the log: " << logged;
    EXPECT_EQ(Send("GET", "/").status, 303);

    // The same form token still works after the refusals. This is the fourth post from one address
    // with the clock standing still, within the five attempts that the last test counts out.
    server::Reply right =
        Send("POST", "/login", "csrf=" + loginToken + "&password=a+long+dashboard+password");
    ASSERT_EQ(right.status, 303);
    const std::string cookie = Header(right, "Set-Cookie");
    // Browsers accept a cookie with the __Host- prefix only when it is Secure, has Path=/ and
    // names no domain, so losing one of these attributes would make logging in fail there.
    for (const char* attribute :
         {"__Host-fendry-admin=", "Secure", "HttpOnly", "SameSite=Strict", "Path=/", "Max-Age="})
        EXPECT_NE(cookie.find(attribute), std::string::npos) << attribute << " in " << cookie;
    for (const char* page : {"/", "/cards", "/reports", "/soft", "/codes"}) {
        server::Reply reply = Send("GET", page);
        EXPECT_EQ(reply.status, 200) << page;
        EXPECT_EQ(reply.contentType, "text/html; charset=utf-8");
        EXPECT_NE(Header(reply, "Content-Security-Policy").find("form-action 'self'"), std::string::npos);
        EXPECT_EQ(Header(reply, "X-Frame-Options"), "DENY");
    }
    // A session idle too long is over.
    now += 31min;
    // The test's cookies do not age by themselves, so the old one is still sent and it is the
    // server that must refuse it.
    EXPECT_EQ(Send("GET", "/").status, 303);
}

TEST_F(AdminDashboardPages, PagesShowWhatPlayersWroteAsTextNeverAsMarkup) {
    LogIn();
    const std::string coverage = Send("GET", "/").body;
    EXPECT_NE(coverage.find("<h2>English</h2>"), std::string::npos);
    EXPECT_NE(coverage.find("<svg"), std::string::npos);
    // One card a cell is short everywhere, and says so in text, not only colour.
    const std::string shortCell =
        "<td class=\"n short\">1 / " + std::to_string(server::catalog::MinimumCoverage(1).adult) + " !</td>";
    // The wanted number comes from the catalogue's own function, so the test follows a change of
    // the minimum; the 1 before it is the single card in that cell.
    EXPECT_NE(coverage.find(shortCell), std::string::npos) << coverage;
    const std::string cards = Send("GET", "/cards").body;
    const std::string queue = Send("GET", "/reports").body;
    for (const std::string* page : {&cards, &queue}) {
        // No script element at all is allowed, so a page that gained one of its own would fail
        // here too.
        EXPECT_EQ(page->find("<script"), std::string::npos);
        EXPECT_NE(page->find("&lt;script&gt;alert(&#39;card&#39;)&lt;/script&gt; &amp; friends"),
                  std::string::npos);
    }
    EXPECT_NE(cards.find("Who has ever sung in the rain?"), std::string::npos);  // most liked
    const std::size_t skipped = cards.find("<h2>Most skipped</h2>");
    ASSERT_NE(skipped, std::string::npos) << cards;
    EXPECT_NE(cards.find("Who can whistle with two fingers?", skipped), std::string::npos) << cards;
    // The first mention on the whole page must be the first one after the heading, which means
    // there is none in the lists before it.
    EXPECT_EQ(cards.find("Who can whistle with two fingers?"), cards.find("Who can whistle", skipped))
        << "a card nobody liked or disliked is listed only as skipped";
    EXPECT_NE(queue.find("une carte"), std::string::npos);  // a custom card's report
    EXPECT_NE(queue.find("offensive 1"), std::string::npos);
}

TEST_F(AdminDashboardPages, ChangesNeedAPostWithTheSessionsTokenFromThisOrigin) {
    LogIn();
    const std::string hide = "table=Quorbel&id=12&action=hide";
    // Read before the refused forms, to show afterwards that none of them moved it.
    const std::int64_t generation = Int("SELECT generation FROM Catalog_state");
    // Filled in after LogIn, because the bodies copy csrf as it is now. The GET is answered 200:
    // it shows the page as usual and ignores the form fields in its address.
    const struct {
        const char* name;
        std::string method;
        std::string target;
        std::string body;
        std::string origin;
        int status;
    } refused[] = {
        {"no token", "POST", "/reports", hide, "https://127.0.0.1:9443", 403},
        {"another session's token", "POST", "/reports", hide + "&csrf=" + std::string(64, 'a'),
         "https://127.0.0.1:9443", 403},
        {"another site's form", "POST", "/reports", hide + "&csrf=" + csrf, "https://evil.example", 403},
        {"a GET", "GET", "/reports?" + hide + "&csrf=" + csrf, "", "", 200},
        {"a PUT", "PUT", "/reports", hide + "&csrf=" + csrf, "", 405},
        {"no card", "POST", "/reports", "table=Quorbel&id=&action=hide&csrf=" + csrf, "", 400},
        {"another table", "POST", "/reports", "table=Soft_manager&id=1&action=hide&csrf=" + csrf, "", 400},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(Send(r.method, r.target, r.body, r.origin).status, r.status) << r.name;
        EXPECT_EQ(Int("SELECT hidden FROM Quorbel WHERE id = 12"), 0) << r.name;
    }
    EXPECT_EQ(Int("SELECT generation FROM Catalog_state"), generation);

    // With its token the form hides the card, in the transaction that tells
    // running servers to drop what they cached; show puts it back.
    EXPECT_EQ(Send("POST", "/reports", hide + "&csrf=" + csrf).status, 303);
    EXPECT_EQ(Int("SELECT hidden FROM Quorbel WHERE id = 12"), 1);
    EXPECT_GT(Int("SELECT generation FROM Catalog_state"), generation);
    // A hidden card stays in the queue with a tag, so the operator can still find it and show it
    // again.
    EXPECT_NE(Send("GET", "/reports").body.find("tag hidden"), std::string::npos);
    EXPECT_EQ(Send("POST", "/reports", "table=Quorbel&id=12&action=show&csrf=" + csrf).status, 303);
    EXPECT_EQ(Int("SELECT hidden FROM Quorbel WHERE id = 12"), 0);
    // A card that is not there is said so, and nothing changes.
    EXPECT_EQ(Send("POST", "/reports", "table=Quorbel&id=999&action=hide&csrf=" + csrf).status, 404);

    // Dismiss closes the card's reports; the card stays as it is, and a new
    // report brings it back to the queue.
    EXPECT_EQ(Send("POST", "/reports", "table=QuorbelFromUser&id=5&action=dismiss&csrf=" + csrf).status, 303);
    EXPECT_EQ(Send("GET", "/reports").body.find("une carte"), std::string::npos);
    EXPECT_EQ(Int("SELECT hidden FROM QuorbelFromUser WHERE id = 5"), 0);
    // The report is still stored after the dismissal and only leaves the queue; deleting it would
    // give 0 here.
    EXPECT_EQ(Int("SELECT count(*) FROM Card_report WHERE cardtable = 'QuorbelFromUser'"), 1);
    ASSERT_TRUE(db->Change("INSERT INTO Card_report (user, cardtable, card, reason, day) VALUES ('w4', "
                           "'QuorbelFromUser', 5, 'other', 2)")
                    .Ok());
    const std::string queue = Send("GET", "/reports").body;
    EXPECT_NE(queue.find("une carte"), std::string::npos);
    EXPECT_NE(queue.find("other 1"), std::string::npos);
    // The dismissed reason stays away: the new report reopens the card without reviving the old
    // ones.
    EXPECT_EQ(queue.find("nonsense"), std::string::npos);

    // The soft switch, set and turned.
    EXPECT_EQ(Send("POST", "/soft", "app=Fendry2020&version=1.3&platform=1&state=on").status, 403);
    // The token is right here, so the 400 is for the platform, which is not a number.
    EXPECT_EQ(Send("POST", "/soft", "app=Fendry2020&version=1.3&platform=x&state=on&csrf=" + csrf).status,
              400);
    EXPECT_EQ(Send("POST", "/soft", "app=Fendry2020&version=1.3&platform=1&state=on&csrf=" + csrf).status,
              303);
    EXPECT_EQ(
        Int("SELECT soft FROM Soft_manager WHERE app = 'Fendry2020' AND version = '1.3' AND platform = 1"),
        1);
    EXPECT_EQ(Send("POST", "/soft", "app=Fendry2020&version=1.3&platform=1&state=off&csrf=" + csrf).status,
              303);
    // Switching off leaves a row that says 0. Had the row been removed, Int would return -1.
    EXPECT_EQ(Int("SELECT soft FROM Soft_manager WHERE app = 'Fendry2020'"), 0);

    // After logging out the old token opens nothing.
    EXPECT_EQ(Send("POST", "/logout", "csrf=" + csrf).status, 303);
    EXPECT_EQ(Send("POST", "/reports", hide + "&csrf=" + csrf).status, 403);
    EXPECT_EQ(Int("SELECT hidden FROM Quorbel WHERE id = 12"), 0);
}

TEST_F(AdminDashboardPages, TheSharedCodesPageBlocksAndUnblocksACode) {
    ASSERT_TRUE(db->Change("INSERT INTO QuorbelFromUser (user, language, content) VALUES ('w1', 'French', "
                           "'une autre'), ('w1', 'French', 'éteinte')")
                    .Ok());
    ASSERT_TRUE(db->Change("UPDATE QuorbelFromUser SET ison = 0 WHERE content = 'éteinte'").Ok());
    ASSERT_TRUE(
        db->Change("INSERT INTO Share_code (code, user, language) VALUES ('K7PQ3M', 'w1', 'French')").Ok());
    LogIn();
    const std::string page = Send("GET", "/codes").body;
    // The row is found by its code and cut at its end, so the matches below cannot come from
    // another part of the page.
    const std::size_t row = page.find("<tr data-code=\"K7PQ3M\">");
    ASSERT_NE(row, std::string::npos) << page;
    const std::string cells = page.substr(row, page.find("</tr>", row) - row);
    EXPECT_NE(cells.find(">French<"), std::string::npos) << cells;
    // Writer w1 has three French cards: one from SetUp and two added here, of which one was
    // switched off, so 3 - 1 = 2.
    EXPECT_NE(cells.find(">2<"), std::string::npos) << "the switched-on cards: " << cells;
    EXPECT_NE(cells.find(">Block<"), std::string::npos) << cells;
    EXPECT_EQ(page.find("w1"), std::string::npos) << "a writer id on the page";

    const struct {
        const char* name;
        std::string body;
        int status;
    } refused[] = {
        {"no token", "code=K7PQ3M&action=block", 403},
        {"not a code", "code=K7PQ3&action=block&csrf=" + csrf, 400},
        {"no action", "code=K7PQ3M&action=delete&csrf=" + csrf, 400},
        {"no such code", "code=AAAAAA&action=block&csrf=" + csrf, 404},
    };
    for (const auto& r : refused) {
        EXPECT_EQ(Send("POST", "/codes", r.body).status, r.status) << r.name;
        EXPECT_EQ(Int("SELECT blocked FROM Share_code"), 0) << r.name;
    }
    EXPECT_EQ(Send("POST", "/codes", "code=K7PQ3M&action=block&csrf=" + csrf).status, 303);
    EXPECT_EQ(Int("SELECT blocked FROM Share_code WHERE code = 'K7PQ3M'"), 1);
    EXPECT_NE(Send("GET", "/codes").body.find(">Unblock<"), std::string::npos);
    EXPECT_EQ(Send("POST", "/codes", "code=K7PQ3M&action=unblock&csrf=" + csrf).status, 303);
    EXPECT_EQ(Int("SELECT blocked FROM Share_code WHERE code = 'K7PQ3M'"), 0);
}

TEST_F(AdminDashboardPages, LoginAttemptsBeyondTheLimitAreRefusedEvenWithTheRightPassword) {
    const std::string token = Token(Send("GET", "/login").body);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Send("POST", "/login", "csrf=" + token + "&password=guess").status, 403) << i;
    // The sixth attempt within the same instant. Its password is right, and the answer is still
    // 429, the same as a wrong one would get.
    server::Reply refused = Send("POST", "/login", "csrf=" + token + "&password=a+long+dashboard+password");
    EXPECT_EQ(refused.status, 429);
    EXPECT_GT(refused.retryAfterSeconds, 0);
    EXPECT_TRUE(cookies.find("__Host-fendry-admin") == cookies.end());
    // One interval gives one attempt back, and the login below uses it.
    now += 60s;
    EXPECT_EQ(Send("POST", "/login", "csrf=" + token + "&password=a+long+dashboard+password").status, 303);
}

}  // namespace
