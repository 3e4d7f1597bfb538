// The game in a real browser: headless Chromium, emulating a phone of
// 412 x 915 CSS pixels at a pixel ratio of 2.6 with touch, loads the page from
// a local content server over HTTPS (`serve --web-root`) and is played with
// synthesised touches, the objects found through the page's debug hook
// (window.fendryDebug). One browser serves every case.
//
// Skipped, with the reason, when chromium or chromedriver is missing, and the
// game's cases when there is no web build (scripts/build-web.sh writes
// build-web/dist; $FENDRY_WEB_DIST names another folder).
#include "base/TempFolder.h"
#include "common/ServerProcess.h"
#include "engine/render/Bitmap.h"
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
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(FENDRY_SOURCE_DIR "/content/cards")) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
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

// Script helpers of the page: the scene through the hook, one object by path.
const std::string kFind =
    "const scene = window.fendryDebug ? window.fendryDebug.scene() : null;"
    "const find = p => scene && scene.objects.find(o => o.path === p);"
    "const shown = p => { const o = find(p); return o && o.active ? o : null; };";

constexpr const char* kRoster = "Canvas/safearea/players_container/Scroll View/Viewport/Content/";
constexpr const char* kDashboard = "Canvas/Round5PlayerPanel";
constexpr const char* kCardContent = "Canvas/CardView/CardChallenge/CardUp/Content";
constexpr const char* kNoContent = "Canvas/NoContent";

class BrowserGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Shared().browser) return;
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
        browser = Shared().browser.get();
        if (!browser) {
            if (Shared().unavailable.rfind("FAIL:", 0) == 0) FAIL() << Shared().unavailable.substr(5);
            GTEST_SKIP() << "no browser test: " << Shared().unavailable;
        }
        if (!fs::exists(WebDist() / "index.html"))
            GTEST_SKIP() << "no web build in " << WebDist() << " (scripts/build-web.sh makes it)";
        ASSERT_TRUE(server) << startError;
    }

    // Opens (or reloads) the page and waits for an interactive main menu.
    void OpenPage(bool reload) {
        auto went = reload ? browser->Reload() : browser->Navigate(server->BaseUrl() + "/");
        ASSERT_TRUE(went.Ok()) << went.ErrorText();
        auto ready = browser->WaitFor("return window.fendryReady || window.fendryError;", json::array(), 60s,
                                      "the main menu");
        ASSERT_TRUE(ready.Ok()) << ready.ErrorText();
        ASSERT_EQ(ready.Value(), true) << "the page reported: " << ready.Value();
        auto offset = browser->Execute(
            "const r = document.querySelector('canvas').getBoundingClientRect(); return [r.left, r.top];");
        ASSERT_TRUE(offset.Ok()) << offset.ErrorText();
        canvasLeft = offset.Value()[0].get<double>();
        canvasTop = offset.Value()[1].get<double>();
    }

    json Scene() {
        auto scene = browser->Execute("return window.fendryDebug.scene();");
        EXPECT_TRUE(scene.Ok()) << (scene.Ok() ? "" : scene.ErrorText());
        return scene ? scene.Value() : json::object();
    }

    static const json* Find(const json& scene, const std::string& path) {
        if (!scene.contains("objects")) return nullptr;
        for (const json& object : scene["objects"]) {
            if (object["path"] == path) return &object;
        }
        return nullptr;
    }
    static bool Shown(const json& scene, const std::string& path) {
        const json* object = Find(scene, path);
        return object && (*object)["active"].get<bool>();
    }
    static std::string TextOf(const json& scene, const std::string& path) {
        const json* object = Find(scene, path);
        return object && object->contains("text") ? (*object)["text"].get<std::string>() : std::string();
    }

    // A finger on the object's centre, as drawn; it must be what a touch there reaches.
    void TouchObject(const json& object) {
        const double x = canvasLeft + object["x"].get<double>() + object["w"].get<double>() / 2;
        const double y = canvasTop + object["y"].get<double>() + object["h"].get<double>() / 2;
        auto tapped = browser->Tap(x, y);
        ASSERT_TRUE(tapped.Ok()) << tapped.ErrorText();
    }
    // Waits until the object is shown and a touch reaches it, then touches it.
    void Touch(const std::string& path, std::chrono::milliseconds timeout = 15s) {
        auto object = browser->WaitFor(kFind + "const o = shown(arguments[0]); return o && o.hit ? o : null;",
                                       json::array({path}), timeout, path + " to be touchable");
        ASSERT_TRUE(object.Ok()) << object.ErrorText();
        TouchObject(object.Value());
    }
    void WaitScene(const std::string& name) {
        auto reached = browser->WaitFor(kFind + "return scene && scene.scene === arguments[0];",
                                        json::array({name}), 30s, "the scene " + name);
        ASSERT_TRUE(reached.Ok()) << reached.ErrorText();
    }
    // Taps "OK" or "No" away on what greets a visit (the day's warning, a rate prompt).
    void DismissGreetings() {
        json scene = Scene();
        if (Shown(scene, "Canvas/Warning")) Touch("Canvas/Warning/Background/ok_btn");
        scene = Scene();
        if (Shown(scene, "Persistent/Alert")) Touch("Persistent/Alert/Negative");
    }
    std::vector<std::string> RosterNames() {
        std::vector<std::string> names;
        const json scene = Scene();
        for (const json& object : scene.value("objects", json::array())) {
            const std::string path = object["path"];
            if (path.rfind(kRoster, 0) == 0 && object["active"].get<bool>() && path.size() > 5 &&
                path.substr(path.size() - 5) == "/Text")
                names.push_back(object.value("text", ""));
        }
        return names;
    }

    // Plays from the pack screen to the ranking; every card face is read.
    void PlayWholeGame();

    static ServerProcess* server;
    static std::string startError;
    webtest::Browser* browser = nullptr;
    double canvasLeft = 0;
    double canvasTop = 0;
};

