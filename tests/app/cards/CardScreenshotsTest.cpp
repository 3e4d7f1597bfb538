// Pictures of what a group sees of the cards' settings, in both languages and
// at the shapes we fit, saved under the build folder (screenshots/cards/) for
// people to look at: the teen choice of the age panel, a soft card (with the
// soft new-round screen), a round-5 card of each form, the rate-us card, the
// skip button, the last card shown again, the main menu's resume offer and a
// card's report flag with its list of reasons.
// Each is checked not to be blank, to keep every part inside the window and
// to show its text whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/ScreenShapes.h"
#include "app/cards/SelectCard.h"
#include "app/data/GameData.h"
#include "app/menus/MenuWorld.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "common/Screenshots.h"
#include "common/ServerProcess.h"
#include "engine/render/Bitmap.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

using ChallengeClass::TamskChallenge;

struct ScreenCase {
    const char* language;
    engine::Vec2 size;
};

void PrintTo(const ScreenCase& c, std::ostream* os) {
    *os << c.language << " at " << c.size.x << " x " << c.size.y;
}

// Statements of the fixture's own, one a kind, in each language.
struct Statements {
    std::string soft;
    std::vector<std::pair<const char*, std::string>> round5;  // form, statement
};

const Statements& For(const std::string& language) {
    static const Statements english = {
        "Everyone who has never been on a plane scores a point; the others do ten jumping jacks.",
        {{"ever", "Who has ever fallen asleep at the cinema?"},
         {"now", "Who is wearing something borrowed right now?"},
         {"week", "Who has sent a voice message this week?"},
         {"can", "Who can whistle with two fingers? Show us!"}}};
    // U+202F before ? and !, the typographic apostrophe.
    static const Statements french = {
        "Tous ceux qui n\u2019ont jamais pris l\u2019avion marquent un point\u202f; les autres font dix "
        "sauts sur place.",
        {{"ever", "Qui s\u2019est d\u00e9j\u00e0 endormi au cin\u00e9ma\u202f?"},
         {"now", "Qui porte en ce moment quelque chose d\u2019emprunt\u00e9\u202f?"},
         {"week", "Qui a envoy\u00e9 un message vocal cette semaine\u202f?"},
         {"can", "Qui sait siffler avec deux doigts\u202f? Montrez-nous\u202f!"}}};
    return language == "French" ? french : english;
}

std::filesystem::path Folder(const ScreenCase& c) {
    return testshots::Folder(std::filesystem::path("cards") /
                             (std::string(c.language) + "-" + screenshapes::Name(c.size)));
}

void ExpectShot(engine::Harness& h, const ScreenCase& c, const std::string& name) {
    ASSERT_TRUE(testshots::SaveAndCheck(h, Folder(c) / (name + ".png"), testshots::ShotCheck::Colours(20)));
    screenshapes::ExpectInsideWindow(*h.Find("Canvas"), c.size, name);
}

void ExpectWhole(const engine::Harness& h, const std::string& path, const std::string& what) {
    const engine::Object* object = h.Find(path);
    ASSERT_NE(object, nullptr) << path;
    const auto* label = object->GetComponent<engine::Text>();
    ASSERT_NE(label, nullptr) << path;
    EXPECT_TRUE(label->CurrentLayout().fits) << what << ": \"" << label->GetText() << "\" is cut";
}

