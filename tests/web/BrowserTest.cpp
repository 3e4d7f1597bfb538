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
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "common/ServerSuite.h"
#include "engine/render/Bitmap.h"
#include "server/catalog/Catalog.h"
#include "web/GamePage.h"
#include "web/TrustedSite.h"
#include "web/WebDriver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;

// Drives one shared Chromium through pages that a content server process delivers over HTTPS.
// Shared() starts the browser on first use and remembers the outcome, which the cases turn into a
// run, a skip or a failure. The first test serves a small page of its own; the BrowserGame cases
// share a server with the built game and the card catalogue. PlayWholeGame reads the scene, makes
// the one touch that screen calls for, waits for a change and looks again. The last case shuts the
// suite's server down, so it has to run after the full game.
void WriteFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::vector<fs::path> CatalogueFiles() {
    return server::catalog::CatalogueFiles(FENDRY_SOURCE_DIR "/content/cards");
}

// Both the suite set-up and SetUp ask here, so they judge the same folder when deciding whether
// there is a game to test.
fs::path WebDist() {
    if (const char* dist = std::getenv("FENDRY_WEB_DIST")) return dist;
    return fs::path(FENDRY_SOURCE_DIR) / "build-web" / "dist";
}

// The game's program in a page folder, under the name the build gave it.
fs::path ProgramIn(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("fendry.", 0) == 0 && entry.path().extension() == ".wasm") return entry.path();
    }
    return {};
}

// Whether a resource's address is one of the game's own files (fendry.js,
// .wasm, .data), under its plain or its hashed name.
const char* const kIsGameFile = "/\\/fendry(\\.[0-9a-f]+)?\\.(js|wasm|data)$/";

fs::path ShotsFolder() {
    fs::path folder = ProjectBinDir().parent_path() / "web-screenshots";
    fs::create_directories(folder);
    return folder;
}

// The one browser of the whole program, started at the first case that
// needs it; null with the reason when it cannot run here. It trusts the
// certificate authority ./run --web --lan makes, as a phone set up that way
// does, and every server of the test presents a certificate that authority
// signed; without certutil it accepts any certificate instead, and the cases
// that need a trusted site say so.
struct SharedBrowser {
    std::unique_ptr<webtest::Browser> browser;
    std::unique_ptr<webtest::TrustedSite> site;
    std::string unavailable;
    std::string untrusted;  // why the site is not trusted; empty: it is
    bool tried = false;
};

SharedBrowser& SharedState() {
    static SharedBrowser shared;
    return shared;
}

SharedBrowser& Shared() {
    SharedBrowser& shared = SharedState();
    if (!shared.tried) {
        shared.tried = true;
        auto site = webtest::MakeTrustedSite();
        if (site)
            shared.site = std::move(site.Value());
        else
            shared.untrusted = site.ErrorText();
        auto tools = webtest::FindBrowserTools();
        if (!tools) {
            shared.unavailable = tools.ErrorText();
        } else if (auto started = webtest::Browser::Start(tools.Value(), {}, {},
                                                          shared.site ? shared.site->home : fs::path());
                   !started) {
            shared.unavailable = "FAIL:" + started.ErrorText();
        } else {
            shared.browser = std::move(started.Value());
        }
    }
    return shared;
}

// A server of the page folder, with the trusted certificate when there is one.
ServerProcessOptions PageServer(const fs::path& root, std::vector<fs::path> catalogue = {}) {
    ServerProcessOptions options;
    options.catalogueFiles = std::move(catalogue);
    options.extraArguments = {"--web-root", root.string()};
    if (const webtest::TrustedSite* site = Shared().site.get())
        options.certificate = TestCertificate{site->certFile, site->keyFile};
    return options;
}

#define REQUIRE_TRUSTED_SITE()       \
    if (!Shared().untrusted.empty()) \
    GTEST_SKIP() << "the browser does not trust the test site: " << Shared().untrusted

// Ends the browser before static destruction, while curl and the folders are there.
class BrowserEnvironment : public ::testing::Environment {
public:
    void TearDown() override { SharedState().browser.reset(); }
};
// Runs during static initialisation, which registers the environment before the tests start. The
// variable exists only to make that call possible at namespace scope; GoogleTest owns the object
// and deletes it.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new BrowserEnvironment);

// FAIL and GTEST_SKIP return from the function they stand in, so this belongs directly in a test
// body, before the browser is used. It also declares the variable named by its argument. substr(5)
// drops the "FAIL:" marker from the message.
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
    return testshots::CountColours(picture.Value());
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

    auto server = ServerProcess::Start(PageServer(root));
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

// The real page's files in a folder of the test's own, with the program
// replaced (or left out): how the page fails, as the player reads it.
TEST(BrowserPage, WhenTheGameCannotStartThePageSaysSoInThePlayersWords) {
    REQUIRE_BROWSER(browser);
    if (!fs::exists(WebDist() / "index.html")) GTEST_SKIP() << "no web build in " << WebDist();
    TempFolder scratch("fendry-webfail");
    struct Case {
        const char* name;
        const char* program;  // fendry.wasm's content; null: no such file
        const char* says;     // what the player is told to do
    };
    std::set<std::string> texts;
    for (const Case& c : {Case{"a broken program", "this is no WebAssembly module", "Reload"},
                          Case{"no program", nullptr, "connection"}}) {
        SCOPED_TRACE(c.name);
        const fs::path root = scratch.Path() / (c.program ? "broken" : "missing");
        fs::copy(WebDist(), root, fs::copy_options::recursive);
        const fs::path program = ProgramIn(root);
        ASSERT_FALSE(program.empty()) << "no fendry*.wasm in " << WebDist();
        fs::remove(program);
        if (c.program) WriteFile(program, c.program);
        auto server = ServerProcess::Start(PageServer(root));
        ASSERT_TRUE(server.Ok()) << server.ErrorText();
        ASSERT_TRUE(browser->Navigate(server.Value()->BaseUrl() + "/").Ok());
        auto failed = browser->WaitFor(
            "return window.fendryError && !document.getElementById('failure').hidden &&"
            " [document.getElementById('failure-text').textContent, window.fendryErrorDetail || ''];",
            json::array(), 20s, "the failure text");
        ASSERT_TRUE(failed.Ok()) << failed.ErrorText();
        const std::string shown = failed.Value()[0];
        const std::string detail = failed.Value()[1];
        EXPECT_FALSE(detail.empty()) << "the browser's reason is kept for the developer";
        EXPECT_EQ(shown.find(detail), std::string::npos) << shown;
        for (const char* developerWord : {"wasm", "WebAssembly", "HTTP", "Error", "undefined", "fendry.js"})
            EXPECT_EQ(shown.find(developerWord), std::string::npos) << shown;
        EXPECT_NE(shown.find(c.says), std::string::npos) << shown;
        texts.insert(shown);
        if (!c.program) {
            EXPECT_GT(SaveShot(*browser, "cannot-start", 1071), 5u);
        }
    }
    EXPECT_EQ(texts.size(), 2u) << "a download failure and a broken program read alike";
}

