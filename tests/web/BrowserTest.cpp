// The game in a real browser: headless Chromium, emulating a phone of
// 412 x 915 CSS pixels at a pixel ratio of 2.6 with touch, loads the page from
// a local content server over HTTPS (`serve --web-root`) and is played with
// synthesised touches, the objects found through the page's debug hook
// (window.fendryDebug). One browser serves every case.
//
// Skipped, with the reason, when chromium or chromedriver is missing, and the
// game's cases when there is no web build (scripts/build-web.sh writes
// build-web/dist; $FENDRY_WEB_DIST names another folder), or when
// $FENDRY_SKIP_BROWSER_GAME gives a reason (./test does in its sanitizer pass,
// which builds no page, and when the page's build failed). Screenshots go to
// build/web-screenshots/; FENDRY_WEB_TRACE=1 prints every step of the game.
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "engine/render/Bitmap.h"
#include "server/catalog/Catalog.h"
#include "web/GamePage.h"
#include "web/WebDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<fs::path> CatalogueFiles() {
    return server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
}

fs::path WebDist() {
    if (const char* dist = std::getenv("FENDRY_WEB_DIST")) return dist;
    return fs::path(FENDRY_SOURCE_DIR) / "build-web" / "dist";
}

fs::path ShotsFolder() {
    fs::path folder = ProjectBinDir().parent_path() / "web-screenshots";
    fs::create_directories(folder);
    return folder;
}

// How many colours a screenshot shows, sampled every fourth pixel: a blank
// page shows one or two.
std::size_t CountColours(const engine::Bitmap& picture) {
    std::set<std::uint32_t> colours;
    for (int y = 0; y < picture.height; y += 4)
        for (int x = 0; x < picture.width; x += 4) {
            const std::uint8_t* p = picture.At(x, y);
            colours.insert(std::uint32_t(p[0]) << 16 | std::uint32_t(p[1]) << 8 | p[2]);
        }
    return colours.size();
}

// The one browser of the whole program, started at the first case that
// needs it; null with the reason when it cannot run here.
struct SharedBrowser {
    std::unique_ptr<webtest::Browser> browser;
    std::string unavailable;
    bool tried = false;
};

SharedBrowser& Shared() {
    static SharedBrowser shared;
    if (!shared.tried) {
        shared.tried = true;
        auto tools = webtest::FindBrowserTools();
        if (!tools) {
            shared.unavailable = tools.ErrorText();
        } else if (auto started = webtest::Browser::Start(tools.Value()); !started) {
            shared.unavailable = "FAIL:" + started.ErrorText();
        } else {
            shared.browser = std::move(started.Value());
        }
    }
    return shared;
}

// Ends the browser before static destruction, while curl and the folders are there.
class BrowserEnvironment : public ::testing::Environment {
public:
    void TearDown() override { Shared().browser.reset(); }
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BrowserEnvironment);

#define REQUIRE_BROWSER(browser)                                       \
    webtest::Browser* browser = Shared().browser.get();                \
    if (!browser) {                                                    \
        const std::string& reason = Shared().unavailable;              \
        if (reason.rfind("FAIL:", 0) == 0) FAIL() << reason.substr(5); \
        GTEST_SKIP() << "no browser test: " << reason;                 \
    }

// Saves the shot and answers how many colours it shows.
std::size_t SaveShot(webtest::Browser& browser, const std::string& name, int expectedWidth = 0) {
    auto png = browser.Screenshot();
    EXPECT_TRUE(png.Ok()) << (png.Ok() ? "" : png.ErrorText());
    if (!png) return 0;
    const fs::path file = ShotsFolder() / (name + ".png");
    WriteFile(file, png.Value());
    auto picture = engine::LoadPng(file, 3);
    EXPECT_TRUE(picture.Ok()) << file;
    if (!picture) return 0;
    if (expectedWidth) {
        EXPECT_EQ(picture.Value().width, expectedWidth) << file;
    }
    return CountColours(picture.Value());
}

// --- The content server's page in the browser -------------------------------

// A WebAssembly module whose one function, "answer", returns 42.
const std::string kAnswerModule(
    "\0asm\1\0\0\0"              // magic, version
    "\1\5\1\x60\0\1\x7f"         // type: () -> i32
    "\3\2\1\0"                   // function 0 of type 0
    "\7\x0a\1\6answer\0\0"       // export "answer"
    "\x0a\6\1\4\0\x41\x2a\x0b",  // code: i32.const 42
    8 + 7 + 4 + 12 + 8);