ServerProcess* BrowserGame::server = nullptr;
std::string BrowserGame::startError;

void BrowserGame::PlayWholeGame() {
    // What decides the next touch, as one line of text: it changes with every step.
    const std::string state = kFind +
                              "if (!scene) return '';"
                              "const deck = scene.objects.filter(o => "
                              "/^Canvas\\/Table\\/Deck\\/[^/]+$/.test(o.path) && o.hit).length;"
                              "return [scene.scene, ...['Canvas/NewRound', 'Canvas/CardView', '" +
                              kCardContent + "', '" + kDashboard + "', '" + kDashboard + "/1st_tips_obj', '" +
                              kDashboard + "/2nd_tips_obj', 'Persistent/Alert', '" + kNoContent +
                              "', 'Canvas/safearea/Result'].map(p => shown(p) ? 1 : 0), deck].join(' ');";
    std::vector<std::string> rounds;
    std::set<std::string> statements;
    bool markedThisCard = false;
    bool cardShot = false;
    const auto deadline = std::chrono::steady_clock::now() + 6min;
    for (int step = 0; step < 600; ++step) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the game did not end in time";
        const json scene = Scene();
        auto before = browser->Execute(state);
        ASSERT_TRUE(before.Ok()) << before.ErrorText();
        if (scene["scene"] == "Gameover" && Shown(scene, "Canvas/safearea/Result")) break;
        ASSERT_FALSE(Shown(scene, kNoContent)) << "no cards came from the server";
        if (Shown(scene, "Persistent/Alert")) {
            Touch(Find(scene, "Persistent/Alert/Positive") ? "Persistent/Alert/Positive"
                                                           : "Persistent/Alert/Negative");
        } else if (Shown(scene, "Canvas/NewRound")) {
            const std::string title = TextOf(scene, "Canvas/NewRound/Panel/RoundText");
            if (rounds.empty() || rounds.back() != title) rounds.push_back(title);
            Touch("Canvas/NewRound/Panel/CloseButton");
        } else if (Shown(scene, std::string(kDashboard))) {
            if (Shown(scene, std::string(kDashboard) + "/1st_tips_obj")) {
                Touch(std::string(kDashboard) + "/1st_tips_obj");
            } else if (Shown(scene, std::string(kDashboard) + "/2nd_tips_obj")) {
                Touch(std::string(kDashboard) + "/2nd_tips_obj");
            } else if (!markedThisCard) {
                // Mark the first player as the one who did it.
                Touch(std::string(kDashboard) + "/Card/Scroll View_player/Viewport/Content/Player1");
                markedThisCard = true;
                continue;
            } else {
                Touch(std::string(kDashboard) + "/Card/submit_btn");
            }
        } else if (Shown(scene, "Canvas/CardView")) {
            const std::string statement = TextOf(scene, kCardContent);
            if (!Shown(scene, kCardContent) || statement.empty()) {
                (void)browser->WaitFor(kFind + "const o = shown(arguments[0]); return o && o.text;",
                                       json::array({kCardContent}), 3s, "the card face");
                continue;
            }
            if (!cardShot) {
                EXPECT_GT(SaveShot(*browser, "card-face"), 20u) << "the card face looks blank";
                cardShot = true;
            }
            statements.insert(statement);
            markedThisCard = false;
            Touch("Canvas/CardView/CardChallenge");
        } else {
            const json* card = nullptr;
            for (const json& object : scene["objects"]) {
                const std::string path = object["path"];
                if (path.rfind("Canvas/Table/Deck/", 0) == 0 &&
                    path.find('/', sizeof "Canvas/Table/Deck/" - 1) == std::string::npos &&
                    object["hit"].get<bool>())
                    card = &object;
            }
            if (card) TouchObject(*card);
        }
        if (HasFatalFailure()) return;
        // The next step starts once the touch has shown its effect (or after a while, to try again).
        (void)browser->WaitFor(
            "const now = (() => {" + state + "})(); return now !== arguments[0] ? now : null;",
            json::array({before.Value()}), 4s, "a change");
    }
    EXPECT_EQ(rounds.size(), 5u) << "rounds seen: " << ::testing::PrintToString(rounds);
    EXPECT_GE(statements.size(), 5u) << "card faces read";
}