// The page's service worker with a small build of two files: it keeps the
// build, a new build replaces it at once (one cache, the new one), and with
// the server stopped the page and its script are the new build's.
TEST(BrowserPage, TheServiceWorkerKeepsOneBuildAndANewOneReplacesIt) {
    REQUIRE_BROWSER(browser);
    REQUIRE_TRUSTED_SITE();
    TempFolder scratch("fendry-webbuilds");
    const fs::path root = scratch.Path() / "dist";
    std::ifstream workerFile(FENDRY_SOURCE_DIR "/web/sw.js");
    const std::string worker((std::istreambuf_iterator<char>(workerFile)), std::istreambuf_iterator<char>());
    ASSERT_NE(worker.find("\"@KEPT@\""), std::string::npos);
    // A build as scripts/build-web.sh writes one: a script named by a hash,
    // the page naming it and the build, the worker naming both.
    auto writeBuild = [&](const std::string& name, const std::string& hash) {
        const std::string script = "app." + hash + ".js";
        std::vector<fs::path> old;
        for (const auto& entry : fs::directory_iterator(root)) old.push_back(entry.path());
        for (const fs::path& file : old) fs::remove(file);
        WriteFile(root / "index.html", "<!doctype html><meta name=\"fendry-build\" content=\"" + hash +
                                           "\"><script src=\"" + script + "\"></script>");
        WriteFile(root / script,
                  "window.build = '" + name +
                      "'; navigator.serviceWorker.register('sw.js'); window.fendryReady = true;");
        std::string filled = worker;
        filled.replace(filled.find("@BUILD@"), 7, hash);
        filled.replace(filled.find("\"@KEPT@\""), 9, "[\"./\", \"" + script + "\"]");
        WriteFile(root / "sw.js", filled);
    };
    fs::create_directories(root);
    writeBuild("A", "aaaaaaaa11111111");
    auto server = ServerProcess::Start(PageServer(root));
    ASSERT_TRUE(server.Ok()) << server.ErrorText();
    // The files a build's cache holds, by name, sorted: the worker stores them
    // side by side, so their order in the cache is not fixed.
    const std::string kept =
        "return navigator.serviceWorker.controller && caches.keys().then(names => names.join(' ') === "
        "arguments[0]"
        " && caches.open(arguments[0]).then(c => c.keys()).then(r => r.map(q => "
        "q.url.split('/').pop()).sort()));";
    ASSERT_TRUE(browser->Navigate(server.Value()->BaseUrl() + "/").Ok());
    auto first = browser->WaitFor(kept, json::array({"fendry-build-aaaaaaaa11111111"}), 20s, "build A kept");
    ASSERT_TRUE(first.Ok()) << first.ErrorText();
    EXPECT_EQ(first.Value(), json::parse(R"(["", "app.aaaaaaaa11111111.js"])"));

    writeBuild("B", "bbbbbbbb22222222");
    ASSERT_TRUE(browser->Reload().Ok());
    auto shown = browser->WaitFor("return window.build;", json::array(), 10s, "the page");
    ASSERT_TRUE(shown.Ok()) << shown.ErrorText();
    EXPECT_EQ(shown.Value(), "B") << "the server's new build shows at once";
    auto second = browser->WaitFor(kept, json::array({"fendry-build-bbbbbbbb22222222"}), 20s,
                                   "build B kept in place of A");
    ASSERT_TRUE(second.Ok()) << second.ErrorText();
    EXPECT_EQ(second.Value(), json::parse(R"(["", "app.bbbbbbbb22222222.js"])"));

    ASSERT_EQ(server.Value()->Terminate(), 0);
    ASSERT_TRUE(browser->Reload().Ok());
    auto offline =
        browser->WaitFor("return window.build;", json::array(), 10s, "the page without the server");
    ASSERT_TRUE(offline.Ok()) << offline.ErrorText();
    EXPECT_EQ(offline.Value(), "B");
}

// The card art comes in a package of its own after the main menu is up. Held
// back, the menu still comes and plays; the pack screen, which draws the
// packs' pictures, shows the loading bar over it instead of empty tiles
// until the package is there, and then the pictures.
TEST(BrowserPage, TheCardArtComesAfterTheMenuAndTheScreenThatDrawsItWaitsForIt) {
    REQUIRE_BROWSER(browser);
    if (!fs::exists(WebDist() / "index.html")) GTEST_SKIP() << "no web build in " << WebDist();
    TempFolder scratch("fendry-weblate");
    const fs::path root = scratch.Path() / "dist";
    const fs::path aside = scratch.Path() / "aside";
    fs::copy(WebDist(), root, fs::copy_options::recursive);
    fs::create_directories(aside);
    std::vector<fs::path> late;
    for (const auto& entry : fs::directory_iterator(root))
        if (entry.path().filename().string().rfind("fendry-later.", 0) == 0) late.push_back(entry.path());
    ASSERT_FALSE(late.empty()) << "the build has no late package";
    for (const fs::path& file : late) fs::rename(file, aside / file.filename());
    auto server = ServerProcess::Start(PageServer(root));
    ASSERT_TRUE(server.Ok()) << server.ErrorText();
    webtest::GamePage page(*browser, server.Value()->BaseUrl() + "/");
    ASSERT_TRUE(page.Open().Ok());
    const std::string waiting = "return !document.getElementById('loading').hidden;";
    auto atMenu = browser->Execute(waiting);
    ASSERT_TRUE(atMenu.Ok()) << atMenu.ErrorText();
    EXPECT_EQ(atMenu.Value(), false) << "the main menu waits for nothing";
    ASSERT_TRUE(page.DismissGreetings().Ok());
    ASSERT_TRUE(page.AddPlayers({"Ann", "Ben"}).Ok());
    ASSERT_TRUE(page.Touch("Canvas/safearea/gamestart_btn").Ok());
    ASSERT_TRUE(page.WaitScene("Level").Ok());
    auto shown = browser->WaitFor(waiting, json::array(), 10s, "the page to show that the game waits");
    ASSERT_TRUE(shown.Ok()) << shown.ErrorText();
    EXPECT_GT(SaveShot(*browser, "late-files-wait", 1071), 5u);

    for (const fs::path& file : late) fs::rename(aside / file.filename(), file);
    auto arrived = browser->WaitFor(
        "return window.fendryLateFiles && document.getElementById('loading').hidden"
        " && Module.FS.analyzePath('/assets/sprites/AppElements/Cards/Pack0.png').exists;",
        json::array(), 20s, "the card art and the pack screen");
    ASSERT_TRUE(arrived.Ok()) << arrived.ErrorText();
    EXPECT_GT(SaveShot(*browser, "late-files-arrived", 1071), 20u);
}

