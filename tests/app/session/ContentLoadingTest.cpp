// A round's cards from a scripted HTTPS server: every kind of poor answer
// leads to the no-content notice with the waiting overlay out of the way,
// whether the group closes the new-round screen before or after the answer;
// enough cards put the table in play; a slow answer never freezes the
// screen; a late answer after leaving the game is never handled.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "common/ScriptedHttpsServer.h"
#include "common/TestCertificate.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/platform/Localization.h"
#include "engine/task/Time.h"

namespace {

using namespace std::chrono_literals;

class ContentLoading : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        certificate = MakeTestCertificate(folder->Path());
        server.emplace(certificate);
    }
    // Content fetches get answer; the custom fetch an empty list.
    void Script(ScriptedResponse answer, std::optional<double> contentTimeout = std::nullopt) {
        server->SetResponder([answer](const ReceivedRequest& request) {
            for (const auto& [name, value] : request.form) {
                if (name == "query" && value.find("FROM QuorbelFromUser") != std::string::npos)
                    return ScriptedResponse{200, "[]"};
            }
            return answer;
        });
        GameSetup setup;
        setup.host = "localhost:" + std::to_string(server->Port());
        setup.caFile = certificate.certFile;
        setup.contentTimeout = contentTimeout;
        Start(setup);
    }
    bool Settled() {
        return driver->NoticeShown() || (!driver->WaitingShown() && !Session().ChallengeList.empty());
    }

    TestCertificate certificate;
    std::optional<ScriptedHttpsServer> server;
};

TEST_F(ContentLoading, PoorAnswersShowTheNoticeAndNeverLeaveTheOverlayOverIt) {
    struct Case {
        const char* name;
        ScriptedResponse answer;
        bool notice;
        size_t cards;
    };
    const Case cases[] = {
        {"an empty list", {200, "[]"}, true, 0},
        {"an empty body", {200, ""}, true, 0},
        {"four cards", {200, CardsJson(MakeCards(0, 1, 4))}, true, 4},
        {"five cards", {200, CardsJson(MakeCards(0, 1, 5))}, false, 5},
        {"not found", {404, "no such page"}, true, 0},
        {"garbage", {200, "<html>oops</html>"}, true, 0},
        {"an object", {200, R"({"question":"one card"})"}, true, 0},
        {"slower than the time-out",
         {200, CardsJson(MakeCards(0, 1, 8)), "application/json", 2500ms},
         true,
         0},
    };
    // Shortened from the game's 6 seconds so that the slow case outlasts it
    // without the suite waiting that long; still well past the other cases'
    // half-second delay below.
    constexpr double kContentTimeout = 1.5;
    for (const auto& c : cases) {
        for (bool closeFirst : {true, false}) {
            SCOPED_TRACE(std::string(c.name) +
                         (closeFirst ? ", closed before the answer" : ", closed after it"));
            if (!closeFirst && c.answer.delay > 0ms) continue;
            auto answer = c.answer;
            // Long enough for the tap to come first.
            if (closeFirst && answer.delay < 500ms) answer.delay = 500ms;
            Script(answer, kContentTimeout);
            LoadGame();
            if (closeFirst) {
                ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
                EXPECT_TRUE(driver->WaitingShown());
            } else {
                // The fetch has ended: with the notice, or with the cards.
                ASSERT_TRUE(driver->Until(
                    [&] { return driver->NoticeShown() || Session().ChallengeList.size() >= 5; }, 5));
                ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
            }
            ASSERT_TRUE(driver->Until([&] { return Settled(); }, 10));
            H().Step(5);
            EXPECT_EQ(driver->NoticeShown(), c.notice);
            EXPECT_FALSE(driver->WaitingShown());
            EXPECT_EQ(Session().ChallengeList.size(), c.cards);
            if (!c.notice) {
                EXPECT_FALSE(driver->TappableDeckCards().empty());
            }
            harness.reset();
            driver.reset();
        }
    }
}

