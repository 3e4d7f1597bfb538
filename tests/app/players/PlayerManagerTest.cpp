// The roster on the main menu, driven through its real screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>

#include "app/data/GameData.h"
#include "app/data/JsonHelper.h"
#include "app/menus/MenuWorld.h"
#include "app/players/PlayerManager.h"
#include "base/TempFolder.h"
#include "base/Text.h"
#include "engine/input/Input.h"
#include "engine/platform/Localization.h"
#include "engine/platform/Settings.h"
#include "engine/render/Bitmap.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace {

using menutest::kRoster;
using menutest::MenuWorld;

// What one roster row shows, copied out by value, so a look taken before a tap or a restart can
// still be compared afterwards. The marks and the tints are kept apart because a row shows the
// choice twice: by the Active child of a button and by the button's own colour.
struct RowLook {
    std::string name;
    bool maleMarked;
    bool femaleMarked;
    engine::Color male;
    engine::Color female;
};

// The values follow the field order of RowLook; swapping male and female here would still compile
// and quietly turn the checks round. Each lookup is dereferenced at once, so the row must have the
// Text, male_btn and female_btn children with their Active marks.
RowLook LookOf(const engine::Object& row) {
    return {row.Find("Text")->GetComponent<engine::Text>()->GetText(),
            row.Find("male_btn/Active")->ActiveSelf(), row.Find("female_btn/Active")->ActiveSelf(),
            row.Find("male_btn")->GetComponent<engine::Image>()->GetColor(),
            row.Find("female_btn")->GetComponent<engine::Image>()->GetColor()};
}

// The tint expected on a gender button that is not the chosen one; for a player without a gender
// that is both buttons.
constexpr engine::Color kGrey{0.3f, 0.3f, 0.3f, 1};

// GoogleTest builds this fixture anew for each test, so no roster carries over from one test to
// the next. SetUp loads the menu for the first start only: a test that calls Restart has to load
// MainMenu again and fetch H() and its rows afresh.
class RosterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(world.H().LoadScene("MainMenu")); }
    // Reads the colour from the Player object in the loaded scene instead of a constant, so a
    // recoloured button needs no change here. The chosen gender's button is expected to have this
    // same colour. MainMenu must be loaded when it is called.
    engine::Color TemplateColour(const char* button) {
        return world.H()
            .Find(std::string(kRoster) + "/Player/" + button)
            ->GetComponent<engine::Image>()
            ->GetColor();
    }
    MenuWorld world;
};

