// The game-over ranking as the group sees it: pages of one sip amount each,
// paged with next and previous, and the way back to the pack screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DashboardHost.h"
#include "app/ScreenShapes.h"
#include "app/data/GameData.h"
#include "app/data/TableRules.h"
#include "app/players/GameOverManager.h"
#include "common/Screenshots.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/core/Screen.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/TextLayout.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace {

using scoringtest::Ok;

// Loads the "Gameover" scene in a harness and checks the ranking through what it shows: header,
// rows, drinks, dots, scroll bar and pictures. Each test puts a roster into GameData, then any
// flags, sip cap or language, and only then loads the scene, which opens on its first page; taps
// on Next or Previous move on from there. Expected pages follow from one sum: sips are half the
// points rounded up, then held to the cap if there is one. GameData is static and shared by all
// tests, so they reset it around their work.
constexpr const char* Header = "Canvas/safearea/Result/SipAmountText";
constexpr const char* Rows = "Canvas/safearea/Result/Scroll View/Viewport/Content";
constexpr const char* Drinks = "Canvas/safearea/Result/Drinks";
constexpr const char* Dots = "Canvas/safearea/Result/PageDots";
constexpr const char* Next = "Canvas/safearea/Result/NextButton";
constexpr const char* Previous = "Canvas/safearea/Result/PreviousButton";

// What the rows on show read, top to bottom: each name and its mark.
std::vector<std::string> RowsRead(const engine::Harness& harness) {
    // A list that is not found reads as no rows. Rows that are inactive or waiting to be destroyed
    // are passed over, since they can still be children of the list after a page change.
    std::vector<std::string> rows;
    const engine::Object* content = harness.Find(Rows);
    for (size_t i = 0; content && i < content->ChildCount(); ++i) {
        const engine::Object* row = content->Child(i);
        if (row->ActiveSelf() && !row->IsDestroyPending()) rows.push_back(GameOverManager::RowReads(*row));
    }
    return rows;
}

// Header and rows are compared as one value, so a mismatch reports the whole page and not just the
// part that differs.
struct Page {
    std::string header;
    std::vector<std::string> rows;
    friend bool operator==(const Page&, const Page&) = default;
};

// GoogleTest finds this operator because it shares Page's namespace, and uses it in failure
// messages: a page prints as "2 sips" [ Ben Cleo ] rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Page& page) {
    out << "\"" << page.header << "\" [";
    for (const auto& row : page.rows) out << " " << row;
    return out << " ]";
}

// GoogleTest builds a new fixture for each test, so assets, engine and settings start afresh,
// while the static GameData would carry over without the two resets.
class GameOverTest : public ::testing::Test {
protected:
    void SetUp() override { GameData::Reset(); }
    void TearDown() override { GameData::Reset(); }

    Page Shown() const { return {harness.TextOf(Header).Value(), RowsRead(harness)}; }

    // Must stay declared before harness: members are built in this order, and the harness takes
    // its options from the assets. Destruction runs the other way, so the folder outlives the
    // engine using it.
    scoringtest::HostAssets assets;
    engine::Harness harness{scoringtest::Options(assets)};
};

// Pages in the order the screen shows them: the first page, then each press
// of Next from there; then, from the first page again, each press of Previous.
struct PagingCase {
    const char* name;
    std::vector<std::pair<std::string, int>> roster;
    // Entry 0 is the page after loading, before any tap; entry i is the page after i taps. A walk
    // around all pages therefore has one entry more than there are pages, the last equal to the
    // first.
    std::vector<Page> nextWalk;
    std::vector<Page> previousWalk;
};

