// The card view's report flag on the headless game with a scripted server:
// which cards carry it, what a report posts for each, what the player reads
// after it, and that a failed report leaves the game as it was.
#include <gtest/gtest.h>

#include <string>

#include "app/cards/ReportCard.h"
#include "app/cards/SelectCard.h"
#include "app/cards/ShowCard.h"
#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/Engine.h"
#include "engine/core/Object.h"
#include "engine/core/Screen.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Text.h"

namespace {

using ChallengeClass::TamskChallenge;

constexpr const char* kWriter = "4815162342000000001";
constexpr const char* kFlag = "Canvas/CardView/ReportFlag/Flag";
constexpr const char* kReasons = "Canvas/CardView/ReportFlag/Reasons";
constexpr const char* kNote = "Canvas/CardView/ReportFlag/Note";

bool IsReport(const engine::HttpRequest& request) {
    return StatementOf(request).starts_with("INSERT INTO Card_report");
}

class ReportFlag : public GameFixture {
protected:
    // The game opened on the table; reports are answered with report.
    void Open(engine::HttpResult report = Ok("1"), const GameSetup& setup = {}) {
        Start(setup);
        reportAnswer = report;
        const auto content = http->responder;
        http->responder = [this, content](const engine::HttpRequest& request) {
            return IsReport(request) ? std::optional(reportAnswer) : content(request);
        };
        GameData::SetWriterId(kWriter);
        LoadGame();
        CloseNewRound();
    }
    // Opens the next card as one of mode; a custom card is the one written
    // in row `row`.
    void OpenCard(int mode, int row = 0) {
        if (driver->NewRoundShown()) CloseNewRound();
        if (mode == -2) Session().CustomList = {{row, "a card we wrote", "English", 1}};
        auto cards = driver->TappableDeckCards();
        ASSERT_FALSE(cards.empty());
        cards.back()->GetComponent<SelectCard>()->InitCard(mode);
        cards.back()->SetName("Chosen");
        ASSERT_TRUE(H().Tap("Canvas/Table/Deck/Chosen"));
        WaitOpen();
    }
    std::vector<std::string> Reports() {
        std::vector<std::string> sent;
        for (const auto& r : http->posted)
            if (IsReport(r)) sent.push_back(StatementOf(r));
        return sent;
    }
    std::string Shown(const char* term) { return H().GetEngine().GetLocalization().Text(term); }
    // Reports the open card for the reason whose button is named so, and
    // lets the answer arrive.
    void ReportFor(const char* reason) {
        ASSERT_TRUE(H().Tap(kFlag));
        ASSERT_TRUE(H().IsActive(kReasons));
        ASSERT_TRUE(H().Tap(std::string(kReasons) + "/Panel/" + reason));
        H().Step(3);
    }

    engine::HttpResult reportAnswer;
};

TEST_F(ReportFlag, EachCardReportsItsOwnRowAndTheRateUsCardHasNoFlag) {
    Open();
    const std::string writer = kWriter;
    // A device that has no writer id yet has no flag to offer.
    GameData::SetWriterId("");
    OpenCard(0);
    EXPECT_EQ(H().Find("Canvas/CardView/ReportFlag"), nullptr);
    CloseCard();
    GameData::SetWriterId(writer);

    OpenCard(0);
    const int catalogueId = Session().currentChallenge.id;
    ASSERT_TRUE(H().IsActive(kFlag));
    EXPECT_FALSE(H().IsActive(kReasons));
    ReportFor("Offensive");
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0], "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('" + writer +
                                "', 'Quorbel', " + std::to_string(catalogueId) + ", 'offensive')");
    EXPECT_TRUE(H().IsActive("Canvas/CardView")) << "a report leaves the card open";
    CloseCard();

    OpenCard(-2, 4711);
    EXPECT_EQ(Session().currentChallenge.id, -1);
    ASSERT_TRUE(H().IsActive(kFlag));
    ReportFor("WrongLanguage");
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[1], "INSERT INTO Card_report (user, cardtable, card, reason) VALUES ('" + writer +
                                "', 'QuorbelFromUser', 4711, 'wrong-language')");
    CloseCard();

    OpenCard(-1);
    EXPECT_EQ(H().Find("Canvas/CardView/ReportFlag"), nullptr) << "the rate-us card can be reported";
    CloseCard();
    EXPECT_EQ(Reports().size(), 2u);
}