TEST_F(RosterTest, PlayersGendersAndDeletionsSurviveARestart) {
    auto& h = world.H();
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Zoë"));
    EXPECT_EQ(h.TextOf("Canvas/safearea/FieldNewPlayer").Value(), "") << "the field empties after an add";
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "  Max"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Zoë"));
    auto rows = world.Rows();
    ASSERT_EQ(rows.size(), 3u);
    for (auto* row : rows) {
        const RowLook look = LookOf(*row);
        EXPECT_FALSE(look.maleMarked || look.femaleMarked) << "a new player has no gender";
        EXPECT_EQ(look.male, kGrey);
        EXPECT_EQ(look.female, kGrey);
    }

    // The two players named Zoë are told apart by their rows.
    world.TapObject(*rows[1]->Find("male_btn"));
    // Female, male, female on one row: each tap has to clear the opposite mark as well as set its
    // own, or the row would end with both marked.
    world.TapObject(*rows[2]->Find("female_btn"));
    world.TapObject(*rows[2]->Find("male_btn"));
    world.TapObject(*rows[2]->Find("female_btn"));
    // Deletes the first Zoë, not the one just marked female. A deletion that went by name could
    // remove the wrong one, and the female mark checked below would then be missing.
    world.TapObject(*rows[0]->Find("DeleteButton"));
    h.Step();

    // Looks the rows up on each call, so the same checks serve both before and after the restart.
    // An ASSERT in here leaves only the lambda, and needs it to return nothing.
    const auto expectRoster = [&](const char* when) {
        const auto shown = world.Rows();
        ASSERT_EQ(shown.size(), 2u) << when;
        const RowLook max = LookOf(*shown[0]);
        EXPECT_EQ(max.name, "  Max") << when << ": the name keeps its leading blanks";
        EXPECT_TRUE(max.maleMarked && !max.femaleMarked) << when;
        EXPECT_EQ(max.male, TemplateColour("male_btn")) << when;
        EXPECT_EQ(max.female, kGrey) << when;
        const RowLook zoe = LookOf(*shown[1]);
        EXPECT_EQ(zoe.name, "Zoë") << when;
        EXPECT_TRUE(zoe.femaleMarked && !zoe.maleMarked) << when << ": the last choice wins";
        EXPECT_EQ(zoe.female, TemplateColour("female_btn")) << when;
        EXPECT_EQ(zoe.male, kGrey) << when;
    };
    expectRoster("before the restart");
    // The whole text is compared, so key order and spacing count too. It is read before the
    // restart, which shows that the changes are saved as they are made and not only on leaving.
    EXPECT_EQ(
        world.File("PlayersInfo.json"),
        R"({"array":[{"name":"  Max","gender":"male","point":0},{"name":"Zoë","gender":"female","point":0}]})");

    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    expectRoster("after the restart");
}

// A player marked as not drinking shows their drink faded; a second tap
// takes it back; the mark survives a restart through the players file.
TEST_F(RosterTest, APlayerCanBeMarkedAsNotDrinking) {
    auto& h = world.H();
    for (const char* name : {"Ann", "Bob"}) ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", name));
    // Collects just the alpha of each drink icon, in row order, so index 0 is Ann and index 1 is
    // Bob. The rows are fetched on every call because the restart below replaces them.
    const auto drinkColours = [&] {
        std::vector<float> alphas;
        for (auto* row : world.Rows())
            alphas.push_back(row->Find("drink_btn/Icon")->GetComponent<engine::Image>()->GetColor().a);
        return alphas;
    };
    // Taken before any mark and compared with later readings, also across the restart, so the test
    // needs no fixed number for a full or a faded drink.
    const std::vector<float> bothDrink = drinkColours();
    ASSERT_EQ(bothDrink.size(), 2u);
    EXPECT_EQ(bothDrink[0], bothDrink[1]) << "everybody drinks until marked";

    world.TapObject(*world.Rows()[1]->Find("drink_btn"));
    EXPECT_LT(drinkColours()[1], bothDrink[1]) << "Bob's drink is faded";
    EXPECT_EQ(drinkColours()[0], bothDrink[0]);
    // The notDrinking key is written only for a marked player: Ann has none, and Bob's is gone
    // again, not set to false, once the mark is taken back.
    EXPECT_EQ(
        world.File("PlayersInfo.json"),
        R"({"array":[{"name":"Ann","gender":"","point":0},{"name":"Bob","gender":"","point":0,"notDrinking":true}]})");

    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    EXPECT_LT(drinkColours()[1], bothDrink[1]) << "after the restart";
    // Tapped after the restart on purpose: the tap clears the mark only if the loaded player
    // really carries it. Had the row merely been drawn faded, this tap would set the mark instead.
    world.TapObject(*world.Rows()[1]->Find("drink_btn"));
    EXPECT_EQ(drinkColours(), bothDrink) << "a second tap takes the mark back";
    EXPECT_EQ(world.File("PlayersInfo.json"),
              R"({"array":[{"name":"Ann","gender":"","point":0},{"name":"Bob","gender":"","point":0}]})");
}