TEST_F(BrowserGame, PlaysAWholeGameByTouchAndKeepsTheRosterAcrossAReload) {
    OpenPage(false);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Scene()["scene"], "MainMenu");
    EXPECT_GT(SaveShot(*browser, "main-menu", 1071), 20u) << "the main menu looks blank";
    DismissGreetings();

    const std::vector<std::string> players{"Ann", "Ben", "Cleo"};
    for (std::size_t i = 0; i < players.size(); ++i) {
        Touch("Canvas/FieldNewPlayer");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(browser->Type(players[i] + "\xEE\x80\x87").Ok());  // the name, then Enter
        auto added =
            browser->WaitFor(kFind + "const o = shown(arguments[0]); return o && o.text;",
                             json::array({std::string(kRoster) + "Player" + std::to_string(i + 1) + "/Text"}),
                             10s, "the roster row of " + players[i]);
        ASSERT_TRUE(added.Ok()) << added.ErrorText();
        EXPECT_EQ(added.Value(), players[i]);
    }

    // The roster lives in the browser's storage: a reload brings it back.
    OpenPage(true);
    ASSERT_FALSE(HasFatalFailure());
    auto back = browser->WaitFor(kFind + "return shown(arguments[0]);",
                                 json::array({std::string(kRoster) + "Player3/Text"}), 20s,
                                 "the roster after a reload");
    ASSERT_TRUE(back.Ok()) << back.ErrorText();
    EXPECT_EQ(RosterNames(), players);
    DismissGreetings();

    Touch("Canvas/safearea/gamestart_btn");
    WaitScene("Level");
    ASSERT_FALSE(HasFatalFailure());
    auto age =
        browser->WaitFor(kFind +
                             "return shown('Canvas/AgePanel/Background/adult') ? 'panel' : "
                             "(scene && scene.objects.some(o => o.path.endsWith('/play_btn') && o.hit))"
                             " ? 'packs' : null;",
                         json::array(), 15s, "the age panel or the packs");
    ASSERT_TRUE(age.Ok()) << age.ErrorText();
    if (age.Value() == "panel") Touch("Canvas/AgePanel/Background/adult");
    // The reminders' permission, once the age is known.
    if (auto alert =
            browser->WaitFor(kFind + "return shown('Persistent/Alert');", json::array(), 2s, "an alert"))
        Touch("Persistent/Alert/Positive");
    const std::string packs = "Canvas/safearea/Pack_Container/Scroll View/Viewport/Content/pack_";
    const json scene = Scene();
    for (int id : {0, 1, 2}) {
        const json* light = Find(scene, packs + std::to_string(id) + "/MainLight");
        ASSERT_TRUE(light) << "no pack " << id;
        if (light->value("sprite", "") != "UI/LightOn") Touch(packs + std::to_string(id));
    }
    Touch("Canvas/safearea/HeaderBackground/play_btn");
    WaitScene("Gameplay");
    ASSERT_FALSE(HasFatalFailure());
    PlayWholeGame();
    ASSERT_FALSE(HasFatalFailure());

    auto ranking = browser->WaitFor(kFind +
                                        "return shown('Canvas/safearea/Result/SipAmountText') && "
                                        "shown('Canvas/safearea/Result/SipAmountText').text;",
                                    json::array(), 20s, "the ranking");
    ASSERT_TRUE(ranking.Ok()) << ranking.ErrorText();
    EXPECT_NE(ranking.Value().get<std::string>().find_first_of("0123456789"), std::string::npos)
        << ranking.Value();
    std::vector<std::string> ranked;
    for (const json& object : Scene()["objects"]) {
        const std::string path = object["path"];
        if (path.rfind("Canvas/safearea/Result/Scroll View/Viewport/Content/", 0) == 0 &&
            object["active"].get<bool>() && object.contains("text"))
            ranked.push_back(object["text"]);
    }
    EXPECT_FALSE(ranked.empty()) << "the ranking names nobody";
    for (const std::string& name : ranked)
        EXPECT_NE(std::find(players.begin(), players.end(), name), players.end()) << name;
    EXPECT_GT(SaveShot(*browser, "ranking", 1071), 20u) << "the ranking looks blank";
}