TEST(BrowserPage, TheServerServesAPageThatRunsWasmAndTakesTouches) {
    REQUIRE_BROWSER(browser);
    TempFolder scratch("fendry-webpage");
    const fs::path root = scratch.Path() / "dist";
    WriteFile(root / "index.html",
              "<!doctype html><meta name=viewport content=\"width=device-width,initial-scale=1\">"
              "<style>html,body{margin:0;height:100%;background:#2a1f45}"
              "canvas{display:block;width:100vw;height:100vh;touch-action:none}</style>"
              "<canvas id=canvas></canvas><script src=\"page.js\"></script>");
    std::string script =
        "window.touches = [];\n"
        "const canvas = document.getElementById('canvas');\n"
        "canvas.addEventListener('touchstart', e => { for (const t of e.changedTouches)\n"
        "  touches.push([t.clientX, t.clientY]); e.preventDefault(); }, {passive: false});\n"
        "const g = canvas.getContext('2d'); canvas.width = innerWidth * devicePixelRatio;\n"
        "canvas.height = innerHeight * devicePixelRatio;\n"
        "for (let i = 0; i < 16; ++i) { g.fillStyle = `hsl(${i * 22}, 70%, 55%)`;\n"
        "  g.fillRect(i * canvas.width / 16, 0, canvas.width / 16, canvas.height); }\n"
        // Streaming compilation takes the module only as application/wasm.
        "WebAssembly.instantiateStreaming(fetch('answer.wasm'))\n"
        "  .then(r => { window.answer = r.instance.exports.answer(); window.fendryReady = true; })\n"
        "  .catch(e => { window.fendryError = String(e); });\n";
    for (int i = 0; i < 40; ++i) script += "// padding that gzip takes down to little\n";
    WriteFile(root / "page.js", script);
    WriteFile(root / "answer.wasm", kAnswerModule);

    ServerProcessOptions options;
    options.extraArguments = {"--web-root", root.string()};
    auto server = ServerProcess::Start(options);
    ASSERT_TRUE(server.Ok()) << server.ErrorText();

    ASSERT_TRUE(browser->Navigate(server.Value()->BaseUrl() + "/").Ok());
    auto ready = browser->WaitFor("return window.fendryReady || window.fendryError;", json::array(), 20s,
                                  "the page to start");
    ASSERT_TRUE(ready.Ok()) << ready.ErrorText();
    ASSERT_EQ(ready.Value(), true) << ready.Value();

    auto facts = browser->Execute(
        "const js = performance.getEntriesByName(new URL('page.js', location).href)[0];"
        "return {answer: window.answer, width: innerWidth, height: innerHeight, ratio: devicePixelRatio,"
        "        touch: navigator.maxTouchPoints > 0, packed: js.encodedBodySize, unpacked: "
        "js.decodedBodySize};");
    ASSERT_TRUE(facts.Ok()) << facts.ErrorText();
    EXPECT_EQ(facts.Value()["answer"], 42);
    EXPECT_EQ(facts.Value()["width"], 412);
    EXPECT_EQ(facts.Value()["height"], 915);
    EXPECT_NEAR(facts.Value()["ratio"].get<double>(), 2.6, 1e-4);
    EXPECT_EQ(facts.Value()["touch"], true);
    EXPECT_LT(facts.Value()["packed"].get<double>(), facts.Value()["unpacked"].get<double>())
        << "the script came uncompressed";

    ASSERT_TRUE(browser->Tap(100, 200).Ok());
    auto touches = browser->WaitFor("return window.touches.length ? window.touches : null;", json::array(),
                                    5s, "the touch to reach the page");
    ASSERT_TRUE(touches.Ok()) << touches.ErrorText();
    EXPECT_EQ(touches.Value(), json::parse("[[100, 200]]"));
    EXPECT_GT(SaveShot(*browser, "own-page", 1071), 10u);
}

// --- The game ----------------------------------------------------------------

#define ASSERT_OK(result)                                                       \
    do {                                                                        \
        const auto& checked = (result);                                         \
        ASSERT_TRUE(checked.Ok()) << (checked.Ok() ? "" : checked.ErrorText()); \
    } while (false)

class BrowserGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Shared().browser) return;
        if (const char* reason = std::getenv("FENDRY_SKIP_BROWSER_GAME"); reason && *reason) return;
        if (!fs::exists(WebDist() / "index.html")) return;
        ServerProcessOptions options;
        options.catalogueFiles = CatalogueFiles();
        options.extraArguments = {"--web-root", WebDist().string()};
        auto started = ServerProcess::Start(options);
        if (started)
            server = started.Value().release();
        else
            startError = started.ErrorText();
    }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        webtest::Browser* browser = Shared().browser.get();
        if (!browser) {
            if (Shared().unavailable.rfind("FAIL:", 0) == 0) FAIL() << Shared().unavailable.substr(5);
            GTEST_SKIP() << "no browser test: " << Shared().unavailable;
        }
        if (const char* reason = std::getenv("FENDRY_SKIP_BROWSER_GAME"); reason && *reason)
            GTEST_SKIP() << "no browser game: " << reason;
        if (!fs::exists(WebDist() / "index.html"))
            GTEST_SKIP() << "no web build in " << WebDist() << " (scripts/build-web.sh makes it)";
        ASSERT_TRUE(server) << startError;
        page = std::make_unique<webtest::GamePage>(*browser, server->BaseUrl() + "/");
    }

    json Scene() {
        auto scene = page->Scene();
        EXPECT_TRUE(scene.Ok()) << (scene.Ok() ? "" : scene.ErrorText());
        return scene ? scene.Value() : json::object();
    }

    // Plays the five rounds from the table to the ranking by touch: closes
    // each round's screen, taps deck cards, reads and closes each card, and in
    // round 5 marks the first player on every dashboard.
    void PlayWholeGame();

    static ServerProcess* server;
    static std::string startError;
    std::unique_ptr<webtest::GamePage> page;
    std::vector<std::string> rounds;
    std::set<std::string> statements;
};

ServerProcess* BrowserGame::server = nullptr;
std::string BrowserGame::startError;

void BrowserGame::PlayWholeGame() {
    using webtest::kCardContent;
    using webtest::kDashboard;
    using webtest::kNoContent;
    webtest::Browser& browser = page->GetBrowser();
    const std::string dashboard = kDashboard;
    // What decides the next touch, as one line of text: it changes with every step.
    const std::string state = webtest::kFindScript +
                              "if (!scene) return '';"
                              "const deck = scene.objects.filter(o => "
                              "/^Canvas\\/Table\\/Deck\\/[^/]+$/.test(o.path) && o.hit).length;"
                              "return [scene.scene, ...['Canvas/NewRound', 'Canvas/CardView', '" +
                              kCardContent + "', '" + dashboard + "', '" + dashboard + "/1st_tips_obj', '" +
                              dashboard + "/2nd_tips_obj', 'Persistent/Alert', '" + kNoContent +
                              "', 'Canvas/safearea/Result'].map(p => shown(p) ? 1 : 0), deck].join(' ');";
    bool marked = false;
    bool cardShot = false;
    const auto deadline = std::chrono::steady_clock::now() + 8min;
    for (int step = 0; step < 1000; ++step) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the game did not end in time";
        auto before = browser.Execute(state);
        ASSERT_OK(before);
        const json scene = Scene();
        using webtest::GamePage;
        if (scene["scene"] == "Gameover" && GamePage::Shown(scene, webtest::kRanking)) return;
        ASSERT_FALSE(GamePage::Shown(scene, kNoContent)) << "no cards came from the server";
        engine::Result<void> touched;
        if (GamePage::Shown(scene, "Persistent/Alert")) {
            touched =
                page->Touch(GamePage::Find(scene, "Persistent/Alert/Positive") ? "Persistent/Alert/Positive"
                                                                               : "Persistent/Alert/Negative");
        } else if (GamePage::Shown(scene, "Canvas/NewRound")) {
            const std::string title = GamePage::TextOf(scene, "Canvas/NewRound/Panel/RoundText");
            if (rounds.empty() || rounds.back() != title) rounds.push_back(title);
            touched = page->Touch("Canvas/NewRound/Panel/CloseButton");
        } else if (GamePage::Shown(scene, dashboard)) {
            if (GamePage::Shown(scene, dashboard + "/1st_tips_obj")) {
                touched = page->Touch(dashboard + "/1st_tips_obj");
            } else if (GamePage::Shown(scene, dashboard + "/2nd_tips_obj")) {
                touched = page->Touch(dashboard + "/2nd_tips_obj");
            } else if (!marked) {
                touched = page->Touch(dashboard + "/Card/Scroll View_player/Viewport/Content/Player1");
                ASSERT_OK(touched);
                marked = true;
                continue;  // marking changes no screen
            } else {
                touched = page->Touch(dashboard + "/Card/submit_btn");
            }
        } else if (GamePage::Shown(scene, "Canvas/CardView")) {
            const std::string statement = GamePage::TextOf(scene, kCardContent);
            if (!GamePage::Shown(scene, kCardContent) || statement.empty()) {
                (void)browser.WaitFor(
                    webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;",
                    json::array({kCardContent}), 3s, "the card face");
                continue;
            }
            if (!cardShot) {
                EXPECT_GT(SaveShot(browser, "card-face", 1071), 20u) << "the card face looks blank";
                cardShot = true;
            }
            statements.insert(statement);
            marked = false;
            touched = page->Touch("Canvas/CardView/CardChallenge");
        } else {
            const json* card = nullptr;
            for (const json& object : scene["objects"]) {
                const std::string path = object["path"];
                if (path.rfind("Canvas/Table/Deck/", 0) == 0 &&
                    path.find('/', sizeof "Canvas/Table/Deck/" - 1) == std::string::npos &&
                    object["hit"].get<bool>())
                    card = &object;
            }
            if (card) touched = page->TouchObject(*card);
        }
        ASSERT_OK(touched);
        // The next step once the touch has shown its effect (or after a while, to look again).
        const auto waited = std::chrono::steady_clock::now();
        auto changed = browser.WaitFor(
            "const now = (() => {" + state + "})(); return now !== arguments[0] ? now : null;",
            json::array({before.Value()}), 4s, "a change");
        if (std::getenv("FENDRY_WEB_TRACE"))
            std::printf("step %d: %s -> %s after %lld ms\n", step, before.Value().dump().c_str(),
                        changed ? changed.Value().dump().c_str() : "no change",
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - waited)
                                                   .count()));
    }
    FAIL() << "the game did not end after 1000 steps";
}

