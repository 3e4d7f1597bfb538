// A long name and a name with emoji in every row that shows a name: the
// roster, the round-5 dashboard and the ranking. Each is one line inside its
// row, never below the smallest type a group reads (18 units), cut with "…"
// where the row is too short, and its emoji are drawn.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/data/GameData.h"
#include "app/session/GameFixture.h"
#include "app/session/GameManage.h"
#include "engine/core/Object.h"
#include "engine/render/Resources.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Text.h"

namespace {

const std::string kLongName = "Marie-Christine de la Fontaine";  // as long as the name field takes
const std::string kEmojiName = "Zo\u00E9 \U0001F389\U0001F600";

class NameRows : public GameFixture, public ::testing::WithParamInterface<engine::Vec2> {
protected:
    // The name label of every shown row under list, checked as drawn.
    void ExpectNamesInside(const std::string& list, const std::string& where) {
        const engine::Object* content = H().Find(list);
        ASSERT_NE(content, nullptr) << list;
        const float unit = GetParam().x / 540;  // a portrait window: the canvas's pixels a unit
        int checked = 0;
        for (size_t i = 0; i < content->ChildCount(); ++i) {
            const engine::Object* row = content->Child(i);
            const engine::Object* label = row->ActiveSelf() ? row->Find("Text") : nullptr;
            const auto* text = label ? label->GetComponent<engine::Text>() : nullptr;
            if (!text || (text->GetText() != kLongName && text->GetText() != kEmojiName)) continue;
            SCOPED_TRACE(where + ": " + text->GetText());
            ++checked;
            const engine::TextLayout& laid = text->CurrentLayout();
            ASSERT_EQ(laid.lines.size(), 1u) << "broken over lines";
            EXPECT_TRUE(laid.fits);
            EXPECT_GE(laid.pixelSize, static_cast<int>(18 * unit)) << "below the smallest type";
            const auto box = label->GetTransform().WorldQuad();
            const auto frame = row->GetTransform().WorldQuad();
            EXPECT_GE(box.corner[0].x + laid.bounds.x, frame.corner[0].x - 0.5f) << "past the row's left end";
            EXPECT_LE(box.corner[0].x + laid.bounds.x + laid.bounds.w, frame.corner[1].x + 0.5f)
                << "past the row's right end";
            const std::string& shown = laid.lines[0].text;
            if (shown != text->GetText()) {
                EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
            }
            if (text->GetText() == kEmojiName) {
                auto& resources = H().GetEngine().GetResources();
                const auto runs = engine::SplitRuns(resources.GetFont(laid.face, laid.pixelSize),
                                                    resources.GetSymbolFont(laid.pixelSize), shown);
                bool symbols = false;
                for (const auto& run : runs) symbols = symbols || run.symbols;
                EXPECT_TRUE(symbols) << "the emoji come from the symbol font";
            }
        }
        EXPECT_EQ(checked, 2) << where << ": both names shown";
    }
};

TEST_P(NameRows, StayOnOneReadableLineInsideTheirRows) {
    GameSetup setup;
    setup.screen = GetParam();
    setup.players = {kLongName, kEmojiName, "Bob"};
    AnswerContentWith([&](const engine::HttpRequest&) { return Ok(CardsJson(MakeCards(0, 1, 30))); });
    Start(setup);
    GameData::SavePlayers();  // the roster reads them back from the file

    ASSERT_TRUE(H().LoadScene("MainMenu"));
    H().Step(2);
    ASSERT_NO_FATAL_FAILURE(
        ExpectNamesInside("Canvas/safearea/players_container/Scroll View/Viewport/Content", "roster"));

    LoadGame();
    Session().round = 4;
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    CloseNewRound();
    PlayCards(1);
    ASSERT_EQ(Session().round, 5);
    CloseNewRound();
    Session().iChallengeInRoundProgress = Session().iChallengeInRoundMax;
    PlayCards(1);
    ASSERT_TRUE(driver->DashboardShown());
    H().Step(2);
    ASSERT_NO_FATAL_FAILURE(
        ExpectNamesInside("Canvas/Round5PlayerPanel/Card/Scroll View_player/Viewport/Content", "dashboard"));

    // Both marked: they share the ranking's first page.
    ASSERT_TRUE(driver->TapTipsAway());
    ASSERT_TRUE(driver->TapRow(1));
    ASSERT_TRUE(driver->TapRow(2));
    ASSERT_TRUE(driver->Submit());
    ASSERT_TRUE(driver->Until([&] { return driver->RankingShown(); }, 2));
    H().Step(2);
    ASSERT_NO_FATAL_FAILURE(
        ExpectNamesInside("Canvas/safearea/Result/Scroll View/Viewport/Content", "ranking"));
}

INSTANTIATE_TEST_SUITE_P(Shapes, NameRows,
                         ::testing::Values(engine::Vec2{540, 960}, engine::Vec2{1000, 2100}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.x)) + "x" +
                                    std::to_string(static_cast<int>(info.param.y));
                         });

}  // namespace