// Chromium without WebGL: the page says plainly that the browser cannot
// draw the game and downloads none of it (no game drawn in a corner).
TEST(BrowserPage, WithoutWebGLThePageSaysTheBrowserCannotDrawTheGame) {
    REQUIRE_BROWSER(browser);  // skips where no browser runs; this case starts its own
    (void)browser;
    if (!fs::exists(WebDist() / "index.html")) GTEST_SKIP() << "no web build in " << WebDist();
    auto tools = webtest::FindBrowserTools();
    ASSERT_TRUE(tools.Ok()) << tools.ErrorText();
    auto started = webtest::Browser::Start(tools.Value(), {}, {"--disable-webgl", "--disable-3d-apis"});
    ASSERT_TRUE(started.Ok()) << started.ErrorText();
    webtest::Browser& plain = *started.Value();
    auto server = ServerProcess::Start(PageServer(WebDist()));
    ASSERT_TRUE(server.Ok()) << server.ErrorText();
    ASSERT_TRUE(plain.Navigate(webtest::GamePage::WithTestHook(server.Value()->BaseUrl() + "/")).Ok());
    auto said = plain.WaitFor("return window.fendryReady || window.fendryError;", json::array(), 20s,
                              "the page to start or fail");
    ASSERT_TRUE(said.Ok()) << said.ErrorText();
    ASSERT_TRUE(said.Value().is_string()) << "the page started without WebGL: " << said.Value();
    auto facts = plain.Execute(
        "return {shown: !document.getElementById('failure').hidden,"
        " text: document.getElementById('failure-text').textContent,"
        " fetched: performance.getEntriesByType('resource').filter(e => " +
        std::string(kIsGameFile) + ".test(e.name)).map(e => e.name)};");
    ASSERT_TRUE(facts.Ok()) << facts.ErrorText();
    EXPECT_EQ(facts.Value()["shown"], true);
    EXPECT_EQ(facts.Value()["text"], said.Value());
    EXPECT_NE(said.Value().get<std::string>().find("WebGL"), std::string::npos)
        << "the text names what is missing: " << said.Value();
    EXPECT_EQ(facts.Value()["fetched"], json::array()) << "downloaded for nothing";
    EXPECT_GT(SaveShot(plain, "no-webgl", 1071), 5u);
}

// --- The game ----------------------------------------------------------------

#define ASSERT_OK(result)                                                       \
    do {                                                                        \
        const auto& checked = (result);                                         \
        ASSERT_TRUE(checked.Ok()) << (checked.Ok() ? "" : checked.ErrorText()); \
    } while (false)

// Installed on every page of the shared browser by the game's fixture: each
// console call of the page, kept in window.consoleLines, the files the page
// hands the player (window.savedFiles), and how often the page asked the
// browser for the notification permission.
const char* const kRecordPage =
    "window.consoleLines = [];"
    "for (const kind of ['log', 'info', 'warn', 'error', 'debug']) {"
    "  const original = console[kind].bind(console);"
    "  console[kind] = (...args) => { window.consoleLines.push(kind + ': ' + args.join(' ')); "
    "original(...args); };"
    "}"
    "window.savedFiles = [];"
    "const makeUrl = URL.createObjectURL.bind(URL);"
    "URL.createObjectURL = blob => { if (blob && blob.text) blob.text().then(t => window.savedFiles.push(t));"
    "  return makeUrl(blob); };"
    "window.wakeLocks = [];"
    "if (navigator.wakeLock) {"
    "  const lock = navigator.wakeLock.request.bind(navigator.wakeLock);"
    "  navigator.wakeLock.request = (...args) => lock(...args).then(l => { window.wakeLocks.push(l); "
    "return l; });"
    "}"
    "window.permissionAsked = 0;"
    "if (window.Notification) {"
    "  const ask = Notification.requestPermission.bind(Notification);"
    "  Notification.requestPermission = (...args) => { ++window.permissionAsked; return ask(...args); };"
    "}";

class BrowserGame : public ServerSuite<BrowserGame> {
public:
    // The phone loses its network (or finds it again): every request of the
    // page fails at once, as the browser fails them without a network.
    engine::Result<void> Offline(bool offline);