// The notice tells a server the game cannot get cards from (no answer, an
// untrusted certificate, an error status, an answer that is not a card list)
// from packs that hold too few cards, and offers another try for the first:
// the try fetches the round again, and cards then put the table in play. A
// new device keeps no cards yet, so it says that the cards need a connection.
TEST_F(ContentLoading, TheNoticeSaysWhyAndOffersAnotherTryWhenTheServerFailed) {
    ScriptedResponse closed;
    closed.fault = ScriptedResponse::Fault::CloseWithoutAnswer;
    struct Case {
        const char* name;
        ScriptedResponse answer;
        bool untrusted;  // the game trusts another certificate than the server's
        const char* message;
        bool retry;
    };
    const Case cases[] = {
        {"a server error", {500, "database error"}, false, "Gameplay/NoContentNeedsConnection", true},
        {"a closed connection", closed, false, "Gameplay/NoContentNeedsConnection", true},
        {"an untrusted certificate",
         {200, CardsJson(MakeCards(0, 1, 8))},
         true,
         "Gameplay/NoContentNeedsConnection",
         true},
        {"garbage", {200, "<html>captive portal</html>"}, false, "Gameplay/NoContentNeedsConnection", true},
        {"an empty list", {200, "[]"}, false, "Gameplay/NoContentTooFew", false},
        {"four cards", {200, CardsJson(MakeCards(0, 1, 4))}, false, "Gameplay/NoContentTooFew", false},
    };
    std::filesystem::create_directories(folder->Path() / "other");
    const TestCertificate other = MakeTestCertificate(folder->Path() / "other");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first content fetch gets the case's answer, later ones cards.
        auto fetches = std::make_shared<std::atomic<int>>(0);
        server->SetResponder([answer = c.answer, fetches](const ReceivedRequest& request) {
            for (const auto& [name, value] : request.form) {
                if (name == "query" && value.find("FROM QuorbelFromUser") != std::string::npos)
                    return ScriptedResponse{200, "[]"};
            }
            return (*fetches)++ == 0 ? answer : ScriptedResponse{200, CardsJson(MakeCards(0, 1, 8))};
        });
        GameSetup setup;
        setup.host = "localhost:" + std::to_string(server->Port());
        setup.caFile = c.untrusted ? other.certFile : certificate.certFile;
        Start(setup);
        LoadGame();
        ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
        ASSERT_TRUE(driver->Until([&] { return driver->NoticeShown(); }, 10));
        H().Step(2);
        const std::string expected = H().GetEngine().GetLocalization().Text(c.message);
        EXPECT_NE(expected, c.message) << "the term has no text";
        EXPECT_EQ(TextAt("Canvas/NoContent/Panel/Message"), expected);
        EXPECT_EQ(H().IsActive("Canvas/NoContent/Panel/Retry"), c.retry);
        EXPECT_TRUE(H().IsActive("Canvas/NoContent/Panel/ToLevel")) << "the other packs are always offered";
        if (c.retry && !c.untrusted) {
            ASSERT_TRUE(H().Tap("Canvas/NoContent/Panel/Retry"));
            EXPECT_FALSE(driver->NoticeShown());
            ASSERT_TRUE(driver->Until([&] { return Settled(); }, 10));
            H().Step(2);
            EXPECT_FALSE(driver->NoticeShown());
            EXPECT_FALSE(driver->WaitingShown());
            EXPECT_EQ(Session().ChallengeList.size(), 8u);
            EXPECT_FALSE(driver->TappableDeckCards().empty()) << "the table is not in play after the try";
        } else if (c.retry) {
            // Still untrusted: the try fails the same way and says so again.
            ASSERT_TRUE(H().Tap("Canvas/NoContent/Panel/Retry"));
            ASSERT_TRUE(driver->Until([&] { return driver->NoticeShown(); }, 10));
            EXPECT_FALSE(driver->WaitingShown());
            EXPECT_EQ(TextAt("Canvas/NoContent/Panel/Message"), expected);
        }
        harness.reset();
        driver.reset();
    }
}

TEST_F(ContentLoading, ASlowAnswerKeepsTheFramesAndTheBusyMarkMoving) {
    Script({200, CardsJson(MakeCards(0, 1, 8)), "application/json", 1500ms});
    LoadGame();
    ASSERT_TRUE(H().Tap("Canvas/NewRound/Panel/CloseButton"));
    ASSERT_TRUE(driver->WaitingShown());
    auto& spinner = H().Find("Persistent/Waiting/Background/Spinner")->GetTransform();
    const auto frames = H().GetEngine().GetTime().FrameCount();
    const float angle = spinner.localEuler.z;
    H().Step(3);
    EXPECT_EQ(H().GetEngine().GetTime().FrameCount(), frames + 3);
    EXPECT_NE(spinner.localEuler.z, angle) << "the busy mark stood still";
    EXPECT_TRUE(driver->WaitingShown());
    ASSERT_TRUE(driver->Until([&] { return Settled(); }, 10));
    EXPECT_FALSE(driver->NoticeShown());
}

TEST_F(ContentLoading, ALateAnswerAfterLeavingTheGameIsNeverHandled) {
    auto cards = MakeCards(0, 1, 8);
    cards[0].question = "a card that comes too late";
    Script({200, CardsJson(cards), "application/json", 800ms});
    LoadGame();
    // Both fetches have reached the server, which holds its answers a while.
    ASSERT_TRUE(driver->Until([&] { return server->ReceivedCount() == 2; }, 5));
    ASSERT_TRUE(H().LoadScene("Level"));  // a scene that fetches nothing itself
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(driver->Until([&] { return std::chrono::steady_clock::now() - start > 2s; }, 10));
    EXPECT_FALSE(H().LogContains("a card that comes too late"));
    EXPECT_EQ(driver->Game(), nullptr);
}

// A device that received cards before deals a round from them whichever way
// the fetch fails, with the cards its group has not played; a server that
// answers, even with nothing, is taken at its word.
class OfflineDeal : public GameFixture {};

TEST_F(OfflineDeal, EveryFailedFetchDealsTheKeptCardsAndAnAnswerNever) {
    struct Case {
        const char* name;
        engine::HttpResult answer;
        bool offline;
    };
    const Case cases[] = {
        {"no connection", {"Could not connect to server", 0, "", false}, true},
        {"a time-out", {"Timeout was reached", 0, "", true}, true},
        {"a server error", {"", 503, "busy", false}, true},
        {"a captive portal", {"", 200, "<html>log in</html>", false}, true},
        {"an empty list", {"", 200, "[]", false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        harness.reset();
        driver.reset();
        auto answer = std::make_shared<engine::HttpResult>(Ok(CardsJson(MakeCards(0, 1, 10))));
        AnswerContentWith([answer](const engine::HttpRequest&) { return std::optional(*answer); });
        Start();
        LoadGame();
        CloseNewRound();
        const auto first = PlayCards(3);
        ASSERT_EQ(Session().round, 2);
        *answer = c.answer;
        LoadGame();
        H().Step(3);
        EXPECT_EQ(driver->NoticeShown(), !c.offline);
        EXPECT_EQ(H().IsActive("Canvas/NewRound/Panel/OfflineMark"), c.offline);
        if (!c.offline) continue;
        ASSERT_EQ(Session().ChallengeList.size(), 10u);
        CloseNewRound();
        for (const auto& statement : PlayCards(3))
            EXPECT_EQ(std::count(first.begin(), first.end(), statement), 0) << statement << " came again";
    }
}

}  // namespace