// Loads the scene anew for both walks of a case, so Previous also starts from the first page and
// not from where Next ended.
TEST_F(GameOverTest, PagesGoThroughTheSipAmountsOneGroupAPage) {
    // In the mixed case 0, 3, 3 and 8 points make 0, 2, 2 and 4 sips. The ranking opens on 2, the
    // smallest amount above zero, goes up to 4, wraps round to 0 and comes back to 2; Previous
    // takes the same ring backwards. With nobody above zero, the page of 0 is the first and only
    // one.
    const std::vector<PagingCase> cases = {
        {"mixed, the smallest amount of at least one first",
         {{"Ann", 0}, {"Ben", 3}, {"Cleo", 3}, {"Dan", 8}},
         {{"2 sips", {"Ben", "Cleo"}}, {"4 sips", {"Dan"}}, {"0 sip", {"Ann"}}, {"2 sips", {"Ben", "Cleo"}}},
         {{"2 sips", {"Ben", "Cleo"}}, {"0 sip", {"Ann"}}, {"4 sips", {"Dan"}}, {"2 sips", {"Ben", "Cleo"}}}},
        {"ties of different points share a page in roster order",
         {{"Eve", 4}, {"Finn", 1}, {"Gus", 3}, {"Hana", 2}},
         {{"1 sip", {"Finn", "Hana"}}, {"2 sips", {"Eve", "Gus"}}, {"1 sip", {"Finn", "Hana"}}},
         {{"1 sip", {"Finn", "Hana"}}, {"2 sips", {"Eve", "Gus"}}}},
        {"every amount of a game, points rounded up to half",
         {{"p1", 1}, {"p2", 2}, {"p3", 3}, {"p4", 4}, {"p5", 5}, {"p6", 6}, {"p7", 7}, {"p8", 8}},
         {{"1 sip", {"p1", "p2"}},
          {"2 sips", {"p3", "p4"}},
          {"3 sips", {"p5", "p6"}},
          {"4 sips", {"p7", "p8"}},
          {"1 sip", {"p1", "p2"}}},
         {{"1 sip", {"p1", "p2"}}, {"4 sips", {"p7", "p8"}}}},
        {"one player", {{"Solo", 5}}, {{"3 sips", {"Solo"}}, {"3 sips", {"Solo"}}}, {{"3 sips", {"Solo"}}}},
        {"everybody on 0 points stays on the page of 0",
         {{"Ann", 0}, {"Ann", 0}, {"Bo", 0}},
         {{"0 sip", {"Ann", "Ann", "Bo"}}, {"0 sip", {"Ann", "Ann", "Bo"}}},
         {{"0 sip", {"Ann", "Ann", "Bo"}}}},
        {"empty roster: an empty page without an amount, and paging ends",
         {},
         {{"", {}}, {"", {}}},
         {{"", {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scoringtest::SetRoster(c.roster);
        // Iterates over the addresses of the two walks, not copies, because the tap below tells
        // them apart by comparing addresses.
        for (const auto* walk : {&c.nextWalk, &c.previousWalk}) {
            ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
            for (size_t i = 0; i < walk->size(); ++i) {
                if (i > 0) {
                    ASSERT_TRUE(Ok(harness.Tap(walk == &c.nextWalk ? Next : Previous)));
                }
                EXPECT_EQ(Shown(), (*walk)[i]) << "page " << i;
            }
        }
    }
}

// Under a sip cap the pages are of the capped sips and a row says when the
// cap held sips back; a player who does not drink is on the page of the sips
// their points make, with their points.
TEST_F(GameOverTest, TheCapAndThePlayersWhoDoNotDrinkShowOnTheirPages) {
    struct Case {
        const char* name;
        // The value stored under kSipCapKey; 0 stands for no cap.
        int cap;
        std::vector<std::pair<std::string, int>> roster;
        // Names from the roster. The flag is matched by name, so players sharing a name would all
        // get it.
        std::vector<std::string> notDrinking;
        std::vector<Page> nextWalk;
    };
    // With a cap of 2, Ann's 8 points make 4 sips and Ben's 5 make 3, both held to 2 and marked.
    // Cleo's 4 points make exactly 2, so nothing was held back and she has no mark. In the last
    // case 7 points make 4 sips, held to 1 for both players, yet Ann's row carries the
    // not-drinking mark alone.
    const std::vector<Case> cases = {
        {"a cap of 2 gathers everyone above it on its page",
         2,
         {{"Ann", 8}, {"Ben", 5}, {"Cleo", 4}, {"Dan", 1}},
         {},
         {{"1 sip", {"Dan"}},
          {"2 sips", {"Ann · cap reached", "Ben · cap reached", "Cleo"}},
          {"1 sip", {"Dan"}}}},
        {"no cap: pages as always",
         0,
         {{"Ann", 8}, {"Ben", 3}},
         {},
         {{"2 sips", {"Ben"}}, {"4 sips", {"Ann"}}}},
        {"a non-drinker on the page of their sips, with points",
         0,
         {{"Ann", 5}, {"Ben", 6}, {"Cleo", 0}},
         {"Ben"},
         {{"3 sips", {"Ann", "Ben · not drinking · 6 pts"}}, {"0 sip", {"Cleo"}}}},
        {"a capped non-drinker is marked as not drinking only",
         1,
         {{"Ann", 7}, {"Ben", 7}},
         {"Ann"},
         {{"1 sip", {"Ann · not drinking · 7 pts", "Ben · cap reached"}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scoringtest::SetRoster(c.roster);
        // Has to follow SetRoster, which replaces the players, and come before the scene is
        // loaded, so that the ranking finds the flags in place.
        for (const auto& player : GameData::PlayersList()) {
            player->notDrinking =
                std::find(c.notDrinking.begin(), c.notDrinking.end(), player->name) != c.notDrinking.end();
        }
        // Written for every case, 0 included: the cases share one harness, and the cap of the case
        // before would otherwise still be in its settings.
        harness.GetEngine().GetSettings().SetInt(table_rules::kSipCapKey, c.cap);
        ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
        for (size_t i = 0; i < c.nextWalk.size(); ++i) {
            if (i > 0) {
                ASSERT_TRUE(Ok(harness.Tap(Next)));
            }
            EXPECT_EQ(Shown(), c.nextWalk[i]) << "page " << i;
        }
    }
}

// The page's picture: as many drinks as sips (a sign that is no drink for
// the lucky ones on 0), and a dot per page with the page on show in gold.
TEST_F(GameOverTest, EachPageShowsItsSipsAsDrinksAndWhichPageItIs) {
    // Collects the active children that are not about to be destroyed, so icons left over from the
    // page before do not count. The path must exist, as the parent is used without a check. The
    // pointers are gathered anew after each tap because paging may replace the icons.
    const auto shownIcons = [this](const char* path) {
        std::vector<const engine::Object*> icons;
        const engine::Object* parent = harness.Find(path);
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            const auto* icon = parent->Child(i);
            if (icon->ActiveSelf() && !icon->IsDestroyPending()) icons.push_back(icon);
        }
        return icons;
    };
    // Joins the names of all gold dots, so the comparison also fails when two are gold
    // ("Dot3Dot4") or none is (an empty string).
    const auto goldDot = [&]() -> std::string {
        std::string gold;
        for (const auto* dot : shownIcons(Dots)) {
            // Gold is told from paler dots by its low blue, and the alpha bound leaves out faint
            // ones.
            const auto colour = dot->GetComponent<engine::Image>()->GetColor();
            if (colour.a > 0.9f && colour.b < 0.5f) gold += dot->Name();
        }
        return gold;
    };
    // 0, 5 and 8 points make 0, 3 and 4 sips, so the ranking opens on 3. A dot is named after its
    // page's sips, not its position: the first page on show has "Dot3".
    scoringtest::SetRoster({{"Ann", 0}, {"Ben", 5}, {"Cleo", 8}});
    ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
    ASSERT_EQ(harness.TextOf(Header).Value(), "3 sips");
    EXPECT_EQ(shownIcons(Drinks).size(), 3u);
    EXPECT_EQ(shownIcons(Dots).size(), 3u) << "three groups, three pages";
    EXPECT_EQ(goldDot(), "Dot3");

    ASSERT_TRUE(Ok(harness.Tap(Next)));
    ASSERT_EQ(harness.TextOf(Header).Value(), "4 sips");
    EXPECT_EQ(shownIcons(Drinks).size(), 4u);
    EXPECT_EQ(goldDot(), "Dot4");

    // 4 is the largest amount, so this tap wraps round to the page of 0.
    ASSERT_TRUE(Ok(harness.Tap(Next)));
    ASSERT_EQ(harness.TextOf(Header).Value(), "0 sip");
    const auto icons = shownIcons(Drinks);
    // Stops the test on another count, since the next check reads icons[0].
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_NE(icons[0]->GetComponent<engine::Image>()->GetSprite(), "UI/Icons/Drink");
    EXPECT_EQ(goldDot(), "Dot0");
}

// 1 and 4 points make 1 and 2 sips, which covers the singular and the plural form. The language is
// chosen before the scene is loaded, so the texts are made in it from the start.
TEST_F(GameOverTest, HeaderIsInTheCurrentLanguage) {
    harness.GetEngine().GetLocalization().SetLanguage("French");
    scoringtest::SetRoster({{"Ann", 1}, {"Ben", 4}});
    ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
    EXPECT_EQ(harness.TextOf(Header).Value(), "1 gorgée");
    ASSERT_TRUE(Ok(harness.Tap(Next)));
    EXPECT_EQ(harness.TextOf(Header).Value(), "2 gorgées");
    EXPECT_EQ(harness.TextOf("Canvas/safearea/BottomBar/NewGameButton/Label").Value(), "Nouvelle partie");
}

TEST_F(GameOverTest, BackAndNewGameOpenThePackScreenWithTheGroupKept) {
    for (const char* button : {"Canvas/safearea/BackButton", "Canvas/safearea/BottomBar/NewGameButton"}) {
        SCOPED_TRACE(button);
        scoringtest::SetRoster({{"Ann", 2}, {"Ben", 7}});
        ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
        ASSERT_TRUE(Ok(harness.Tap(button)));
        EXPECT_EQ(harness.GetEngine().GetScenes().CurrentName(), "Level");
        // The size is asserted first because the next line indexes the second player. Ben's 7
        // points were shown as 4 sips but must still be stored as 7.
        ASSERT_EQ(GameData::PlayersList().size(), 2u);
        EXPECT_EQ(GameData::PlayersList()[1]->point, 7) << "the ranking changes no record";
    }
}

// A page whose rows run past the list shows a scroll bar; one whose rows
// all show has none.
TEST_F(GameOverTest, APageThatScrollsShowsItsScrollBar) {
    for (size_t players : {2u, 12u}) {
        SCOPED_TRACE(std::to_string(players) + " players on the page");
        std::vector<std::pair<std::string, int>> roster;
        // All players get 3 points, which is 2 sips, so they share one page and its length depends
        // on the number of players alone.
        for (size_t i = 0; i < players; ++i) roster.push_back({"P" + std::to_string(i), 3});
        scoringtest::SetRoster(roster);
        ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
        harness.Step(2);
        // RowsRead looks at active flags, not positions, so rows scrolled out of view count as
        // well and all 12 are expected.
        EXPECT_EQ(RowsRead(harness).size(), players);
        EXPECT_EQ(harness.IsActive("Canvas/safearea/Result/Scrollbar"), players > 2);
    }
}

// A long name on a row with a mark (the cap reached; not drinking, with the
// points): the mark is read whole and the name gives way, shortened with
// "…" where the row is too short for it. Each is one line inside the row at
// a readable size, in both languages, on a phone and in a landscape window.
TEST(GameOverRows, AMarkIsReadWholeUnderALongName) {
    // Built once for all languages and sizes, while the harness is made anew in each pass because
    // the window size is part of its options.
    scoringtest::HostAssets assets;
    const std::vector<std::string> names = {"Benjamin-Alexandre", "Marie-Christine de la Fontaine"};
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1280, 720}}) {
            SCOPED_TRACE(std::string(language) + " at " + std::to_string(int(size.x)));
            GameData::Reset();
            // Both have 8 points, which is 4 sips held to the cap of 2, so they share the first
            // page. The first player gets the cap mark and the second, flagged below, the
            // not-drinking one.
            scoringtest::SetRoster({{names[0], 8}, {names[1], 8}});
            GameData::PlayersList()[1]->notDrinking = true;
            engine::Harness harness{scoringtest::Options(assets, size)};
            ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage(language));
            harness.GetEngine().GetSettings().SetInt(table_rules::kSipCapKey, 2);
            ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
            harness.Step(2);
            auto& texts = harness.GetEngine().GetLocalization();
            // In the order of the names, so one row index picks both the name and its mark. The
            // words come from the engine's own localization and so follow the language of the
            // pass.
            const std::string marks[] = {texts.Text("TableRules/cap reached"),
                                         texts.Text("TableRules/not drinking")};
            const float canvas = harness.GetEngine().GetScreen().CanvasScale();
            const engine::Object* content = harness.Find(Rows);
            ASSERT_NE(content, nullptr);
            // Counts the rows on show, while i also runs over hidden ones and those being removed;
            // names and marks must be indexed with this one.
            size_t row = 0;
            for (size_t i = 0; i < content->ChildCount(); ++i) {
                const engine::Object* frame = content->Child(i);
                if (!frame->ActiveSelf() || frame->IsDestroyPending()) continue;
                ASSERT_LT(row, names.size());
                SCOPED_TRACE(names[row]);
                // As the checks below use them, corner 0 has the smallest x and y, corner 1 the
                // right edge and corner 2 the far edge in y.
                const auto edges = frame->GetTransform().WorldQuad();
                std::vector<std::string> lines;
                for (size_t j = 0; j < frame->ChildCount(); ++j) {
                    const engine::Object* label = frame->Child(j);
                    const auto* text = label->GetComponent<engine::Text>();
                    if (!label->ActiveSelf() || !text) continue;
                    const engine::TextLayout& laid = text->CurrentLayout();
                    ASSERT_EQ(laid.lines.size(), 1u) << text->GetText() << ": broken over lines";
                    EXPECT_TRUE(laid.fits) << text->GetText();
                    // The layout's pixels as drawn: the label's own scale (a fitted screen) applied.
                    const auto box = label->GetTransform().WorldQuad();
                    // Drawn width divided by laid-out width. A label 200 units wide at a canvas
                    // scale of 2 is laid out over 400 pixels; if it is drawn 300 wide the factor
                    // is 0.75, and text starting at 20 in the layout starts 15 pixels from the
                    // label's corner.
                    const float drawn =
                        (box.corner[1].x - box.corner[0].x) / (label->GetTransform().RectSize().x * canvas);
                    // The four checks hold the text's own bounds, not the label's box, inside the
                    // row; half a pixel is allowed for rounding.
                    EXPECT_GE(box.corner[0].x + laid.bounds.x * drawn, edges.corner[0].x - 0.5f);
                    EXPECT_LE(box.corner[0].x + (laid.bounds.x + laid.bounds.w) * drawn,
                              edges.corner[1].x + 0.5f);
                    EXPECT_GE(box.corner[0].y + laid.bounds.y * drawn, edges.corner[0].y - 0.5f);
                    EXPECT_LE(box.corner[0].y + (laid.bounds.y + laid.bounds.h) * drawn,
                              edges.corner[2].y + 0.5f);
                    // Keeps the line as laid out, which has the "…" if the text was shortened; the
                    // whole name would hide that.
                    lines.push_back(laid.lines[0].text);
                }
                screenshapes::ExpectPhoneSizes(*frame, canvas, size);
                ASSERT_FALSE(lines.empty());
                // The name first, whole or its beginning and "…"; the mark whole after it.
                const std::string& name = lines.front();
                if (name != names[row]) {
                    // "…" is three bytes in UTF-8, so at least one byte of the name must stand
                    // before it. This also keeps the subtractions below from wrapping round.
                    ASSERT_GT(name.size(), 3u);
                    EXPECT_EQ(name.substr(name.size() - 3), "\u2026") << name;
                    // rfind from position 0 can match only at the start, so this asks whether the
                    // name begins with what is left: "Benjamin-A…" passes because "Benjamin-A"
                    // opens the full name.
                    EXPECT_EQ(names[row].rfind(name.substr(0, name.size() - 3), 0), 0u) << name;
                }
                // The mark may share a label with the name or be split over several, so the lines
                // are joined without separators before it is searched for.
                std::string rest;
                for (size_t k = 1; k < lines.size(); ++k) rest += lines[k];
                EXPECT_NE((name + rest).find(marks[row]), std::string::npos)
                    << "the mark \"" << marks[row] << "\" read whole in: " << name << " | " << rest;
                ++row;
            }
            // Without this, a page showing one row or none would pass, as the checks above run
            // only for rows that are found.
            EXPECT_EQ(row, names.size()) << "both on the page of the cap";
        }
    }
    // These tests have no fixture to reset for them. A failed ASSERT returns before this line,
    // which is why each pass also resets at its start.
    GameData::Reset();
}

}  // namespace