    static void SetUpTestSuite() {
        if (!Shared().browser) return;
        if (const char* reason = std::getenv("FENDRY_SKIP_BROWSER_GAME"); reason && *reason) return;
        if (!fs::exists(WebDist() / "index.html")) return;
        StartServer(PageServer(WebDist(), CatalogueFiles()));
    }

protected:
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
        ASSERT_TRUE(ServerUp());
        static bool recording = false;
        if (!recording) {
            auto added =
                browser->DevTools("Page.addScriptToEvaluateOnNewDocument", {{"source", kRecordPage}});
            ASSERT_TRUE(added.Ok()) << added.ErrorText();
            recording = true;
        }
        page = std::make_unique<webtest::GamePage>(*browser, server->BaseUrl() + "/");
    }

    // ASSERT macros need a void function, so a failed read is recorded with EXPECT and an empty
    // object is returned.
    json Scene() {
        auto scene = page->Scene();
        EXPECT_TRUE(scene.Ok()) << (scene.Ok() ? "" : scene.ErrorText());
        return scene ? scene.Value() : json::object();
    }

    // Plays the five rounds from the table to the ranking by touch: closes
    // each round's screen, taps deck cards, reads and closes each card, and in
    // round 5 marks the first player on every dashboard. Round 2 is played
    // with the network gone (see Offline).
    void PlayWholeGame();

    // Mid-round: the page hidden and shown again takes its screen wake lock
    // again; reloaded, it offers the interrupted game and resumes it.
    void HideAndReloadMidRound();

    std::unique_ptr<webtest::GamePage> page;
    std::vector<std::string> rounds;
    std::set<std::string> statements;
    // The statements read in each round (1 to 5). Round 2 is dealt offline
    // from the cards round 1's answer brought: both ask for the same cards.
    std::map<size_t, std::set<std::string>> roundStatements;
    // The table's turn label as it changed ("Ann picks", ...).
    std::vector<std::string> turns;
};

engine::Result<void> BrowserGame::Offline(bool offline) {
    // Every address blocked rather than the network conditions emulated
    // offline: that emulation does not reach the requests of a page its
    // service worker controls, and the page's worker does.
    if (auto enabled = page->GetBrowser().DevTools("Network.enable"); !enabled)
        return engine::Error{enabled.ErrorText()};
    auto set = page->GetBrowser().DevTools("Network.setBlockedURLs",
                                           {{"urls", offline ? json::array({"*"}) : json::array()}});
    if (!set) return engine::Error{set.ErrorText()};
    return {};
}

void BrowserGame::PlayWholeGame() {
    using webtest::GamePage;
    using webtest::kCardContent;
    using webtest::kDashboard;
    using webtest::kNoContent;
    webtest::Browser& browser = page->GetBrowser();
    const std::string dashboard = kDashboard;
    const std::string alert = "Persistent/Alert";
    const std::string newRound = "Canvas/NewRound";
    const std::string cardView = "Canvas/CardView";
    const std::string marks = dashboard + "/Card/Scroll View_player/Viewport/Content/Player1";
    const std::string turnText = "Canvas/TurnLabel/Label";
    // What decides the next touch, as one line of text: it changes with every step.
    const json watched = {newRound,
                          cardView,
                          kCardContent,
                          dashboard,
                          dashboard + "/1st_tips_obj",
                          dashboard + "/2nd_tips_obj",
                          alert,
                          kNoContent,
                          webtest::kRanking};
    // And what the steps read and touch: with the deck's touchable cards, a
    // scene answer of these alone.
    const json read = {alert + "/Positive",
                       alert + "/Negative",
                       newRound + "/Panel/RoundText",
                       newRound + "/Panel/CloseButton",
                       marks,
                       dashboard + "/Card/submit_btn",
                       cardView + "/CardChallenge",
                       turnText};
    // One command a step: the page waits for the state to differ from the
    // last step's (none: at once; or 4 s, to look again), then answers the
    // state and the view.
    const std::string look = R"(
        const [before, watched, read, timeout] = arguments;
        const frame = () => new Promise(go => { const t = setTimeout(go, 50);
            requestAnimationFrame(() => { clearTimeout(t); go(); }); });
        const take = () => {
            const scene = window.fendryDebug ? window.fendryDebug.scene() : null;
            if (!scene) return {state: '', view: {objects: []}};
            const shown = p => { const o = scene.objects.find(o => o.path === p); return o && o.active; };
            const deck = scene.objects.filter(o => /^Canvas\/Table\/Deck\/[^/]+$/.test(o.path) && o.hit);
            const wanted = new Set([...watched, ...read]);
            return {guarded: scene.closeGuard,
                    state: [scene.scene, ...watched.map(p => shown(p) ? 1 : 0), deck.length].join(' '),
                    view: {scene: scene.scene,
                           objects: scene.objects.filter(o => wanted.has(o.path)).concat(deck)}};
        };
        return (async () => {
            const end = performance.now() + timeout;
            for (;;) {
                const now = take();
                // A touch while a closing tap's guard holds would be swallowed.
                const changed = before === null || now.state !== before;
                if ((changed && !now.guarded) || performance.now() > end) return now;
                await frame();
            }
        })();)";
    bool marked = false;
    bool cardShot = false;
    bool reloaded = false;
    bool offline = false;
    json before = nullptr;  // the state the last touch was made in; null: look at once
    const auto deadline = std::chrono::steady_clock::now() + 8min;
    for (int step = 0; step < 1000; ++step) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the game did not end in time";
        const auto waited = std::chrono::steady_clock::now();
        auto looked = browser.Evaluate(look, json::array({before, watched, read, 4000}));
        ASSERT_OK(looked);
        const json state = looked.Value()["state"];
        const json& scene = looked.Value()["view"];
        if (std::getenv("FENDRY_WEB_TRACE") && !before.is_null())
            std::printf("step %d: %s -> %s after %lld ms\n", step, before.dump().c_str(),
                        state == before ? "no change" : state.dump().c_str(),
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - waited)
                                                   .count()));
        if (scene["scene"] == "Gameover" && GamePage::Shown(scene, webtest::kRanking)) return;
        ASSERT_FALSE(GamePage::Shown(scene, kNoContent)) << "no cards came from the server";
        before = state;
        engine::Result<void> touched;
        if (GamePage::Shown(scene, alert)) {
            const std::string answer = GamePage::Find(scene, alert + "/Positive") ? "/Positive" : "/Negative";
            touched = page->Touch(scene, alert + answer);
        } else if (GamePage::Shown(scene, newRound)) {
            const std::string title = GamePage::TextOf(scene, newRound + "/Panel/RoundText");
            if (rounds.empty() || rounds.back() != title) {
                rounds.push_back(title);
                if (offline) {
                    // Dealt from the cards kept on the device, and said so.
                    auto mark = browser.WaitFor(
                        webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;",
                        json::array({newRound + "/Panel/OfflineMark/Label"}), 10s, "the offline mark");
                    ASSERT_OK(mark);
                    std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/Gameplay.json");
                    EXPECT_EQ(mark.Value(), json::parse(terms).at("Gameplay/Offline"));
                    EXPECT_GT(SaveShot(browser, "offline-round", 1071), 20u);
                }
            }
            touched = page->Touch(scene, newRound + "/Panel/CloseButton");
        } else if (GamePage::Shown(scene, dashboard)) {
            if (GamePage::Shown(scene, dashboard + "/1st_tips_obj")) {
                touched = page->Touch(scene, dashboard + "/1st_tips_obj");
            } else if (GamePage::Shown(scene, dashboard + "/2nd_tips_obj")) {
                touched = page->Touch(scene, dashboard + "/2nd_tips_obj");
            } else if (!marked) {
                touched = page->Touch(scene, marks);
                ASSERT_OK(touched);
                marked = true;
                before = nullptr;  // marking changes no screen
                continue;
            } else {
                touched = page->Touch(scene, dashboard + "/Card/submit_btn");
            }
        } else if (GamePage::Shown(scene, cardView)) {
            const std::string statement = GamePage::TextOf(scene, kCardContent);
            if (!GamePage::Shown(scene, kCardContent) || statement.empty()) {
                (void)browser.WaitFor(
                    webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;",
                    json::array({kCardContent}), 3s, "the card face");
                before = nullptr;
                continue;
            }
            if (!cardShot) {
                EXPECT_GT(SaveShot(browser, "card-face", 1071), 20u) << "the card face looks blank";
                cardShot = true;
            }
            statements.insert(statement);
            auto& thisRound = roundStatements[rounds.size()];
            thisRound.insert(statement);
            if (offline && rounds.size() == 2 && thisRound.size() == 4) {
                // Round 2's last card: the network is back for round 3's cards.
                ASSERT_OK(Offline(false));
                offline = false;
            }
            marked = false;
            touched = page->Touch(scene, cardView + "/CardChallenge");
        } else {
            if (!reloaded && statements.size() == 2) {
                reloaded = true;
                HideAndReloadMidRound();
                ASSERT_FALSE(HasFatalFailure());
                // Round 1's last card is dealt: from here until round 2's
                // last, the phone has no network.
                ASSERT_OK(Offline(true));
                offline = true;
                before = nullptr;
                continue;
            }
            if (GamePage::Shown(scene, turnText)) {
                const std::string turn = GamePage::TextOf(scene, turnText);
                if (turns.empty() || turns.back() != turn) turns.push_back(turn);
            }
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
        if (std::getenv("FENDRY_WEB_TRACE"))
            std::printf("step %d: touched after %lld ms\n", step,
                        static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                   std::chrono::steady_clock::now() - waited)
                                                   .count()));
    }
    FAIL() << "the game did not end after 1000 steps";
}