// A tap on a name opens that player's panel: a rename keeps everything else
// of the player, and moves change the roster's order (the turn order) in the
// rows, the players list and the file, never past either end.
TEST_F(RosterTest, APlayerIsRenamedAndMovedThroughTheirPanel) {
    // The players differ in gender, points and drink mark, so a rename or a move that lost a
    // field, or left it behind with the wrong player, would show in the file.
    world.WriteFile("PlayersInfo.json", R"({"array":[{"name":"Ann","gender":"male","point":3},)"
                                        R"({"name":"Bob","gender":"female","point":5,"notDrinking":true},)"
                                        R"({"name":"Cy","gender":"","point":0}]})");
    world.Restart();
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    constexpr const char* kPanel = "Canvas/PlayerEditPanel";
    const std::string field = std::string(kPanel) + "/Background/NameField";
    const auto shownNames = [&] {
        std::vector<std::string> names;
        for (auto* row : world.Rows()) names.push_back(LookOf(*row).name);
        return names;
    };
    // Reads the game's own list, not the rows, so a move that only rearranged the screen, or only
    // the data, fails one of the two comparisons.
    const auto listNames = [] {
        std::vector<std::string> names;
        for (const auto& p : GameData::PlayersList()) names.push_back(p->name);
        return names;
    };

    world.TapObject(*world.Rows()[1]->Find("Text"));
    ASSERT_TRUE(h.IsActive(kPanel));
    EXPECT_EQ(h.TextOf(field).Value(), "Bob") << "the field starts with the name";
    // The field opens holding the current name, so it is emptied first and the new name stands
    // alone.
    h.Find(field)->GetComponent<engine::InputField>()->SetText("");
    ASSERT_TRUE(h.Type(field, "Bea"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Ann", "Bea", "Cy"}));
    EXPECT_EQ(world.File("PlayersInfo.json"),
              R"({"array":[{"name":"Ann","gender":"male","point":3},)"
              R"({"name":"Bea","gender":"female","point":5,"notDrinking":true},)"
              R"({"name":"Cy","gender":"","point":0}]})");
    // Blanks only are no name: the old one stays.
    h.Find(field)->GetComponent<engine::InputField>()->SetText("");
    // Only a name made wholly of blanks is refused; one such as "  Max" is kept with its leading
    // blanks. After the refusal the field itself must go back to showing the old name.
    ASSERT_TRUE(h.Type(field, "   "));
    EXPECT_EQ(h.TextOf(field).Value(), "Bea");
    EXPECT_EQ(listNames()[1], "Bea");

    // One tap and what must hold after it: the order of the names, and whether each move button
    // can still be pressed.
    struct Step {
        const char* button;
        std::vector<std::string> order;
        bool upOpen;
        bool downOpen;
    };
    // The panel stays on Bea throughout, without being reopened. Her index goes 1 to 0, stays 0,
    // then 1, 2, stays 2, then 1 and 0. MoveUp is open while the index is above 0 and MoveDown
    // while it is below 2, so both ends are reached and pushed against once.
    const Step steps[] = {
        {"MoveUp", {"Bea", "Ann", "Cy"}, false, true},
        {"MoveUp", {"Bea", "Ann", "Cy"}, false, true},  // the first goes no higher
        {"MoveDown", {"Ann", "Bea", "Cy"}, true, true},
        {"MoveDown", {"Ann", "Cy", "Bea"}, true, false},
        {"MoveDown", {"Ann", "Cy", "Bea"}, true, false},  // nor the last lower
        {"MoveUp", {"Ann", "Bea", "Cy"}, true, true},
        {"MoveUp", {"Bea", "Ann", "Cy"}, false, true},
    };
    const std::string moves = std::string(kPanel) + "/Background/Moves/";
    for (const Step& step : steps) {
        world.TapObject(*h.Find(moves + step.button));
        EXPECT_EQ(shownNames(), step.order) << "after " << step.button;
        EXPECT_EQ(listNames(), step.order) << "the turn order, after " << step.button;
        EXPECT_EQ(h.Find(moves + "MoveUp")->GetComponent<engine::Button>()->IsInteractable(), step.upOpen);
        EXPECT_EQ(h.Find(moves + "MoveDown")->GetComponent<engine::Button>()->IsInteractable(),
                  step.downOpen);
    }

    // Back closes the panel and nothing below it (no quit question).
    world.Key("escape");
    h.Step();
    EXPECT_FALSE(h.IsActive(kPanel));
    EXPECT_FALSE(h.IsActive("Persistent/Alert"));

    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"Bea", "Ann", "Cy"})) << "after the restart";
    // The order is that of the last step, and each player's data has travelled with the name: Bea
    // still has 5 points and her mark, Ann her 3 points.
    EXPECT_EQ(world.File("PlayersInfo.json"),
              R"({"array":[{"name":"Bea","gender":"female","point":5,"notDrinking":true},)"
              R"({"name":"Ann","gender":"male","point":3},{"name":"Cy","gender":"","point":0}]})");
}