TEST_F(BrowserGame, PlaysAWholeGameByTouchAndKeepsTheRosterAcrossAReload) {
    ASSERT_OK(page->Open());
    EXPECT_EQ(Scene()["scene"], "MainMenu");
    EXPECT_GT(SaveShot(page->GetBrowser(), "main-menu", 1071), 20u) << "the main menu looks blank";
    ASSERT_OK(page->DismissGreetings());
    const std::vector<std::string> players{"Ann", "Ben", "Cleo"};
    ASSERT_OK(page->AddPlayers(players));

    // The roster lives in the browser's storage: a reload brings it back.
    ASSERT_OK(page->Open(true));
    ASSERT_OK(page->WaitShown(std::string(webtest::kRosterContent) + "Player3/Text", 20s));
    auto roster = page->RosterNames();
    ASSERT_OK(roster);
    EXPECT_EQ(roster.Value(), players);

    ASSERT_OK(page->DismissGreetings());
    ASSERT_OK(page->StartGame());
    PlayWholeGame();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rounds.size(), 5u) << "rounds seen: " << ::testing::PrintToString(rounds);
    EXPECT_GE(statements.size(), 5u) << "card faces read";

    const std::string result = webtest::kRanking;
    auto amount = page->GetBrowser().WaitFor(
        webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;",
        json::array({result + "/SipAmountText"}), 20s, "the ranking's sips");
    ASSERT_OK(amount);
    EXPECT_NE(amount.Value().get<std::string>().find_first_of("0123456789"), std::string::npos)
        << amount.Value();
    // The page's rows are laid out a frame after its amount.
    auto rows = page->GetBrowser().WaitFor(
        webtest::kFindScript +
            "const names = scene.objects.filter(o => o.active && o.text && o.path.startsWith(arguments[0]))"
            ".map(o => o.text); return names.length ? names : null;",
        json::array({result + "/Scroll View/Viewport/Content/"}), 10s, "the names on the ranking");
    ASSERT_OK(rows);
    const std::vector<std::string> ranked = rows.Value();
    for (const std::string& name : ranked)
        EXPECT_NE(std::find(players.begin(), players.end(), name), players.end()) << name;
    EXPECT_GT(SaveShot(page->GetBrowser(), "ranking", 1071), 20u) << "the ranking looks blank";
}

TEST_F(BrowserGame, WithoutTheServerTheNoContentNoticeShows) {
    ASSERT_OK(page->Open());
    ASSERT_OK(page->DismissGreetings());
    auto roster = page->RosterNames();
    ASSERT_OK(roster);
    if (roster.Value().size() < 2) ASSERT_OK(page->AddPlayers({"Ann", "Ben"}));
    // The page is loaded; from here on nothing answers.
    ASSERT_EQ(server->Terminate(), 0);
    ASSERT_OK(page->StartGame());
    ASSERT_OK(page->Touch("Canvas/NewRound/Panel/CloseButton", 20s));
    const std::string title = std::string(webtest::kNoContent) + "/Panel/Title";
    auto notice = page->GetBrowser().WaitFor(
        webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;", json::array({title}),
        60s, "the no-content notice");
    ASSERT_OK(notice);

    // The desktop's notice, in the same words.
    std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/Gameplay.json");
    const json english = json::parse(terms);
    EXPECT_EQ(notice.Value(), english.at("Gameplay/NoContentTitle"));
    auto scene = page->Scene();
    ASSERT_OK(scene);
    EXPECT_EQ(webtest::GamePage::TextOf(scene.Value(), std::string(webtest::kNoContent) + "/Panel/Message"),
              english.at("Gameplay/NoContentUnreachable"));
    EXPECT_GT(SaveShot(page->GetBrowser(), "no-content", 1071), 10u);
}

}  // namespace