class CardScreens : public GameFixture, public ::testing::WithParamInterface<ScreenCase> {
protected:
    void StartGame() {
        GameSetup setup;
        setup.language = GetParam().language;
        setup.screen = GetParam().size;
        Start(setup);
        LoadGame();
        driver->Wait(0.3);  // the panel has grown into place
    }
    // Deals this statement next and opens a deck card of pack 0 (or the
    // rate-us card, mode -1, whose text is the game's own).
    void OpenCard(int mode, const std::string& statement = {}) {
        if (mode >= 0) {
            TamskChallenge card;
            card.id = nextId++;
            card.mode = mode;
            card.question = statement;
            Session().ChallengeList = {card};
        }
        auto cards = driver->TappableDeckCards();
        ASSERT_FALSE(cards.empty());
        engine::Object& deck = *cards.back();
        deck.GetComponent<SelectCard>()->InitCard(mode);
        deck.SetName("Chosen");
        ASSERT_TRUE(H().Tap("Canvas/Table/Deck/Chosen"));
        WaitOpen();
        driver->Wait(0.2);
        if (mode >= 0) {
            EXPECT_EQ(Statement(), statement);
        } else {
            EXPECT_FALSE(Statement().empty());
        }
        ExpectWhole(H(), "Canvas/CardView/CardChallenge/CardUp/Content", "the statement");
    }
};

TEST_P(CardScreens, TheTeenChoiceOfTheAgePanel) {
    const auto& c = GetParam();
    menutest::MenuWorld world(c.size);
    world.E().GetLocalization().SetLanguage(c.language);
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    for (const char* name : {"Camille", "Jo"}) ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", name));
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step(2);
    const std::string caption = "Canvas/AgePanel/Background/teen/Caption";
    EXPECT_EQ(h.TextOf(caption).Value(), world.E().GetLocalization().Text("Level/teendesc"));
    ExpectWhole(h, caption, "the teen line");
    ASSERT_NO_FATAL_FAILURE(ExpectShot(h, c, "age-panel"));
}

TEST_P(CardScreens, TheRulesAndTheRankingInSoftMode) {
    const auto& c = GetParam();
    menutest::MenuWorld world(c.size);
    world.E().GetLocalization().SetLanguage(c.language);
    world.E().GetSettings().SetInt("AgeSelectedAdult", 1);
    GameData::SetSoft(true);
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("Level"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/settings/Tuto_btn"));
    h.Step(2);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(h, c, "soft-rules"));
    GameData::SetPlayersList({std::make_shared<PlayerClass::Player>("Ann", "", 3),
                              std::make_shared<PlayerClass::Player>("Bob", "", 4)});
    ASSERT_TRUE(h.LoadScene("Gameover"));
    h.Step(2);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(h, c, "soft-ranking"));
    // Forfeits, not sips: no drink pictured under the amount; the title in
    // the titles' gold at the size of the others, not shrunk.
    const auto* icon = h.Find("Canvas/safearea/Result/Drinks/Drink1");
    ASSERT_NE(icon, nullptr);
    EXPECT_NE(icon->GetComponent<engine::Image>()->GetSprite(), "UI/Icons/Drink");
    const auto* title = h.Find("Canvas/safearea/Title")->GetComponent<engine::Text>();
    EXPECT_EQ(title->GetColor(), (engine::Color{1, 0.788f, 0.29f, 1}));
    EXPECT_GE(title->CurrentLayout().pixelSize, static_cast<int>(title->Style().pixelSize * 0.8f));
}

TEST_P(CardScreens, ASoftCardAndTheRateUsCard) {
    GameData::SetSoft(true);
    StartGame();
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "soft-new-round"));
    CloseNewRound();
    OpenCard(0, For(GetParam().language).soft);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "soft-card"));
    CloseCard();
    OpenCard(-1);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "rate-us-soft"));
    CloseCard();
    GameData::SetSoft(false);
    OpenCard(-1);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "rate-us"));
    CloseCard();
}

TEST_P(CardScreens, ARoundFiveCardOfEachForm) {
    StartGame();
    CloseNewRound();
    // On to the last round: this round's last card ends it.
    Session().round = 4;
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1, 0);
    ASSERT_EQ(Session().round, 5);
    CloseNewRound();
    bool tips = true;
    for (const auto& [form, statement] : For(GetParam().language).round5) {
        SCOPED_TRACE(form);
        OpenCard(0, statement);
        ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), std::string("round5-") + form));
        CloseCard();
        ASSERT_TRUE(driver->DashboardShown());
        if (tips) {
            ASSERT_TRUE(driver->TapTipsAway());
            tips = false;
        }
        ASSERT_TRUE(driver->TapRow(1));
        ASSERT_TRUE(driver->Submit());
        driver->Wait(0.3);
    }
}

