// A headless game on the real layouts with a content server that the test
// scripts: every request goes to a responder that answers at once, later
// (held until released) or never. The group and the packs are stored as the
// roster and pack screens would leave them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/data/TamskChallenge.h"
#include "app/session/GameDriver.h"
#include "base/TempFolder.h"
#include "engine/harness/Harness.h"
#include "engine/net/HttpClient.h"

namespace engine {
class Object;
}
class GameManage;
struct GameSession;
class ShowCard;

class AnsweringClient : public engine::HttpClient {
public:
    // An answer, or none to hold the request (Release answers it later).
    using Responder = std::function<std::optional<engine::HttpResult>(const engine::HttpRequest&)>;

    engine::HttpRequestId Post(engine::HttpRequest request,
                               std::function<void(const engine::HttpResult&)> done) override;
    void Pump() override;
    size_t InFlight() const override { return pending.size(); }
    bool Cancel(engine::HttpRequestId id) override;

    // Answers every held request that matches.
    void Release(const std::function<bool(const engine::HttpRequest&)>& which, engine::HttpResult result);

    Responder responder;
    std::vector<engine::HttpRequest> posted;

private:
    struct Pending {
        engine::HttpRequestId id;
        engine::HttpRequest request;
        std::function<void(const engine::HttpResult&)> done;
        std::optional<engine::HttpResult> answer;
    };
    engine::HttpRequestId lastId = 0;
    std::vector<Pending> pending;
};

// The statement a request carries in its "query" field.
std::string StatementOf(const engine::HttpRequest& request);
bool IsContentFetch(const engine::HttpRequest& request);
bool IsCustomFetch(const engine::HttpRequest& request);

// n cards of pack mode with ids first, first + 1, ..., as the server sends them.
std::vector<ChallengeClass::TamskChallenge> MakeCards(int mode, int first, int n);
std::string CardsJson(const std::vector<ChallengeClass::TamskChallenge>& cards);
engine::HttpResult Ok(std::string body);

struct GameSetup {
    std::vector<std::string> players{"Ann", "Bob", "Cleo"};
    std::vector<int> packs{0};
    engine::Vec2 screen{540, 960};
    std::string storeUrl;  // empty: not configured
    std::string language = "English";
    // A real server ("localhost:PORT" and the CA file to trust): the engine's
    // own HTTP client talks to it and frames take wall-clock time.
    std::string host;
    std::filesystem::path caFile;
    // The content fetch's time-out in seconds; none: the game's own.
    std::optional<double> contentTimeout;
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Makes the harness on a new data folder (before it the test may change
    // setup); stores the group and packs.
    void Start(const GameSetup& setup = {});
    // Ends the program and starts it again on the same data folder and
    // configuration (a killed tab reloaded): only what the game wrote to its
    // data folder survives, the in-memory store starts empty.
    void Restart();
    engine::Harness& H() { return *harness; }
    // The game scene's controller and its session (expects one).
    GameManage& Game();
    GameSession& Session();

    // Content answers by default: cards of every chosen pack, 10 a pack.
    void AnswerContentWith(
        std::function<std::optional<engine::HttpResult>(const engine::HttpRequest&)> answer);

    void LoadGame();
    // Closes the new-round screen and waits until the table is in play.
    void CloseNewRound();
    // Taps the topmost reachable deck card (of mode, when given); its mode.
    int TapDeckCard(std::optional<int> mode = std::nullopt);
    // Waits until the card view has turned and its taps are connected.
    ShowCard& WaitOpen();
    std::string TextAt(std::string_view path) { return driver->TextAt(path); }
    std::string Progress() { return driver->Progress(); }
    std::string Statement() { return driver->Statement(); }
    void CloseCard();
    // Plays count cards of the current round (closing each) and returns
    // their statements.
    std::vector<std::string> PlayCards(int count, std::optional<int> mode = std::nullopt);
    // Plays every round up to the opening of round `round`.
    void PlayUpToRound(int round);

    std::optional<TempFolder> folder;
    std::shared_ptr<AnsweringClient> http;
    std::unique_ptr<engine::Harness> harness;
    std::optional<session::GameDriver> driver;
    int nextId = 1;

private:
    std::optional<std::pair<engine::HarnessOptions, GameSetup>> started;
};