void BrowserGame::HideAndReloadMidRound() {
    webtest::Browser& browser = page->GetBrowser();
    const std::string held =
        "return window.wakeLocks.filter(l => !l.released).length === 1 && "
        "window.wakeLocks.length;";
    auto first = browser.WaitFor(held, json::array(), 5s, "the game's screen wake lock");
    ASSERT_OK(first);
    // Headless Chromium never hides a tab: the page is told it was hidden
    // and shown again the way a phone tells it, and the lock is dropped as
    // the browser drops it on hiding.
    ASSERT_OK(browser.Execute(
        "window.wakeLocks.forEach(l => l.release());"
        "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'hidden'});"
        "document.dispatchEvent(new Event('visibilitychange'));"
        "Object.defineProperty(document, 'visibilityState', {configurable: true, get: () => 'visible'});"
        "document.dispatchEvent(new Event('visibilitychange'));"));
    auto again = browser.WaitFor(held, json::array(), 5s, "the wake lock taken again");
    ASSERT_OK(again);
    EXPECT_EQ(again.Value(), first.Value().get<int>() + 1);

    // The tab reloaded mid-round (as a phone kills a background tab): the
    // main menu offers the game, which goes on at its third card.
    ASSERT_OK(page->Open(true));
    ASSERT_OK(page->DismissGreetings());
    ASSERT_OK(page->WaitShown("Canvas/safearea/resume_btn", 10s));
    EXPECT_GT(SaveShot(browser, "resume-offer", 1071), 20u);
    ASSERT_OK(page->Touch("Canvas/safearea/resume_btn"));
    ASSERT_OK(page->WaitScene("Gameplay"));
    ASSERT_OK(page->WaitShown("Canvas/Table/Deck", 10s));
    EXPECT_FALSE(webtest::GamePage::Shown(Scene(), "Canvas/NewRound")) << "the round goes on";
    ASSERT_OK(browser.WaitFor(held, json::array(), 5s, "the resumed game's wake lock"));
}