TEST_F(BrowserGame, WithoutTheServerTheNoContentNoticeShows) {
    OpenPage(false);
    ASSERT_FALSE(HasFatalFailure());
    DismissGreetings();
    // A group from the case before, or a new one.
    if (RosterNames().size() < 2) {
        for (const std::string name : {"Ann", "Ben"}) {
            Touch("Canvas/FieldNewPlayer");
            ASSERT_TRUE(browser->Type(name + "\xEE\x80\x87").Ok());
        }
        auto added =
            browser->WaitFor(kFind + "return shown(arguments[0]);",
                             json::array({std::string(kRoster) + "Player2/Text"}), 10s, "two players");
        ASSERT_TRUE(added.Ok()) << added.ErrorText();
    }
    ASSERT_EQ(server->Terminate(), 0);
    Touch("Canvas/safearea/gamestart_btn");
    WaitScene("Level");
    ASSERT_FALSE(HasFatalFailure());
    if (auto panel = browser->WaitFor(kFind + "return shown('Canvas/AgePanel/Background/adult');",
                                      json::array(), 3s, "the age panel"))
        Touch("Canvas/AgePanel/Background/adult");
    if (auto alert =
            browser->WaitFor(kFind + "return shown('Persistent/Alert');", json::array(), 2s, "an alert"))
        Touch("Persistent/Alert/Positive");
    Touch("Canvas/safearea/HeaderBackground/play_btn");
    WaitScene("Gameplay");
    ASSERT_FALSE(HasFatalFailure());
    auto round = browser->WaitFor(kFind + "return shown('Canvas/NewRound/Panel/CloseButton');", json::array(),
                                  20s, "the first round");
    ASSERT_TRUE(round.Ok()) << round.ErrorText();
    Touch("Canvas/NewRound/Panel/CloseButton");
    auto notice =
        browser->WaitFor(kFind + "return shown(arguments[0]) && shown(arguments[0] + '/Panel/Title').text;",
                         json::array({kNoContent}), 60s, "the no-content notice");
    ASSERT_TRUE(notice.Ok()) << notice.ErrorText();

    // The desktop's notice, in the same words.
    std::ifstream terms(FENDRY_SOURCE_DIR "/assets/localization/English/Gameplay.json");
    const json english = json::parse(terms);
    EXPECT_EQ(notice.Value(), english.at("Gameplay/NoContentTitle"));
    EXPECT_GT(SaveShot(*browser, "no-content", 1071), 10u);
}

}  // namespace
