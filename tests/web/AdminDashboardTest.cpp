// The operators' dashboard in a real browser: headless Chromium (one session
// for the whole story) logs in on the dashboard's own listener of a local
// content server, reads the coverage, hides a card players reported,
// switches soft mode and blocks a shared code, while a game's own requests
// (the app's statements, on the public listener) show what players get. A wrong password and a form
// whose token was taken out are refused; the public listener has no
// dashboard. Screenshots of each page go to build/web-screenshots/admin-*.
//
// Skipped, with the reason, when chromium or chromedriver is missing.
#include "app/net/Answers.h"
#include "app/net/Statements.h"
#include "base/ContentQuery.h"
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "server/admin/Password.h"
#include "server/catalog/Catalog.h"
#include "web/WebDriver.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Used twice: its hash goes into the server's password file, and the text itself is entered in the
// login form.
constexpr const char* kPassword = "night shift at the card table";

fs::path ShotsFolder() {
    fs::path folder = ProjectBinDir().parent_path() / "web-screenshots";
    fs::create_directories(folder);
    return folder;
}

// libcurl may call this several times for one answer, so the bytes are appended. It must return
// the number of bytes it took; any other number makes libcurl abort the transfer.
size_t Collect(char* data, size_t size, size_t count, void* out) {
    static_cast<std::string*>(out)->append(data, size * count);
    return size * count;
}

// A form posted as the game posts it, trusting the test certificate.
std::string PostForm(const std::string& url, const std::string& form, const fs::path& ca, long& status) {
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
    // Setting the fields also turns the request into a POST. libcurl keeps only the pointer, so
    // the form must live until the transfer is over, which the caller's reference ensures.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, form.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // The status is -1 when no answer came at all, for instance on a refused connection or a
    // certificate that does not match; otherwise the HTTP code replaces the 0. Callers that expect
    // 200 thus catch both kinds of failure.
    status = curl_easy_perform(curl) == CURLE_OK ? 0 : -1;
    if (status == 0) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    return body;
}