// A roster holds what a party can use: a longer players file shows its
// first players, and the name field says the roster is full and takes no
// more until a player leaves.
TEST_F(RosterTest, AFullRosterTakesNoMoreAndTheNameFieldSaysSo) {
    const size_t max = GameData::MaxPlayers;
    std::vector<PlayerClass::Player> stored;
    // Twenty more than fit, numbered from 0, so the last row shown must be number max - 1. Any
    // other name there would mean that the wrong end of the file was cut off.
    for (size_t i = 0; i < max + 20; ++i) stored.push_back({"Player " + std::to_string(i), "", 0});
    world.Restart([&] { world.WriteFile("PlayersInfo.json", JsonHelper::ToJson(stored)); });
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    auto& texts = world.E().GetLocalization();
    const auto hint = [&] { return h.TextOf("Canvas/safearea/FieldNewPlayer/Placeholder").Value(); };
    ASSERT_EQ(world.Rows().size(), max);
    EXPECT_EQ(world.Rows().back()->Find("Text")->GetComponent<engine::Text>()->GetText(),
              "Player " + std::to_string(max - 1));
    // Compared with the game's own text table, so the test does not depend on the wording or the
    // language.
    EXPECT_EQ(hint(), texts.Text("MainMenu/rosterfull"));
    // The comparison above would also pass if the text had no number in it, so the limit is looked
    // for on its own.
    EXPECT_NE(hint().find(std::to_string(max)), std::string::npos) << "the limit is not said: " << hint();
    (void)h.Type("Canvas/safearea/FieldNewPlayer", "One too many");
    // The result of typing is dropped above because a full field may turn the text away. What
    // matters is that neither the rows nor the list grow.
    EXPECT_EQ(world.Rows().size(), max);
    EXPECT_EQ(GameData::PlayersList().size(), max);
    // Players past the limit go to a second file instead of being lost when the roster is next
    // saved. Only the presence of content is checked, not who is in it.
    EXPECT_FALSE(world.File("PlayersInfo.more.json").empty()) << "the players beyond were not kept";

    // One deletion opens exactly one place: the hint goes back to asking for a name, and the next
    // add fills the roster and brings the full message back.
    world.TapObject(*world.Rows().front()->Find("DeleteButton"));
    h.Step();
    EXPECT_EQ(hint(), texts.Text("MainMenu/namehint"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Newcomer"));
    ASSERT_EQ(world.Rows().size(), max);
    EXPECT_EQ(world.Rows().back()->Find("Text")->GetComponent<engine::Text>()->GetText(), "Newcomer");
    EXPECT_EQ(hint(), texts.Text("MainMenu/rosterfull"));
    // Below the limit, Enter keeps the field focused for the next name; the add that fills the
    // roster has to release it.
    EXPECT_FALSE(h.Find("Canvas/safearea/FieldNewPlayer")->GetComponent<engine::InputField>()->IsFocused())
        << "a full roster left the field open for typing";
}

TEST_F(RosterTest, AnEmptyNameAddsNobody) {
    ASSERT_TRUE(world.H().Type("Canvas/safearea/FieldNewPlayer", ""));
    EXPECT_TRUE(world.Rows().empty());
    EXPECT_TRUE(GameData::PlayersList().empty());
}

// How grey the start button is drawn: the spread of its colour's channels
// beside its label.
int Colourfulness(engine::Harness& h, const std::filesystem::path& file) {
    const engine::Object* start = h.Find("Canvas/safearea/gamestart_btn");
    const auto quad = start->GetTransform().WorldQuad();
    EXPECT_TRUE(h.Screenshot(file));
    // Loaded as three channels a pixel, which is why only px[0] to px[2] are read below. A failed
    // load returns -1, a value no real pixel gives; ASSERT cannot be used in a function that
    // returns a value.
    auto image = engine::LoadPng(file, 3);
    EXPECT_TRUE(image);
    if (!image) return -1;
    // Near the right end, clear of the icon, the label and the rounded corners.
    const int x = static_cast<int>(quad.corner[0].x + 0.93f * (quad.corner[1].x - quad.corner[0].x));
    // Corners 0 and 2 lie diagonally opposite, so the mean of their heights is the middle of the
    // button. The quad's coordinates are used directly as pixels of the screenshot.
    const int y = static_cast<int>((quad.corner[0].y + quad.corner[2].y) / 2);
    const auto* px = image.Value().At(x, y);
    // Zero for pure grey, larger for a stronger colour: channels 200, 80 and 60 give 140.
    return std::max({px[0], px[1], px[2]}) - std::min({px[0], px[1], px[2]});
}

TEST_F(RosterTest, StartShowsItselfDisabledUntilTwoPlayersAndATapOnItFocusesTheField) {
    auto& h = world.H();
    auto* field = h.Find("Canvas/safearea/FieldNewPlayer")->GetComponent<engine::InputField>();
    const TempFolder shots("fendry-roster-start");
    const int noPlayers = Colourfulness(h, shots.Path() / "none.png");
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    EXPECT_TRUE(field->IsFocused()) << "Enter keeps the field open for the next name";
    world.Key("return");
    EXPECT_TRUE(field->IsFocused()) << "an empty Enter closed the field";
    ASSERT_EQ(world.Rows().size(), 1u);
    // Focus is taken away so that the check after the tap on start proves something: otherwise the
    // field would still be focused from typing Ann.
    world.E().GetInput().SetFocus(nullptr);
    const int onePlayer = Colourfulness(h, shots.Path() / "one.png");
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "MainMenu");
    EXPECT_TRUE(field->IsFocused()) << "one player: the field asks for the next";

    // Goes to whatever holds the focus, so it depends on the tap on start having focused the
    // field. This proves that a person could really type on from there.
    world.E().GetInput().TextInput("Bob");
    world.Key("return");  // the keyboard's own path, as a person types
    ASSERT_EQ(world.Rows().size(), 2u);
    world.E().GetInput().SetFocus(nullptr);
    h.Step();
    const int twoPlayers = Colourfulness(h, shots.Path() / "two.png");
    // The accent shows only once the button leads somewhere.
    EXPECT_LT(noPlayers + 40, twoPlayers);
    // The spread must grow by more than 40, so a slight change of shade is not enough. If a first
    // picture could not be loaded, its -1 might pass here, but the failed load has already failed
    // the test.
    EXPECT_LT(onePlayer + 40, twoPlayers);
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    // The same button that kept the menu open with one player now leads on, so the colour and the
    // behaviour change at the same count.
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level");
}

// The list scrolls only when it must: no bar over an empty roster, and a
// player added at the end of a long one comes into view.
TEST_F(RosterTest, ALongRosterScrollsToItsNewPlayerAndAnEmptyOneShowsNoBar) {
    constexpr const char* bar = "Canvas/safearea/players_container/Scrollbar";
    world.H().Step();
    EXPECT_FALSE(world.H().IsActive(bar)) << "an empty roster shows a scroll bar";
    std::vector<PlayerClass::Player> stored;
    // Has to be more rows than the list can show at once, yet fewer than GameData::MaxPlayers,
    // since one more player is added below.
    for (int i = 0; i < 14; ++i) stored.push_back({"Player " + std::to_string(i), "", 0});
    world.Restart([&] { world.WriteFile("PlayersInfo.json", JsonHelper::ToJson(stored)); });
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    h.Step();
    EXPECT_TRUE(h.IsActive(bar));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Newcomer"));
    h.Step();
    engine::Object* row = world.Rows().back();
    ASSERT_EQ(row->Find("Text")->GetComponent<engine::Text>()->GetText(), "Newcomer");
    // In view: its delete button takes a tap where it is drawn.
    engine::Object* remove = row->Find("DeleteButton");
    // The hit test must return the button itself. Merely finding the row would not do, because a
    // row exists in the list even when it is scrolled out of view.
    EXPECT_EQ(world.E().GetInput().HitTest(remove->GetTransform().WorldCenter()), remove)
        << "the new player lies out of view";
}

// The button sits in the same container as the player rows, so the empty result also shows that it
// is not counted as a row.
TEST_F(RosterTest, TheAddButtonOnlyFocusesTheField) {
    auto& h = world.H();
    ASSERT_TRUE(h.Tap(std::string(kRoster) + "/addplayer_btn"));
    EXPECT_TRUE(h.Find("Canvas/safearea/FieldNewPlayer")->GetComponent<engine::InputField>()->IsFocused());
    EXPECT_TRUE(world.Rows().empty());
}

TEST_F(RosterTest, UnusualNamesAreStoredAndShownUnchangedAndKeptInsideTheirRow) {
    // One name past the 30 the field takes, one with an accent and emoji, one with quotes and a
    // backslash that JSON has to escape, and one written from right to left.
    const std::vector<std::string> names = {
        "Maximilian-Alexander von Hohenberg-Schwarzenstein",
        "Léa 🎉🍻",
        R"(Jo "the \ one" O'Neil)",
        "נועה כהן",
    };
    for (const auto& name : names) ASSERT_TRUE(world.H().Type("Canvas/safearea/FieldNewPlayer", name));
    world.H().Step();
    // The checks come after a restart, so the names have been through the players file and not
    // just through the field.
    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    const auto rows = world.Rows();
    ASSERT_EQ(rows.size(), names.size());
    // Two rectangles overlap when each starts before the other ends, both ways.
    const auto overlap = [](const engine::Transform::Quad& a, const engine::Transform::Quad& b) {
        // Needs corner 0 to have the smaller coordinates and corner 2 the larger. Rectangles that
        // only touch do not overlap: with 0 to 10 beside 10 to 20, 10 < 10 is false.
        return a.corner[0].x < b.corner[2].x && b.corner[0].x < a.corner[2].x &&
               a.corner[0].y < b.corner[2].y && b.corner[0].y < a.corner[2].y;
    };
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        // The first name, for example, is cut to "Maximilian-Alexander von Hohen", 30 characters,
        // and at least "Maximilian-Alex", 15 of them, must be drawn.
        const auto* label = rows[i]->Find("Text")->GetComponent<engine::Text>();
        // The field takes as much of a name as the rows can show.
        EXPECT_EQ(label->GetText(), std::string(base::Utf8Prefix(names[i], 30)));
        const auto& laid = label->CurrentLayout();
        EXPECT_TRUE(laid.fits) << "overflows its row";
        ASSERT_EQ(laid.lines.size(), 1u) << "a name is never broken over lines";
        // A player reads the name: at least its first half shows.
        EXPECT_EQ(laid.lines[0].text.substr(0, base::Utf8Prefix(names[i], 15).size()),
                  std::string(base::Utf8Prefix(names[i], 15)));
        if (laid.lines[0].text != label->GetText()) {
            // The ellipsis takes three bytes in UTF-8, hence the last three bytes and not the last
            // character.
            EXPECT_EQ(laid.lines[0].text.substr(laid.lines[0].text.size() - 3), "\u2026");
        }
        // The name as drawn stays inside its row and clear of the row's
        // buttons, each a finger's size.
        const auto box = rows[i]->Find("Text")->GetTransform().WorldQuad();
        // The label's box narrowed to the text itself: the bounds count from the box's left edge,
        // so a box starting at 100 with bounds x 0 and width 180 gives 100 to 280. Only corners 0
        // and 2 are adjusted, the two that overlap reads; the heights remain those of the box.
        engine::Transform::Quad drawn = box;
        drawn.corner[0].x = box.corner[0].x + laid.bounds.x;
        drawn.corner[2].x = drawn.corner[0].x + laid.bounds.w;
        const auto row = rows[i]->GetTransform().WorldQuad();
        EXPECT_GE(box.corner[0].y, row.corner[0].y);
        EXPECT_LE(box.corner[2].y, row.corner[2].y);
        EXPECT_LE(drawn.corner[2].x, row.corner[2].x);
        for (const char* button : {"drink_btn", "male_btn", "female_btn", "DeleteButton"}) {
            const auto target = rows[i]->Find(button)->GetTransform().WorldQuad();
            // At least 80 units each way, with half a unit allowed for rounding.
            EXPECT_GE(target.corner[2].x - target.corner[0].x, 80 - 0.5f) << button;
            EXPECT_GE(target.corner[2].y - target.corner[0].y, 80 - 0.5f) << button;
            EXPECT_FALSE(overlap(drawn, target)) << "the name runs under " << button;
        }
    }
}