TEST_F(BrowserGame, PlaysAWholeGameByTouchAndKeepsTheRosterAcrossAReload) {
    ASSERT_OK(page->Open());
    EXPECT_EQ(Scene()["scene"], "MainMenu");
    EXPECT_GT(SaveShot(page->GetBrowser(), "main-menu", 1071), 20u) << "the main menu looks blank";
    ASSERT_OK(page->DismissGreetings());
    const std::vector<std::string> players{"Ann", "Ben", "Cleo"};
    ASSERT_OK(page->AddPlayers(players));

    // The roster lives in the browser's storage: a reload brings it back.
    // The game copies its folder out in the background after a write; the
    // reload comes once a copy begun after the last name's row showed is
    // through (the second to finish from here: the first may be one that
    // began before).
    ASSERT_OK(page->GetBrowser().Execute(
        "window.copiesDone = 0; const done = Module._fendry_persisted;"
        "Module._fendry_persisted = ok => { ++window.copiesDone; return done(ok); };"));
    ASSERT_OK(page->GetBrowser().WaitFor("return window.copiesDone >= 2;", json::array(), 20s,
                                         "the game's copy of its folder"));
    // With the certificate trusted, the browser keeps the build's files and
    // the repeat visit downloads a few KB of it.
    ASSERT_OK(page->Open(true));
    ASSERT_OK(page->WaitShown(std::string(webtest::kRosterContent) + "Player3/Text", 20s));
    if (Shared().untrusted.empty()) {
        auto transferred = page->GetBrowser().Execute(
            "return [performance.getEntriesByType('navigation'), performance.getEntriesByType('resource')]"
            ".flat().map(e => [e.name.replace(location.origin, ''), e.transferSize]);");
        ASSERT_OK(transferred);
        double bytes = 0;
        for (const json& entry : transferred.Value()) bytes += entry[1].get<double>();
        EXPECT_LT(bytes, 10 * 1024) << transferred.Value().dump();
        EXPECT_GE(transferred.Value().size(), 4u) << "the page's files were not all asked for";
    }
    auto roster = page->RosterNames();
    ASSERT_OK(roster);
    EXPECT_EQ(roster.Value(), players);

    ASSERT_OK(page->DismissGreetings());
    // Beside the reminders question, the offer of the game nights for the calendar.
    bool offered = false;
    page->onRemindersQuestion = [&]() -> engine::Result<void> {
        webtest::Browser& browser = page->GetBrowser();
        auto button = browser.WaitFor(
            "const b = document.getElementById('calendar'); if (b.hidden) return null;"
            "const r = b.getBoundingClientRect(); return [r.left + r.width / 2, r.top + r.height / 2, "
            "b.textContent];",
            json::array(), 5s, "the calendar offer");
        if (!button) return engine::Error{button.ErrorText()};
        offered = true;
        std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/Engagement.json");
        EXPECT_EQ(button.Value()[2], json::parse(terms).at("Notifications/Calendar"));
        EXPECT_GT(SaveShot(browser, "calendar-offer", 1071), 20u);
        return browser.Tap(button.Value()[0].get<double>(), button.Value()[1].get<double>());
    };
    // The game is played with the turn order on, switched on by touch in
    // the pack screen's Table rules panel.
    page->onPackScreen = [&]() -> engine::Result<void> {
        const std::string panel = "Canvas/TableRulesPanel/Background";
        if (auto tapped = page->Touch("Canvas/safearea/settings/TableRules_btn"); !tapped) return tapped;
        if (auto tapped = page->Touch(panel + "/TurnOrder/Value"); !tapped) return tapped;
        std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/TableRules.json");
        auto on = page->GetBrowser().WaitFor(
            webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text === arguments[1];",
            json::array({panel + "/TurnOrder/Value/Text", json::parse(terms).at("TableRules/on")}), 5s,
            "the turn order to switch on");
        if (!on) return engine::Error{on.ErrorText()};
        return page->Touch(panel + "/CloseButton");
    };
    ASSERT_OK(page->StartGame());
    page->onRemindersQuestion = nullptr;
    page->onPackScreen = nullptr;
    ASSERT_TRUE(offered) << "no reminders question came";
    {
        // The browser's back during the game is the game's back: it asks
        // whether to leave; a second back is that dialog's own back, and the
        // game goes on. The page stays, on as many history entries.
        webtest::Browser& browser = page->GetBrowser();
        auto entries = browser.Execute("return history.length;");
        ASSERT_OK(entries);
        std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/Gameplay.json");
        const json english = json::parse(terms);
        const std::string alertTitle = "Persistent/Alert/Title";
        const std::string shownTitle =
            webtest::kFindScript + "const o = shown(arguments[0]); return o && o.text;";
        ASSERT_OK(browser.Execute("history.back();"));
        auto asked = browser.WaitFor(shownTitle, json::array({alertTitle}), 10s, "the leave dialog");
        ASSERT_OK(asked);
        EXPECT_EQ(asked.Value(), english.at("quit"));
        EXPECT_GT(SaveShot(browser, "back-leave-dialog", 1071), 20u);
        ASSERT_OK(browser.Execute("history.back();"));
        ASSERT_OK(browser.WaitFor("return !(() => {" + shownTitle + "})();", json::array({alertTitle}), 10s,
                                  "the leave dialog to close"));
        auto after = browser.Execute(webtest::kFindScript +
                                     "return {scene: scene && scene.scene, entries: history.length,"
                                     " page: location.pathname};");
        ASSERT_OK(after);
        EXPECT_NE(after.Value()["scene"], "MainMenu");
        EXPECT_EQ(after.Value()["entries"], entries.Value());
        EXPECT_EQ(after.Value()["page"], "/");
    }
    auto saved = page->GetBrowser().WaitFor("return window.savedFiles.length && window.savedFiles;",
                                            json::array(), 5s, "the calendar file");
    ASSERT_OK(saved);
    {
        // The weekly nights, each an event with its reminder's id.
        const std::string calendar = saved.Value()[0];
        EXPECT_EQ(calendar.rfind("BEGIN:VCALENDAR\r\n", 0), 0u) << calendar.substr(0, 200);
        std::set<std::string> uids;
        for (std::size_t at = calendar.find("\r\nUID:"); at != std::string::npos;
             at = calendar.find("\r\nUID:", at + 1))
            uids.insert(calendar.substr(at + 6, calendar.find("\r\n", at + 2) - at - 6));
        std::set<std::string> expected;
        for (int id = 1; id <= 6; ++id)
            expected.insert("fendry-reminder-" + std::to_string(id) + "@fendry.game");
        EXPECT_EQ(uids, expected) << calendar.substr(0, 400);
    }
    auto gone = page->GetBrowser().Execute("return document.getElementById('calendar').hidden;");
    ASSERT_OK(gone);
    EXPECT_EQ(gone.Value(), true) << "the offer stays after the question";
    // A fresh profile: the game put its reminders question, the test tapped Allow.
    auto asked = page->GetBrowser().Execute("return window.permissionAsked;");
    ASSERT_OK(asked);
    EXPECT_EQ(asked.Value(), 1) << "the Allow tap did not ask the browser for the permission";
    {
        // The network comes back whatever happened to the game.
        struct Online {
            BrowserGame& game;
            ~Online() { (void)game.Offline(false); }
        } online{*this};
        PlayWholeGame();
    }
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(rounds.size(), 5u) << "rounds seen: " << ::testing::PrintToString(rounds);
    EXPECT_GE(statements.size(), 5u) << "card faces read";
    // Round 2, dealt offline, played four cards, none of round 1's again.
    EXPECT_EQ(roundStatements[2].size(), 4u) << ::testing::PrintToString(roundStatements[2]);
    for (const std::string& statement : roundStatements[2])
        EXPECT_EQ(roundStatements[1].count(statement), 0u) << "dealt again offline: " << statement;
    // Whose turn: the roster's first picks first, and every closed card
    // passes the turn to the next in the roster, round after round.
    ASSERT_GE(turns.size(), 5u) << ::testing::PrintToString(turns);
    EXPECT_EQ(turns.front(), players.front() + " picks");
    for (size_t i = 1; i < turns.size(); ++i) {
        const auto was = std::find_if(players.begin(), players.end(), [&](const std::string& name) {
            return turns[i - 1] == name + " picks";
        });
        ASSERT_NE(was, players.end()) << turns[i - 1];
        const size_t next = (static_cast<size_t>(was - players.begin()) + 1) % players.size();
        EXPECT_EQ(turns[i], players[next] + " picks") << "after " << turns[i - 1];
    }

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
    auto asleep = page->GetBrowser().WaitFor("return window.wakeLocks.every(l => l.released);", json::array(),
                                             5s, "the wake lock let go on the ranking");
    EXPECT_TRUE(asleep.Ok()) << (asleep.Ok() ? "" : asleep.ErrorText());
    // The game wrote its developer lines (the age, the packs) to its log, not the console.
    auto console = page->GetBrowser().Execute("return window.consoleLines;");
    ASSERT_OK(console);
    EXPECT_EQ(console.Value(), json::array()) << console.Value().dump(1);
}