// Percent-encodes all but the unreserved characters, so that an "&", "+" or "=" inside a statement
// cannot end or alter the form field.
std::string Encode(const std::string& text) {
    std::string out;
    // The bytes must be unsigned: a negative char is undefined for isalnum and would give a
    // negative index into kHex. UTF-8 text is encoded byte by byte, so "é" becomes %C3%A9.
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            static constexpr char kHex[] = "0123456789ABCDEF";
            out += '%';
            // The high four bits come first: a single quote is 0x27, so 0x27 >> 4 is 2, 0x27 & 15
            // is 7, and the result is "%27".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

std::string EnglishTemplate() {
    std::ifstream in(fs::path(FENDRY_SOURCE_DIR) / "assets/localization/English.json");
    // The last argument turns exceptions off: a missing or broken file gives a discarded value,
    // which is no object, so the function returns an empty string.
    const auto terms = json::parse(in, nullptr, false);
    return terms.is_object() ? terms.value("Settings/query", "") : "";
}

// What the game is dealt, through its own requests on the public listener.
class Game {
public:
    Game(std::string baseUrl, fs::path ca) : baseUrl(std::move(baseUrl)), ca(std::move(ca)) {}

    // Asks the server afresh on each call and keeps nothing, so a switch made on the dashboard
    // shows in the next call.
    bool SoftMode() {
        long status = 0;
        const std::string body = PostForm(baseUrl + "/Yarro/getcategorycontentpost.php",
                                          "query=" + Encode(net::SoftStatement()) + "&rownbr=1", ca, status);
        EXPECT_EQ(status, 200) << body;
        return net::ReadSoftAnswer(body);
    }
    // The cards of one deal: pack 0 and 3, both genders, adults.
    json Deal(int round, bool soft) {
        // The fields are filled by position: packs, three flags, round, soft. Only the last two
        // vary between calls, so two deals can be compared by round and by softness.
        const base::ContentGame game{{0, 3}, true, true, true, round, soft};
        long status = 0;
        const std::string body =
            PostForm(baseUrl + "/Welbo/getcontentjson.php",
                     "query=" + Encode(base::FillContentQuery(EnglishTemplate(), game)), ca, status);
        EXPECT_EQ(status, 200) << body;
        json cards = json::parse(body, nullptr, false);
        // An answer that is no JSON array counts as no cards. Callers that need cards must
        // therefore check for an empty deal themselves.
        return cards.is_array() ? cards : json::array();
    }
    // Each call adds one report. Two calls for one card with different reasons are what the queue
    // later shows as a count of 1 beside each reason.
    void Report(std::int64_t card, const std::string& writer, const std::string& reason) {
        long status = 0;
        const std::string statement = "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('" +
                                      writer + "', 'Quorbel', " + std::to_string(card) + ", '" + reason +
                                      "')";
        const std::string body =
            PostForm(baseUrl + "/Haldo/querypost.php", "query=" + Encode(statement), ca, status);
        EXPECT_EQ(status, 200) << body;
    }

    // A writer's card of English, shared: the code the server made.
    std::string ShareOneCard(const std::string& writer, const std::string& text) {
        long status = 0;
        std::string body =
            PostForm(baseUrl + "/Haldo/insertpostgetid.php",
                     "query=" + Encode(net::InsertCustomStatement(writer, "English", text)), ca, status);
        EXPECT_EQ(status, 200) << body;
        // The share statement names only the writer and the language, not the card, so the card
        // has to be stored first. The first answer is dropped; the second one is the code.
        body = PostForm(baseUrl + "/Haldo/insertpostgetid.php",
                        "query=" + Encode(net::ShareStatement(writer, "English")), ca, status);
        EXPECT_EQ(status, 200) << body;
        return body;
    }
    // A blocked code must still be answered with status 200, only without cards; an error status
    // fails the expectation here.
    json SharedCards(const std::string& code) {
        long status = 0;
        const std::string body = PostForm(baseUrl + "/Welbo/getcontentjson.php",
                                          "query=" + Encode(net::SharedCardsStatement(code)), ca, status);
        EXPECT_EQ(status, 200) << body;
        json cards = json::parse(body, nullptr, false);
        return cards.is_array() ? cards : json::array();
    }

private:
    std::string baseUrl;
    fs::path ca;
};

// Each card must have an "id": reading a missing key from a const json is undefined.
bool Deals(const json& cards, std::int64_t id) {
    return std::any_of(cards.begin(), cards.end(), [&](const json& card) { return card["id"] == id; });
}

// The ASSERT leaves only this helper, so after a failed screenshot the test is marked as failed
// but goes on.
void Shot(webtest::Browser& browser, const std::string& name) {
    auto png = browser.Screenshot();
    ASSERT_TRUE(png.Ok()) << png.ErrorText();
    std::ofstream(ShotsFolder() / ("admin-" + name + ".png"), std::ios::binary) << png.Value();
}

// Clicks the element the selector finds and waits for the next page.
void Submit(webtest::Browser& browser, const std::string& selector) {
    // The mark is set on the old page's window before the click. A new page starts with a new
    // window, so the mark is gone once it has loaded. Without it the wait could end at once,
    // because the old page is already "complete".
    auto clicked = browser.Execute(
        "const e = document.querySelector(arguments[0]); if (!e) return false;"
        "window.beforeSubmit = true; e.click(); return true;",
        json::array({selector}));
    ASSERT_TRUE(clicked.Ok()) << clicked.ErrorText();
    // The script returns false when the selector finds nothing, which gives a clear message here
    // instead of a wait that runs into its ten seconds.
    ASSERT_EQ(clicked.Value(), true) << "nothing matches " << selector;
    auto loaded = browser.WaitFor("return !window.beforeSubmit && document.readyState === 'complete';",
                                  json::array(), 10s, "the page after " + selector);
    ASSERT_TRUE(loaded.Ok()) << loaded.ErrorText();
}

// innerText is the text as rendered: the cells of a table row are parted by tabs, which the checks
// with "\t" further down rely on.
std::string Text(webtest::Browser& browser, const std::string& selector = "body") {
    auto text =
        browser.Execute("const e = document.querySelector(arguments[0]); return e ? e.innerText : '';",
                        json::array({selector}));
    EXPECT_TRUE(text.Ok()) << text.ErrorText();
    return text.Ok() ? text.Value().get<std::string>() : "";
}

std::string Path(webtest::Browser& browser) {
    auto path = browser.Execute("return location.pathname;");
    return path.Ok() ? path.Value().get<std::string>() : "";
}

// One server and one browser session serve all the steps, and each builds on the last: the report
// must come before the queue, the login before the other dashboard pages, and soft mode must be on
// before the stripped form can be shown to leave it on.
TEST(AdminDashboard, AnOperatorHidesAReportedCardAndSwitchesSoftModeForTheGames) {
    auto tools = webtest::FindBrowserTools();
    if (!tools) GTEST_SKIP() << "no browser test: " << tools.ErrorText();

    // Declared before the server and so destroyed after it: the password file's folder outlives
    // the process that was given its path.
    TempFolder folder("fendry-admin");
    const fs::path passwordFile = folder.Path() / "admin-password";
    ASSERT_TRUE(
        server::admin::WritePasswordFile(passwordFile, server::admin::HashPassword(kPassword).Value()).Ok());
    ServerProcessOptions options;
    options.catalogueFiles = server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
    options.threads = 2;
    // Port 0 lets the system pick a free port, so test runs do not collide. The real address is
    // known only from the server's output, read below.
    options.extraArguments = {"--admin-listen", "127.0.0.1:0", "--admin-password-file",
                              passwordFile.string()};
    auto started = ServerProcess::Start(options);
    ASSERT_TRUE(started.Ok()) << started.ErrorText();
    ServerProcess& server = *started.Value();
    const std::string out = server.Output();
    const std::string marker = "operators' dashboard on ";
    // Must stop the test: with no marker, find gives npos, and adding the marker's length would
    // wrap round to a small, wrong offset.
    ASSERT_NE(out.find(marker), std::string::npos) << out;
    // Takes the rest of the marker's line. The marker is 24 characters long, so if it starts at
    // 100 and the line ends at 150, the address starts at 124 and is 150 - 100 - 24 = 26
    // characters long.
    const std::string admin = out.substr(out.find(marker) + marker.size(),
                                         out.find('\n', out.find(marker)) - out.find(marker) - marker.size());
    Game game(server.BaseUrl(), server.Certificate().certFile);

    // Players report a card of round 1 that the game deals.
    const json before = game.Deal(1, false);
    ASSERT_FALSE(before.empty());
    // The first card's id and question are kept for later: the id finds its row in the queue, and
    // the question shows that the row is about this card.
    const std::int64_t reported = before[0]["id"];
    game.Report(reported, "1111111111111111111", "offensive");
    game.Report(reported, "2222222222222222222", "nonsense");

    auto browserStarted = webtest::Browser::Start(tools.Value(), {1280, 860, 1.0});
    ASSERT_TRUE(browserStarted.Ok()) << browserStarted.ErrorText();
    webtest::Browser& browser = *browserStarted.Value();

    // The public listener has no dashboard.
    ASSERT_TRUE(browser.Navigate(server.BaseUrl() + "/login").Ok());
    EXPECT_EQ(Text(browser).find("operators"), std::string::npos) << Text(browser);
    EXPECT_EQ(Text(browser, "input[type=password]"), "");

    // A page asks for the login first; a wrong password is refused.
    ASSERT_TRUE(browser.Navigate(admin + "/reports").Ok());
    // The request for the reports ends at the login page. After a good login the operator lands on
    // "/", not on the page first asked for.
    EXPECT_EQ(Path(browser), "/login");
    Shot(browser, "login");
    // The value is handed over as a script argument, so its characters need no quoting inside the
    // script.
    auto typed = browser.Execute("document.getElementById('password').value = arguments[0]; return true;",
                                 json::array({"not the password at all"}));
    ASSERT_TRUE(typed.Ok());
    Submit(browser, "button[type=submit]");
    EXPECT_NE(Text(browser, ".message").find("That password is not right."), std::string::npos)
        << Text(browser);
    Shot(browser, "login-refused");

    typed = browser.Execute("document.getElementById('password').value = arguments[0]; return true;",
                            json::array({kPassword}));
    ASSERT_TRUE(typed.Ok());
    Submit(browser, "button[type=submit]");
    // An ASSERT, because the pages after this need the session; without it each later check would
    // fail for the same reason.
    ASSERT_EQ(Path(browser), "/");

    // The coverage: a chart and tables for each language.
    EXPECT_EQ(Text(browser, "h1"), "Catalogue coverage");
    auto coverage = browser.Execute(
        "return {languages: [...document.querySelectorAll('h2')].map(h => h.innerText),"
        " bars: document.querySelectorAll('svg rect').length, rows: document.querySelectorAll('tr').length,"
        " styled: getComputedStyle(document.body).backgroundImage.includes('gradient')};");
    ASSERT_TRUE(coverage.Ok()) << coverage.ErrorText();
    // The whole list is compared, so a further h2 on the page or another order of the languages
    // fails too.
    EXPECT_EQ(coverage.Value()["languages"], json::parse(R"(["English", "French"])"));
    // At least 40 bars: a lower bound, so further rectangles in the charts do no harm.
    EXPECT_GE(coverage.Value()["bars"].get<int>(), 2 * 5 * 4);
    EXPECT_GT(coverage.Value()["rows"].get<int>(), 20);
    // Without a stylesheet the body's computed background image is "none", so the gradient shows
    // that the styles were fetched and applied.
    EXPECT_EQ(coverage.Value()["styled"], true) << "the stylesheet did not load";
    Shot(browser, "coverage");

    ASSERT_TRUE(browser.Navigate(admin + "/cards").Ok());
    EXPECT_NE(Text(browser).find("Most reported"), std::string::npos);
    Shot(browser, "cards");

    // The report queue: the card with its two reasons; Hide takes it out of
    // every deal.
    ASSERT_TRUE(browser.Navigate(admin + "/reports").Ok());
    // The selector finds the card by its id and not by its place, so it still works after the
    // hide, when the row stays in the queue and reads "hidden".
    const std::string row = "tr[data-card=\"Quorbel-" + std::to_string(reported) + "\"]";
    const std::string queued = Text(browser, row);
    EXPECT_NE(queued.find(before[0]["question"].get<std::string>()), std::string::npos) << queued;
    EXPECT_NE(queued.find("offensive 1"), std::string::npos) << queued;
    EXPECT_NE(queued.find("nonsense 1"), std::string::npos) << queued;
    Shot(browser, "reports");
    Submit(browser, row + " button[value=hide]");
    EXPECT_EQ(Path(browser), "/reports");
    EXPECT_NE(Text(browser, row).find("hidden"), std::string::npos) << Text(browser, row);
    Shot(browser, "reports-hidden");
    // The queue on a phone's width: the same rows, wrapped, nothing cut off.
    ASSERT_TRUE(browser
                    .DevTools("Emulation.setDeviceMetricsOverride",
                              {{"width", 412}, {"height", 915}, {"deviceScaleFactor", 1}, {"mobile", true}})
                    .Ok());
    auto fit = browser.Execute(
        "const r = document.querySelector(arguments[0]).getBoundingClientRect();"
        "return {page: document.documentElement.scrollWidth, width: innerWidth, row: r.right, rowHeight: "
        "r.height};",
        json::array({row}));
    ASSERT_TRUE(fit.Ok()) << fit.ErrorText();
    // A page no wider than the window does not scroll sideways. The row's right edge is checked as
    // well, since a container that clips its content would hide an overflow from the page's width.
    EXPECT_LE(fit.Value()["page"].get<double>(), fit.Value()["width"].get<double>()) << fit.Value();
    EXPECT_LE(fit.Value()["row"].get<double>(), fit.Value()["width"].get<double>()) << fit.Value();
    // Text squeezed into a very narrow column still fits the width but grows tall, so the height
    // is bounded too.
    EXPECT_LT(fit.Value()["rowHeight"].get<double>(), 600) << "the card's text is squeezed: " << fit.Value();
    Shot(browser, "reports-phone");
    // Back to the desktop size, or the later screenshots would be taken at the phone's width.
    ASSERT_TRUE(browser.DevTools("Emulation.clearDeviceMetricsOverride").Ok());
    // Round 1 again, the round in which the card was dealt before; both values of soft are tried,
    // since each asks for its own deal.
    for (bool soft : {false, true}) EXPECT_FALSE(Deals(game.Deal(1, soft), reported)) << "soft " << soft;

    // Soft mode: off until the operator switches it on; then the game's
    // soft fetch says so and its deal holds soft cards only.
    EXPECT_FALSE(game.SoftMode());
    // The deal is asked for with the server's own soft answer, as a game would, so this tests the
    // switch and the deal together.
    const json hard = game.Deal(2, game.SoftMode());
    EXPECT_TRUE(std::any_of(hard.begin(), hard.end(), [](const json& c) { return c["soft"] == false; }));
    ASSERT_TRUE(browser.Navigate(admin + "/soft").Ok());
    Submit(browser, "form.inline-form button[type=submit]");
    EXPECT_EQ(Path(browser), "/soft");
    EXPECT_NE(Text(browser, "table").find("Fendry2020\t1.3\t1\ton"), std::string::npos)
        << Text(browser, "table");
    Shot(browser, "soft");
    ASSERT_TRUE(game.SoftMode());
    const json soft = game.Deal(2, game.SoftMode());
    // all_of is true for an empty list, so without this check a deal of no cards would pass as all
    // soft.
    ASSERT_FALSE(soft.empty());
    EXPECT_TRUE(std::all_of(soft.begin(), soft.end(), [](const json& c) { return c["soft"] == true; }))
        << soft;

    // A form whose token was taken out is refused and changes nothing.
    auto stripped =
        browser.Execute("document.querySelector('td form input[name=csrf]').remove(); return true;");
    ASSERT_TRUE(stripped.Ok());
    // The click goes through as usual, since the form itself is whole but for the token; the
    // refusal comes from the server.
    Submit(browser, "td form button[type=submit]");
    EXPECT_NE(Text(browser).find("The form was stale"), std::string::npos) << Text(browser);
    Shot(browser, "refused-form");
    // Soft mode was on before the stripped form was sent, so a form that had taken effect would
    // show here as off.
    EXPECT_TRUE(game.SoftMode());

    // A group's shared code, blocked from its page: the code answers no card.
    const std::string code = game.ShareOneCard("3333333333333333333", "Who brought the cake?");
    // The code must answer its card before the block; otherwise the empty answer at the end would
    // prove nothing.
    ASSERT_EQ(game.SharedCards(code).size(), 1u);
    ASSERT_TRUE(browser.Navigate(admin + "/codes").Ok());
    EXPECT_NE(Text(browser, "table").find(code + "\tEnglish\t1\tplaying"), std::string::npos)
        << Text(browser, "table");
    Shot(browser, "codes");
    // The row is chosen by its code, so it is this code's button that is pressed, whatever other
    // codes the table lists.
    Submit(browser, "tr[data-code='" + code + "'] button[type=submit]");
    EXPECT_EQ(Path(browser), "/codes");
    EXPECT_NE(Text(browser, "table").find("blocked"), std::string::npos) << Text(browser, "table");
    Shot(browser, "codes-blocked");
    EXPECT_TRUE(game.SharedCards(code).empty());
}

}  // namespace