TEST_P(CardScreens, TheSkipButtonTheLastCardAgainAndTheResumeOffer) {
    StartGame();
    GameData::SavePlayers();
    CloseNewRound();
    OpenCard(0, For(GetParam().language).round5.front().second);
    ExpectWhole(H(), "Canvas/CardView/Aside/SkipButton/Label", "the skip button");
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "card-skip"));
    CloseCard();
    ExpectWhole(H(), "Canvas/LastCard/Label", "the last card's offer");
    {
        // The offer keeps the safe margin from the window's edges.
        const engine::Vec2 window = GetParam().size;
        const float margin = 24 * std::min(window.x, window.y) / 540;
        const auto offer = H().Find("Canvas/LastCard")->GetTransform().WorldQuad();
        EXPECT_LE(offer.corner[2].y, window.y - margin + 0.5f)
            << "the last card's offer near the bottom edge";
        EXPECT_GE(offer.corner[0].x, margin - 0.5f);
        EXPECT_LE(offer.corner[2].x, window.x - margin + 0.5f);
    }
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "table-last-card"));
    ASSERT_TRUE(H().Tap("Canvas/LastCard"));
    driver->Wait(0.2);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "last-card-again"));
    CloseCard();

    // The game is kept: the main menu offers it beside a new one.
    ASSERT_TRUE(H().LoadScene("MainMenu"));
    H().Step(2);
    if (H().IsActive("Canvas/Warning/Background/ok_btn")) {
        ASSERT_TRUE(H().Tap("Canvas/Warning/Background/ok_btn"));
    }
    driver->Wait(0.3);
    ASSERT_TRUE(H().IsActive("Canvas/safearea/resume_btn"));
    ExpectWhole(H(), "Canvas/safearea/resume_btn/Label", "the resume offer");
    // The roster makes room for it rather than showing its rows under it.
    EXPECT_FALSE(screenshapes::Overlap(*H().Find("Canvas/safearea/players_container/Scroll View"),
                                       *H().Find("Canvas/safearea/resume_btn")))
        << "the roster runs under the resume offer";
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "resume-offer"));
}

TEST_P(CardScreens, TheReportListAndItsThanks) {
    GameData::SetWriterId("4815162342000000002");
    StartGame();
    CloseNewRound();
    OpenCard(0, For(GetParam().language).round5[0].second);
    const std::string flag = "Canvas/CardView/ReportFlag/Flag";
    ExpectWhole(H(), flag + "/Label", "the flag");
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "report-flag"));
    ASSERT_TRUE(H().Tap(flag));
    const std::string panel = "Canvas/CardView/ReportFlag/Reasons/Panel";
    for (const char* part : {"/Title", "/Offensive/Label", "/Nonsense/Label", "/WrongLanguage/Label",
                             "/Other/Label", "/Cancel/Label"})
        ExpectWhole(H(), panel + part, part);
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "report-reasons"));
    ASSERT_TRUE(H().Tap(panel + "/Offensive"));
    driver->Wait(0.2);
    ExpectWhole(H(), "Canvas/CardView/ReportFlag/Note", "the thanks");
    ExpectWhole(H(), flag + "/Label", "the flag once reported");
    ASSERT_NO_FATAL_FAILURE(ExpectShot(H(), GetParam(), "report-thanks"));
    CloseCard();
}

std::vector<ScreenCase> Cases() {
    std::vector<ScreenCase> cases;
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}})
            cases.push_back({language, size});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Looks, CardScreens, ::testing::ValuesIn(Cases()), [](const auto& info) {
    return std::string(info.param.language) + screenshapes::Name(info.param.size);
});

}  // namespace
