// The cost of one headless frame of the game table: the "Gameplay" scene with
// 20 face-down deck cards dealt at random angles and the card view flying a
// tapped card to the centre, run through Engine::RunFrame like any frame of
// the game. The content server is a stand-in that answers at once, so the
// figure is the frame's own work.
//
//   game_table_bench [--draw-all] [benchmark flags]
//   game_table_bench --screenshot=FILE   saves the measured screen as PNG and exits
//   game_table_bench --frames=N          runs N frames and exits (for an instruction counter)
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FrameMeasure.h"
#include "app/Components.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/session/GameDriver.h"
#include "app/session/GameManage.h"
#include "base/TempFolder.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/harness/Harness.h"
#include "engine/net/HttpClient.h"

namespace {

constexpr size_t kDeckCards = 20;

// Answers every request in the next frame: ten cards of pack 0 for a
// content fetch, two custom cards for the custom fetch.
class InstantServer : public engine::HttpClient {
public:
    engine::HttpRequestId Post(engine::HttpRequest request,
                               std::function<void(const engine::HttpResult&)> done) override {
        std::string statement;
        for (const auto& [name, value] : request.form)
            if (name == "query") statement = value;
        std::string body = "[]";
        if (statement.find("FROM QuorbelFromUser") != std::string::npos) {
            body = R"([{"id":1,"content":"a card we wrote","ison":1},{"id":2,"content":"another","ison":1}])";
        } else if (statement.find("FROM Quorbel ") != std::string::npos) {
            body = "[";
            for (int id = 1; id <= 10; ++id) {
                body += (id > 1 ? "," : "") +
                        std::string(R"({"question":"Whoever has ever missed a train )") +
                        R"(because of a song drinks two sips","id":)" + std::to_string(id) + R"(,"mode":0})";
            }
            body += "]";
        }
        pending.push_back({std::move(done), engine::HttpResult{"", 200, body}});
        return ++last;
    }
    void Pump() override {
        auto ready = std::move(pending);
        pending.clear();
        for (auto& [done, result] : ready) done(result);
    }
    size_t InFlight() const override { return pending.size(); }

private:
    std::vector<std::pair<std::function<void(const engine::HttpResult&)>, engine::HttpResult>> pending;
    engine::HttpRequestId last = 0;
};

// The stand-in answers whatever host is configured; one must be, or the
// game would not ask.
engine::HarnessOptions Options(const TempFolder& folder) {
    const auto config = folder.Path() / "fendry.conf";
    std::ofstream(config) << "content_host = localhost:9\n";
    engine::HarnessOptions options;
    options.configFile = config;
    options.registerComponents = RegisterAppComponents;
    options.http = std::make_shared<InstantServer>();
    return options;
}

// Round 4 deals 18 pack cards, the rate-us card and a custom card. One is
// tapped; one more is dealt so that 20 lie under the card view, which is
// stopped a third of the way into its flight (frames of no time keep it there).
engine::Result<void> BuildTable(engine::Harness& harness) {
    GameData::Reset();
    GameData::SetPlayersList({std::make_shared<PlayerClass::Player>("Ann", "female", 0),
                              std::make_shared<PlayerClass::Player>("Ben", "male", 0)});
    GameData::SetPackSelected({0, 1, 2});
    if (auto loaded = harness.LoadScene("Gameplay"); !loaded) return loaded;
    session::GameDriver driver(harness, false);
    if (auto closed = driver.CloseNewRound(); !closed) return closed;
    GameManage* controller = driver.Game();
    if (!controller) return engine::Error{"no game scene"};
    GameManage& game = *controller;
    GameSession& session = game.Session();
    session.round = 3;
    session.iChallengeInRoundProgress = session.iChallengeInRoundMax;
    if (auto tapped = driver.TapDeckCard([](size_t n) { return n - 1; }); !tapped)
        return engine::Error{tapped.ErrorText()};
    if (auto open = driver.WaitCardOpen(); !open) return open;
    if (auto closed = driver.CloseCard(); !closed) return closed;
    if (auto closed = driver.CloseNewRound(); !closed) return closed;
    if (session.round != 4) return engine::Error{"not in round 4"};
    if (auto tapped = driver.TapDeckCard([](size_t n) { return n / 2; }); !tapped)
        return engine::Error{tapped.ErrorText()};
    harness.GetEngine().GetScenes().Clone(game.cardDownTemplate, harness.Find("Canvas/Table/Deck"),
                                          engine::Vec3{200, 400, 0}, engine::Vec3{0, 0, 33});
    harness.Step(10);
    const auto* view = harness.Find("Canvas/CardView");
    if (driver.DeckCards().size() != kDeckCards || !view || view->GetComponent<ShowCard>()->IsOpen())
        return engine::Error{"the table holds " + std::to_string(driver.DeckCards().size()) +
                             " deck cards; expected " + std::to_string(kDeckCards) +
                             " under a card in flight"};
    return {};
}

// Frames of no time keep the card in flight; each measured frame puts it one
// 60 fps frame further along, over four steps and back, so that every frame
// draws the card at a new pose over the table, as a frame of the flight does.
struct TableScreen : bench::Screen {
    TempFolder folder{"fendry-bench"};
    engine::Harness harness{Options(folder)};
    ShowCard* view = nullptr;
    float flown = 0;  // the flight's time when the table was built
    engine::Harness& GetHarness() override { return harness; }
    float FrameSeconds() const override { return 0; }
    void BeforeFrame(int n) override { view->currentTime = flown + static_cast<float>(n % 4) / 60; }
};

engine::Result<std::unique_ptr<bench::Screen>> MakeScreen() {
    auto screen = std::make_unique<TableScreen>();
    if (auto built = BuildTable(screen->harness); !built) return engine::Error{built.ErrorText()};
    screen->view = screen->harness.Find("Canvas/CardView")->GetComponent<ShowCard>();
    screen->flown = screen->view->currentTime;
    return std::unique_ptr<bench::Screen>(std::move(screen));
}

}  // namespace

int main(int argc, char** argv) {
    return bench::Main(argc, argv, "game_table_bench", "BM_GameTable", MakeScreen);
}