namespace {

// Screenshots of the ranking for people to look at, in both languages and at
// the smallest and tallest phone shapes; each must not be blank.
TEST(GameOverScreenshotTest, RankingPagesInBothLanguagesAndSizes) {
    scoringtest::HostAssets assets;
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size : {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}}) {
            // The casts keep decimals out of the file name: "540x960" and not
            // "540.000000x960.000000".
            const std::string shape =
                std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
            SCOPED_TRACE(std::string(language) + " " + shape);
            GameData::Reset();
            // The sips are 0, 2, 2, 4, 2 and 1, so the pages run 1, 2, 4, 0, starting with Finn's.
            scoringtest::SetRoster(
                {{"Ann", 0}, {"Benjamin-Alexandre", 3}, {"Cleo", 4}, {"Dan", 8}, {"Eva", 3}, {"Finn", 1}});
            engine::Harness harness{scoringtest::Options(assets, size)};
            ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage(language));
            ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
            ASSERT_TRUE(Ok(harness.Tap(Next)));  // the page of 2 sips, with three players
            // Gives names such as "ranking-en-540x960.png". The language is compared as a
            // std::string because comparing two char pointers would compare addresses.
            const auto file = testshots::Folder() /
                              ("ranking-" + std::string(language == std::string("English") ? "en" : "fr") +
                               "-" + shape + ".png");
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(harness, file, size));
            // Passes over Dan's page of 4 sips; the second tap then wraps round to 0.
            ASSERT_TRUE(Ok(harness.Tap(Next)));
            ASSERT_TRUE(Ok(harness.Tap(Next)));  // the page of those who drink nothing
            auto zero = file;
            // Drops the 8 characters of "ranking-" before adding the longer prefix:
            // "ranking-en-540x960.png" becomes "ranking-zero-en-540x960.png".
            zero.replace_filename("ranking-zero-" + file.filename().string().substr(8));
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(harness, zero, size));
        }
    }
    GameData::Reset();
}

