/*
 * Runs the game headless for the session tests and, unless a setup names a host, answers its HTTP
 * requests from a function in the test. Start writes the config file, builds the harness with its
 * driver and fills the static GameData; LoadGame, CloseNewRound and the card helpers then play
 * through the driver, in that order. A posted request waits in the client's queue until it has an
 * answer and Pump hands that over, so a test can hold an answer back and release it later.
 */
#include "app/session/GameFixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/Components.h"
#include "app/GameConfig.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/session/GameManage.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"

using ChallengeClass::TamskChallenge;

engine::HttpRequestId AnsweringClient::Post(engine::HttpRequest request,
                                            std::function<void(const engine::HttpResult&)> done) {
    // Copied before the request is moved into the queue, so tests can still read it after it is
    // answered or cancelled.
    posted.push_back(request);
    pending.push_back({++lastId, std::move(request), std::move(done), std::nullopt});
    auto& added = pending.back();
    // The request has been moved by now, so the responder reads the queued one. If it returns
    // nothing, the request stays open until Release answers it; even an immediate answer waits for
    // Pump, so done never runs inside Post.
    if (responder) added.answer = responder(added.request);
    return lastId;
}

void AnsweringClient::Pump() {
    // Answered requests leave the queue before any callback runs, because a callback may post or
    // cancel and so change the queue under the loop. What a callback posts waits for the next
    // Pump.
    std::vector<Pending> ready;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->answer) {
            ready.push_back(std::move(*it));
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    for (auto& r : ready) r.done(*r.answer);
}

// Drops the callback without calling it. False means the id is no longer queued, or never was.
bool AnsweringClient::Cancel(engine::HttpRequestId id) {
    for (auto it = pending.begin(); it != pending.end(); ++it) {
        if (it->id == id) {
            pending.erase(it);
            return true;
        }
    }
    return false;
}

void AnsweringClient::Release(const std::function<bool(const engine::HttpRequest&)>& which,
                              engine::HttpResult result) {
    for (auto& p : pending) {
        // An answer already given by the responder is kept; the new one reaches its callback at
        // the next Pump.
        if (!p.answer && which(p.request)) p.answer = result;
    }
}

std::string StatementOf(const engine::HttpRequest& request) {
    for (const auto& [name, value] : request.form) {
        if (name == "query") return value;
    }
    return {};
}

bool IsCustomFetch(const engine::HttpRequest& request) {
    return StatementOf(request).find("FROM QuorbelFromUser") != std::string::npos;
}

bool IsContentFetch(const engine::HttpRequest& request) {
    // The space after the table name matters: without it the custom fetch, which reads
    // QuorbelFromUser, would match too.
    return StatementOf(request).find("FROM Quorbel ") != std::string::npos;
}

// Ids run on from first: MakeCards(0, 1, 4) gives 1 to 4. Id and pack are part of the text, so
// each statement shows which card it is.
std::vector<TamskChallenge> MakeCards(int mode, int first, int n) {
    std::vector<TamskChallenge> cards;
    for (int i = 0; i < n; ++i) {
        TamskChallenge c;
        c.id = first + i;
        c.mode = mode;
        c.question = "Card " + std::to_string(first + i) + " of pack " + std::to_string(mode);
        c.gender = "B";
        c.age = "B";
        c.round = 2;
        c.minplayer = 2;
        cards.push_back(c);
    }
    return cards;
}

std::string CardsJson(const std::vector<TamskChallenge>& cards) {
    auto array = nlohmann::json::array();
    for (const auto& c : cards) {
        array.push_back({{"question", c.question},
                         {"gender", c.gender},
                         {"age", c.age},
                         {"id", c.id},
                         {"round", c.round},
                         {"minplayer", c.minplayer},
                         {"mode", c.mode},
                         {"soft", c.soft ? 1 : 0}});
    }
    return array.dump();
}

engine::HttpResult Ok(std::string body) {
    return {"", 200, std::move(body)};
}

void GameFixture::SetUp() {
    GameData::Reset();
    folder.emplace("fendry-game");
    http = std::make_shared<AnsweringClient>();
}

void GameFixture::TearDown() {
    // The driver was built on the harness, so it goes first.
    driver.reset();
    harness.reset();
    GameData::Reset();
}