// Both installs run with the same engine seed, so an id drawn from the engine's random numbers
// would come out the same twice. The set at the end holds two entries only if the ids differ.
TEST(WriterId, MadeOnceFromTheSystemsEntropyKeptAcrossRestartsAndNeverLogged) {
    std::set<std::string> ids;
    for (int install = 0; install < 2; ++install) {
        MenuWorld world;  // the same fixed engine seed in both installs
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        const std::string id = world.E().GetSettings().GetString(PlayerManager::WriterIdKey);
        ASSERT_EQ(id.size(), 19u);
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '8'; })) << id;
        EXPECT_EQ(GameData::WriterId(), id);
        for (const auto& line : world.H().LogLines()) EXPECT_EQ(line.find(id), std::string::npos) << line;
        world.Restart();
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        EXPECT_EQ(GameData::WriterId(), id) << "a restart reuses the id";
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2u) << "two installs drew the same id: the generator is not seeded from entropy";
}

// Fifty ids give about 950 digits, so a digit missing by chance is practically impossible.
// Comparing the whole set catches a digit that is never drawn as well as a nine.
TEST(WriterIdDigits, EveryDigitZeroToEightAppearsAndNineNever) {
    std::set<char> seen;
    for (int i = 0; i < 50; ++i) {
        for (char c : PlayerManager::MakeWriterId()) seen.insert(c);
    }
    EXPECT_EQ(seen, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

TEST(WriterId, IsRecoveredFromEitherCopyAndNeverReplacedWhileOneCanBeRead) {
    // Two ids the device could hold, so that a case can tell which copy won.
    const std::string mine = "1234567801234567801";
    const std::string other = "8765432108765432108";
    const std::string settingsFile = "Settings.json";
    // The constant has one leading character that is not part of the name as used inside the data
    // folder.
    const std::string copyFile = std::string(PlayerManager::WriterIdFileName).substr(1);
    // For both files, no value means that the file is absent, while an empty string means that it
    // exists with nothing in it. A case with copyRewritten false must give a copy, because the
    // check below dereferences it.
    struct Case {
        const char* label;
        std::optional<std::string> settings;  // Settings.json as left on disk; none: no file
        std::optional<std::string> copy;      // the id's own file; none: no file
        std::string id;                       // what the game uses: mine, other or "new"
        bool copyRewritten;                   // the own file now holds the id
    };
    const std::string good = "{\"writerID\":\"" + mine + "\"}";
    // The order they pin down: an id in readable settings wins, then the copy, then a complete id
    // found in the text of broken settings, and only then a new one. So with one bad byte in the
    // settings the copy's id is used, not the one beside the bad byte. As a number, the long id is
    // beyond what a double holds exactly (2^53, about 9.0e15), so it must be read as an integer to
    // keep its last digits.
    const Case cases[] = {
        {"settings empty, the copy holds it", std::string(""), mine, mine, false},
        {"settings cut off before the id, the copy holds it", std::string("{\"language\":\"Fre"), mine, mine,
         false},
        {"settings with one bad byte", "{\"writerID\":\"" + other + "\",\xFF}", mine, mine, false},
        {"settings not an object", std::string("[\"writerID\"]"), mine, mine, false},
        {"settings lost, the copy holds it", std::nullopt, mine, mine, false},
        {"the id stored as a large number", "{\"writerID\":" + mine + "}", std::nullopt, mine, true},
        {"the id stored as a small number", std::string("{\"writerID\":4711}"), std::nullopt, "4711", true},
        {"the copy lost, the settings hold it", good, std::nullopt, mine, true},
        {"the copy unreadable, the settings hold it", good, std::string("\x01\x02garbage"), mine, true},
        {"both copies differ: the settings win, the copy stays", good, other, mine, false},
        {"settings unreadable and no copy: the id rescued from the bad file",
         "{\"language\":\"French\",\"writerID\":\"" + mine + "\",\"x\":\xFF", std::nullopt, mine, true},
        {"settings cut off inside the id and no copy: a new one", "{\"writerID\":\"12345", std::nullopt,
         "new", true},
        {"nothing anywhere: a new one", std::nullopt, std::nullopt, "new", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        MenuWorld world;
        // Both files are removed first, because the world has already started once and may have
        // written them; a case without a file would otherwise find that start's id.
        world.Restart([&] {
            std::filesystem::remove(world.Data() / settingsFile);
            std::filesystem::remove(world.Data() / copyFile);
            if (c.settings) world.WriteFile(settingsFile, *c.settings);
            if (c.copy) world.WriteFile(copyFile, *c.copy);
        });
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        const std::string id = GameData::WriterId();
        // A new id cannot be foreseen, so only its length is checked and that it is neither of the
        // known ones.
        if (c.id == "new") {
            EXPECT_EQ(id.size(), 19u);
            EXPECT_NE(id, mine);
            EXPECT_NE(id, other);
        } else {
            EXPECT_EQ(id, c.id);
        }
        // The file holds the bare id without any JSON around it. Where it is not rewritten it must
        // be unchanged, even when it disagrees: with differing copies the game uses mine while the
        // file still says other.
        EXPECT_EQ(world.File(copyFile), c.copyRewritten ? id : *c.copy);
        for (const auto& line : world.H().LogLines()) EXPECT_EQ(line.find(id), std::string::npos) << line;

        // The next start finds the same id, and so does one after losing
        // either copy.
        world.Restart();
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        EXPECT_EQ(GameData::WriterId(), id) << "a restart";
        world.Restart([&] { std::filesystem::remove(world.Data() / settingsFile); });
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        // With the settings gone, only the copy is left to answer. In the case of differing copies
        // that is other, as the copy was never brought into line; in the rest it is the id used
        // before.
        EXPECT_EQ(GameData::WriterId(), c.id == mine && c.copy == other ? other : id) << "the settings lost";
    }
}

}  // namespace