// The page a player opens: no test hook and a quiet console, unless the
// developer setting (or the test's switch) asks; installable, with the
// manifest's icons at their sizes and its colours the page's own.
TEST_F(BrowserGame, ThePublicPageInstallsAndKeepsTheTestHookAndDeveloperLinesToItself) {
    webtest::Browser& browser = page->GetBrowser();
    struct Case {
        const char* query;
        bool hook;
        bool developerLines;
    };
    for (const Case& c : {Case{"?developer&test-hook", true, true}, Case{"", false, false}}) {
        SCOPED_TRACE(std::string("page address ") + (*c.query ? c.query : "without switches"));
        ASSERT_OK(browser.Navigate(server->BaseUrl() + "/" + c.query));
        auto ready = browser.WaitFor("return window.fendryReady || window.fendryError;", json::array(), 60s,
                                     "the main menu");
        ASSERT_OK(ready);
        ASSERT_EQ(ready.Value(), true) << ready.Value();
        // A few frames more, for what the game writes once it runs.
        ASSERT_OK(
            browser.WaitFor("return new Promise(done => requestAnimationFrame(() =>"
                            " requestAnimationFrame(() => done(true))));",
                            json::array(), 5s, "two frames"));
        auto seen = browser.Execute("return {hook: typeof window.fendryDebug, lines: window.consoleLines};");
        ASSERT_OK(seen);
        EXPECT_EQ(seen.Value()["hook"] == "object", c.hook) << seen.Value()["hook"];
        EXPECT_EQ(!seen.Value()["lines"].empty(), c.developerLines) << seen.Value()["lines"].dump(1);
    }

    // The browser's own reading of the manifest.
    auto read = browser.DevTools("Page.getAppManifest");
    ASSERT_OK(read);
    EXPECT_EQ(read.Value().value("errors", json::array()), json::array()) << read.Value().dump(1);
    const json manifest = json::parse(read.Value().value("data", std::string("{}")), nullptr, false);
    ASSERT_TRUE(manifest.is_object()) << read.Value().dump(1);
    EXPECT_FALSE(manifest.value("name", "").empty());
    EXPECT_FALSE(manifest.value("short_name", "").empty());
    EXPECT_EQ(manifest.value("display", ""), "standalone");
    EXPECT_EQ(manifest.value("orientation", ""), "portrait");
    std::set<std::string> sizes;
    bool maskable = false;
    for (const json& icon : manifest.value("icons", json::array())) {
        sizes.insert(icon.value("sizes", ""));
        maskable = maskable || icon.value("purpose", "").find("maskable") != std::string::npos;
    }
    EXPECT_TRUE(sizes.count("192x192") && sizes.count("512x512")) << manifest.dump(1);
    EXPECT_TRUE(maskable) << "no maskable icon";

    // Served as what it is; each icon, and the apple-touch-icon, loads at
    // its named size; the colours are the page's.
    auto served = browser.Execute(R"(
        const done = arguments[arguments.length - 1];
        const link = document.querySelector('link[rel=manifest]');
        const apple = document.querySelector('link[rel=apple-touch-icon]');
        const size = src => new Promise(ok => { const i = new Image();
            i.onload = () => ok(i.naturalWidth + 'x' + i.naturalHeight); i.onerror = () => ok('none');
            i.src = new URL(src, link.href).href; });
        const rgb = hex => { const d = document.createElement('div'); d.style.color = hex;
            document.body.appendChild(d); const c = getComputedStyle(d).color; d.remove(); return c; };
        return fetch(link.href).then(r => Promise.all([r.headers.get('content-type'), r.json()]))
          .then(([type, m]) => Promise.all(m.icons.map(i => size(i.src).then(s => [i.sizes, s])))
            .then(icons => size(apple.href).then(a => ({type, icons, apple: [apple.sizes.value, a],
              theme: rgb(m.theme_color), background: rgb(m.background_color),
              meta: rgb(document.querySelector('meta[name=theme-color]').content),
              page: getComputedStyle(document.body).backgroundColor}))));)");
    ASSERT_OK(served);
    const json& facts = served.Value();
    EXPECT_EQ(facts.value("type", ""), "application/manifest+json");
    for (const json& icon : facts["icons"]) EXPECT_EQ(icon[0], icon[1]) << "icon named and loaded sizes";
    EXPECT_EQ(facts["apple"][0], facts["apple"][1]) << "apple-touch-icon";
    EXPECT_EQ(facts["theme"], facts["meta"]);
    EXPECT_EQ(facts["background"], facts["page"]);
}