TEST_F(ReportFlag, AStoredReportThanksAndTheCardStaysReportedOnThisDevice) {
    Open();
    OpenCard(-2, 52);
    EXPECT_EQ(TextAt(std::string(kFlag) + "/Label"), Shown("Gameplay/Report"));
    EXPECT_FALSE(H().IsActive(kNote));
    ReportFor("Nonsense");
    EXPECT_TRUE(H().IsActive(kNote));
    EXPECT_EQ(TextAt(kNote), Shown("Gameplay/ReportThanks"));
    EXPECT_EQ(TextAt(std::string(kFlag) + "/Label"), Shown("Gameplay/Reported"));
    EXPECT_TRUE(H().IsActive(std::string(kFlag) + "/Done"));
    // A second tap offers nothing more.
    ASSERT_TRUE(H().Tap(kFlag));
    EXPECT_FALSE(H().IsActive(kReasons));
    CloseCard();
    EXPECT_EQ(Session().iChallengeInRoundProgress, 2);

    // The same custom card dealt again: its flag says it was reported and
    // sends nothing more; another card of the group can still be reported.
    OpenCard(-2, 52);
    EXPECT_EQ(TextAt(std::string(kFlag) + "/Label"), Shown("Gameplay/Reported"));
    EXPECT_FALSE(H().IsActive(kNote));
    ASSERT_TRUE(H().Tap(kFlag));
    EXPECT_FALSE(H().IsActive(kReasons));
    CloseCard();
    EXPECT_EQ(Reports().size(), 1u);
    OpenCard(-2, 53);
    EXPECT_EQ(TextAt(std::string(kFlag) + "/Label"), Shown("Gameplay/Report"));
}

// In a landscape window the flag stands on the skip row, after the skip
// button and level with it, and its thanks line goes under that row, clear
// of the window's edge.
TEST_F(ReportFlag, InALandscapeWindowTheFlagJoinsTheSkipRow) {
    for (engine::Vec2 window : {engine::Vec2{1280, 720}, engine::Vec2{2379, 1071}}) {
        SCOPED_TRACE(std::to_string(int(window.x)));
        driver.reset();
        harness.reset();
        GameSetup setup;
        setup.screen = window;
        setup.language = "French";  // its thanks run longest
        Open(Ok("1"), setup);
        OpenCard(0);
        ReportFor("Nonsense");
        ASSERT_TRUE(H().IsActive("Canvas/CardView/Aside/SkipButton"));
        const auto skip = H().Find("Canvas/CardView/Aside/SkipButton")->GetTransform().WorldQuad();
        const auto flag = H().Find(kFlag)->GetTransform().WorldQuad();
        const auto note = H().Find(kNote)->GetTransform().WorldQuad();
        const float unit = window.y / 540;
        EXPECT_GE(flag.corner[0].x, skip.corner[1].x + 8 * unit) << "after the skip button";
        EXPECT_NEAR(flag.corner[0].y + flag.corner[3].y, skip.corner[0].y + skip.corner[3].y, 1.0f)
            << "level with it";
        EXPECT_GE(note.corner[0].y, skip.corner[3].y) << "the thanks under the row";
        const auto* text = H().Find(kNote)->GetComponent<engine::Text>();
        ASSERT_NE(text, nullptr);
        const float drawn =
            (note.corner[1].x - note.corner[0].x) /
            (H().Find(kNote)->GetTransform().RectSize().x * H().GetEngine().GetScreen().CanvasScale());
        const auto& laid = text->CurrentLayout();
        EXPECT_LE(note.corner[0].y + (laid.bounds.y + laid.bounds.h) * drawn, window.y - 24 * unit)
            << "clear of the window's bottom edge";
        EXPECT_LE(flag.corner[1].x, window.x - 24 * unit);
        CloseCard();
    }
}

TEST_F(ReportFlag, AReportNotStoredSaysSoQuietlyAndTheGameGoesOn) {
    struct Case {
        const char* name;
        engine::HttpResult answer;
        const char* note;
    };
    engine::HttpResult unreachable;
    unreachable.transportError = "Could not connect";
    engine::HttpResult refused;
    refused.status = 409;
    refused.body = "refused: the card is not there or hidden";
    const Case cases[] = {
        {"no answer", unreachable, "Gameplay/ReportFailed"},
        {"refused", refused, "Gameplay/ReportRefused"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(c.answer);
        OpenCard(0);
        ReportFor("Other");
        ASSERT_EQ(Reports().size(), 1u);
        EXPECT_EQ(TextAt(kNote), Shown(c.note));
        EXPECT_EQ(TextAt(std::string(kFlag) + "/Label"), Shown("Gameplay/Report")) << "shown as reported";
        EXPECT_FALSE(ReportCard::WasReported(H().GetEngine().GetSettings(),
                                             {"Quorbel", Session().currentChallenge.id}));
        // The player may try again, or just play on.
        ASSERT_TRUE(H().Tap(kFlag));
        EXPECT_TRUE(H().IsActive(kReasons));
        ASSERT_TRUE(H().Tap(std::string(kReasons) + "/Panel/Cancel"));
        EXPECT_FALSE(H().IsActive(kReasons));
        CloseCard();
        EXPECT_EQ(Session().iChallengeInRoundProgress, 2);
        EXPECT_EQ(Reports().size(), 1u);
        TearDown();
        SetUp();
    }
}

TEST_F(ReportFlag, AnAnswerAfterTheCardClosedIsStillKept) {
    Open();
    http->responder = [content = http->responder](const engine::HttpRequest& request) {
        return IsReport(request) ? std::nullopt : content(request);
    };
    OpenCard(0);
    const int id = Session().currentChallenge.id;
    ReportFor("Offensive");
    CloseCard();
    http->Release(IsReport, Ok("1"));
    H().Step(2);
    EXPECT_TRUE(ReportCard::WasReported(H().GetEngine().GetSettings(), {"Quorbel", id}));
}

}  // namespace