// The ranking under a cap of 2 with a player who does not drink, in both
// languages, on the page where both marks show.
TEST(GameOverScreenshotTest, ACappedRankingWithANonDrinker) {
    scoringtest::HostAssets assets;
    for (const char* language : {"English", "French"}) {
        for (engine::Vec2 size :
             {engine::Vec2{540, 960}, engine::Vec2{1000, 2100}, engine::Vec2{1280, 720}}) {
            const std::string shape =
                std::to_string(static_cast<int>(size.x)) + "x" + std::to_string(static_cast<int>(size.y));
            SCOPED_TRACE(std::string(language) + " " + shape);
            GameData::Reset();
            // Under the cap of 2, Ann has 1 sip, Benjamin-Alexandre 4 held to 2, Cleo exactly 2
            // and Dan 4 held to 2. The ranking thus opens on Ann's page, and one tap leads to the
            // other three.
            scoringtest::SetRoster({{"Ann", 1}, {"Benjamin-Alexandre", 8}, {"Cleo", 4}, {"Dan", 7}});
            // Index 2 is Cleo, as the list keeps the roster's order.
            GameData::PlayersList()[2]->notDrinking = true;
            engine::Harness harness{scoringtest::Options(assets, size)};
            ASSERT_TRUE(harness.GetEngine().GetLocalization().SetLanguage(language));
            harness.GetEngine().GetSettings().SetInt(table_rules::kSipCapKey, 2);
            ASSERT_TRUE(Ok(harness.LoadScene("Gameover")));
            ASSERT_TRUE(Ok(harness.Tap(Next)));  // the page of 2 sips: two capped, one not drinking
            // The "capped" part keeps these pictures from overwriting those of the test above,
            // which uses the same languages and two of the same sizes.
            const auto file =
                testshots::Folder() /
                ("ranking-capped-" + std::string(language == std::string("English") ? "en" : "fr") + "-" +
                 shape + ".png");
            EXPECT_TRUE(scoringtest::SaveAndCheckScreenshot(harness, file, size));
        }
    }
    GameData::Reset();
}

}  // namespace