// Two tabs: the second says the game is open elsewhere and downloads none
// of it; "Play here" takes the game over, and the first then says so and
// writes nothing more, so what the second saved stays. The tap on the name
// field focuses the typing field inside the tap's own handler.
TEST_F(BrowserGame, ASecondTabSaysTheGameIsOpenElsewhereAndCanTakeItOver) {
    webtest::Browser& browser = page->GetBrowser();
    ASSERT_OK(page->Open());
    ASSERT_OK(page->DismissGreetings());
    auto first = browser.CurrentTab();
    ASSERT_OK(first);
    auto second = browser.NewTab();
    ASSERT_OK(second);
    ASSERT_OK(browser.SwitchTab(second.Value()));
    webtest::GamePage other(browser, server->BaseUrl() + "/");
    const std::string elsewhereShown =
        "return window.fendryElsewhere && !document.getElementById('elsewhere').hidden &&"
        " document.getElementById('elsewhere-text').textContent;";
    const std::string tapPlayHere =
        "const r = document.getElementById('elsewhere-play').getBoundingClientRect();"
        "return [r.left + r.width / 2, r.top + r.height / 2];";
    auto tapButton = [&]() -> engine::Result<void> {
        auto at = browser.Execute(tapPlayHere);
        if (!at) return engine::Error{at.ErrorText()};
        return browser.Tap(at.Value()[0].get<double>(), at.Value()[1].get<double>());
    };

    ASSERT_OK(browser.Navigate(webtest::GamePage::WithTestHook(server->BaseUrl() + "/")));
    auto notice = browser.WaitFor(elsewhereShown, json::array(), 20s, "the other-tab notice");
    ASSERT_OK(notice);
    auto quiet = browser.Execute(
        "return {ready: !!window.fendryReady, fetched: performance.getEntriesByType('resource')"
        ".filter(e => " +
        std::string(kIsGameFile) + ".test(e.name)).length};");
    ASSERT_OK(quiet);
    EXPECT_EQ(quiet.Value()["ready"], false);
    EXPECT_EQ(quiet.Value()["fetched"], 0) << "the second tab downloaded the game";
    EXPECT_GT(SaveShot(browser, "second-tab", 1071), 5u);

    ASSERT_OK(tapButton());
    ASSERT_OK(other.WaitReady());
    // Whether the typing field has the focus when each touch's handlers are through.
    ASSERT_OK(
        browser.Execute("window.focusAtTouchEnd = []; addEventListener('touchend', () =>"
                        " focusAtTouchEnd.push(document.activeElement && document.activeElement.id));"));
    ASSERT_OK(other.DismissGreetings());
    ASSERT_OK(browser.Execute("window.focusAtTouchEnd = [];"));
    ASSERT_OK(other.AddPlayers({"Dora"}));
    auto focus = browser.Execute("return window.focusAtTouchEnd;");
    ASSERT_OK(focus);
    ASSERT_FALSE(focus.Value().empty());
    EXPECT_EQ(focus.Value().back(), "typing") << "after the tap on the name field: " << focus.Value().dump();
    auto roster = other.RosterNames();
    ASSERT_OK(roster);
    // What the game copies out after a frame that wrote a file, done now rather than waited for.
    const std::string copyOut =
        "const done = arguments[arguments.length - 1];"
        "return new Promise(ok => Module.FS.syncfs(false, error => ok(error ? String(error) : 'copied')));";
    auto copied = browser.Execute(copyOut);
    ASSERT_OK(copied);
    ASSERT_EQ(copied.Value(), "copied");

    // The first tab gave the game up: it says so, and its next copy writes nothing.
    ASSERT_OK(browser.SwitchTab(first.Value()));
    auto given = browser.WaitFor(elsewhereShown, json::array(), 10s, "the first tab's notice");
    ASSERT_OK(given);
    EXPECT_NE(given.Value(), notice.Value()) << "the tab that played and a tab that never did read alike";
    EXPECT_GT(SaveShot(browser, "taken-over", 1071), 5u);
    ASSERT_OK(browser.Execute(copyOut));

    ASSERT_OK(browser.SwitchTab(second.Value()));
    ASSERT_OK(browser.CloseTab());
    ASSERT_OK(browser.SwitchTab(first.Value()));
    ASSERT_OK(tapButton());
    ASSERT_OK(page->WaitReady());
    ASSERT_OK(page->WaitShown(
        std::string(webtest::kRosterContent) + "Player" + std::to_string(roster.Value().size()) + "/Text",
        20s));
    auto kept = page->RosterNames();
    ASSERT_OK(kept);
    EXPECT_EQ(kept.Value(), roster.Value());
}

// The service worker keeps the build: with the server stopped, a reload
// starts the game from it, players kept; without cards kept for a game away
// from the network, the no-content notice says the server cannot be reached.
TEST_F(BrowserGame, WithTheServerStoppedTheGameStartsAndTheNoContentNoticeShows) {
    REQUIRE_TRUSTED_SITE();
    ASSERT_OK(page->Open());
    ASSERT_OK(page->DismissGreetings());
    auto roster = page->RosterNames();
    ASSERT_OK(roster);
    if (roster.Value().size() < 2) ASSERT_OK(page->AddPlayers({"Ann", "Ben"}));
    roster = page->RosterNames();
    ASSERT_OK(roster);
    webtest::Browser& browser = page->GetBrowser();
    auto kept = browser.WaitFor(
        "return navigator.serviceWorker.controller && caches.keys().then(names =>"
        " names.filter(n => n.startsWith('fendry-build-')));",
        json::array(), 30s, "the service worker to keep the build");
    ASSERT_OK(kept);
    EXPECT_EQ(kept.Value().size(), 1u) << "one build kept: " << kept.Value();
    // From here on nothing answers.
    ASSERT_EQ(server->Terminate(), 0);
    ASSERT_OK(page->Open(true));
    EXPECT_GT(SaveShot(browser, "offline-start", 1071), 20u) << "the offline start looks blank";
    auto offline = page->RosterNames();
    ASSERT_OK(offline);
    EXPECT_EQ(offline.Value(), roster.Value());
    ASSERT_OK(page->DismissGreetings());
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