void GameFixture::Start(const GameSetup& setup) {
    const auto config = folder->Path() / "fendry.conf";
    {
        // The inner block closes the file, so that the settings are on disk before the harness is
        // built.
        std::ofstream out(config);
        out << "content_host = " << (setup.host.empty() ? "localhost:9" : setup.host) << "\n";
        if (!setup.caFile.empty()) out << "ca_file = " << setup.caFile.string() << "\n";
        if (!setup.storeUrl.empty()) out << "store_url = " << setup.storeUrl << "\n";
        if (setup.contentTimeout) out << "content_timeout = " << *setup.contentTimeout << "\n";
    }
    engine::HarnessOptions options;
    options.registerComponents = RegisterAppComponents;
    if (setup.host.empty()) options.http = http;
    options.configFile = config;
    options.configKeys = GameConfig::Keys();
    options.screenSize = setup.screen;
    // Every start is a new device: nothing kept from an earlier one.
    options.dataDir = folder->Path() / "data";
    std::filesystem::remove_all(options.dataDir);
    std::filesystem::create_directories(options.dataDir);
    harness = std::make_unique<engine::Harness>(options);
    driver.emplace(*harness, !setup.host.empty());
    ASSERT_TRUE(harness->GetEngine().GetLocalization().SetLanguage(setup.language));
    // Kept for Restart, which builds the next harness from the same options and data folder.
    started = {options, setup};
    GameData::PlayerList players;
    for (const auto& name : setup.players)
        players.push_back(std::make_shared<PlayerClass::Player>(name, "", 7));
    GameData::SetPlayersList(std::move(players));
    GameData::SetPackSelected(setup.packs);
    // A responder set before Start, as by AnswerContentWith, stays in force. The default deals ten
    // cards for each chosen pack and never reuses an id: two packs take 20 ids at every fetch.
    if (!http->responder) {
        const auto packs = setup.packs;
        http->responder = [this,
                           packs](const engine::HttpRequest& request) -> std::optional<engine::HttpResult> {
            if (!IsContentFetch(request)) return Ok("[]");
            std::vector<TamskChallenge> cards;
            for (int pack : packs) {
                auto some = MakeCards(pack, nextId, 10);
                nextId += 10;
                cards.insert(cards.end(), some.begin(), some.end());
            }
            return Ok(CardsJson(cards));
        };
    }
}

// Unlike Start, keeps the data folder, so stored settings outlive the restart, and does not set
// players or packs again after the reset.
void GameFixture::Restart() {
    ASSERT_TRUE(started) << "Restart comes after Start";
    driver.reset();
    harness.reset();
    GameData::Reset();
    harness = std::make_unique<engine::Harness>(started->first);
    driver.emplace(*harness, !started->second.host.empty());
    ASSERT_TRUE(harness->GetEngine().GetLocalization().SetLanguage(started->second.language));
}

void GameFixture::AnswerContentWith(
    std::function<std::optional<engine::HttpResult>(const engine::HttpRequest&)> answer) {
    http->responder = [answer](const engine::HttpRequest& request) -> std::optional<engine::HttpResult> {
        if (!IsContentFetch(request)) return Ok("[]");
        return answer(request);
    };
}

GameManage& GameFixture::Game() {
    GameManage* game = driver->Game();
    EXPECT_NE(game, nullptr);
    return *game;
}

GameSession& GameFixture::Session() {
    return Game().Session();
}

void GameFixture::LoadGame() {
    ASSERT_TRUE(harness->LoadScene("Gameplay"));
    ASSERT_TRUE(driver->NewRoundShown());
}

void GameFixture::CloseNewRound() {
    auto closed = driver->CloseNewRound();
    ASSERT_TRUE(closed) << closed.ErrorText();
}

// Picks the last of the cards offered. ASSERT needs a void function, so a failed tap is recorded
// by EXPECT and returned as -100, which is no pack's number.
int GameFixture::TapDeckCard(std::optional<int> mode) {
    auto tapped = driver->TapDeckCard([](size_t count) { return count - 1; }, mode);
    EXPECT_TRUE(tapped) << tapped.ErrorText();
    return tapped ? tapped.Value() : -100;
}

ShowCard& GameFixture::WaitOpen() {
    auto opened = driver->WaitCardOpen();
    EXPECT_TRUE(opened) << opened.ErrorText();
    return *harness->Find("Canvas/CardView")->GetComponent<ShowCard>();
}

void GameFixture::CloseCard() {
    auto closed = driver->CloseCard();
    ASSERT_TRUE(closed) << closed.ErrorText();
}

std::vector<std::string> GameFixture::PlayCards(int count, std::optional<int> mode) {
    std::vector<std::string> shown;
    for (int i = 0; i < count; ++i) {
        TapDeckCard(mode);
        WaitOpen();
        // Read while the card is open, before CloseCard puts it away.
        shown.push_back(Statement());
        CloseCard();
    }
    return shown;
}

void GameFixture::PlayUpToRound(int round) {
    // Cards to play in each round, indexed by round; rounds start at 1, so the first entry is a
    // filler. From round 1, PlayUpToRound(3) plays 3 cards, then 4, and leaves round 3's opening
    // screen to the caller. The table ends at round 5, so 6 is the highest round to ask for.
    const int counts[] = {0, 3, 4, 5, 5, 8};
    while (Session().round < round) {
        CloseNewRound();
        PlayCards(counts[Session().round]);
    }
}
