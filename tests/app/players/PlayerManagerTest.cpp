// The roster on the main menu, driven through its real screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/menus/MenuWorld.h"
#include "app/players/PlayerManager.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"

namespace {

using menutest::kRoster;
using menutest::MenuWorld;

// Drives the main menu by typing and tapping, then compares the rows on screen with the roster in
// GameData and with the saved file. RosterTest opens the menu before each of its tests, and LookOf
// condenses a row into a RowLook that the checks compare. What should last is tested through
// world.Restart(), after which the scene has to be loaded again and the harness is fetched anew
// with world.H(). The tests at the end cover the writer id, which is kept in the engine's settings
// and mirrored in GameData.
struct RowLook {
    std::string name;
    bool maleMarked;
    bool femaleMarked;
    engine::Color male;
    engine::Color female;
};

// The values are listed in the order of RowLook's fields, with two flags and then two colours side
// by side. Swapping a pair would still compile and mix up the genders. The row must contain all of
// these children.
RowLook LookOf(const engine::Object& row) {
    return {row.Find("Text")->GetComponent<engine::Text>()->GetText(),
            row.Find("male_btn/Active")->ActiveSelf(), row.Find("female_btn/Active")->ActiveSelf(),
            row.Find("male_btn")->GetComponent<engine::Image>()->GetColor(),
            row.Find("female_btn")->GetComponent<engine::Image>()->GetColor()};
}

// The colour of a gender button that is not chosen. It is compared exactly, so it has to equal the
// value the menu sets.
constexpr engine::Color kGrey{0.3f, 0.3f, 0.3f, 1};

class RosterTest : public ::testing::Test {
protected:
    // If the scene does not load, the fatal failure here keeps the test body from running on a
    // missing menu.
    void SetUp() override { ASSERT_TRUE(world.H().LoadScene("MainMenu")); }
    // The colour of a chosen button is read from the "Player" template in the scene, so
    // recolouring the buttons there needs no change in these tests.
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
    ASSERT_TRUE(h.Type("Canvas/FieldNewPlayer", "Zoë"));
    EXPECT_EQ(h.TextOf("Canvas/FieldNewPlayer").Value(), "") << "the field empties after an add";
    // The blanks are deliberate: the name must come back untrimmed. With the second Zoë below, the
    // rows are Zoë, Max, Zoë.
    ASSERT_TRUE(h.Type("Canvas/FieldNewPlayer", "  Max"));
    ASSERT_TRUE(h.Type("Canvas/FieldNewPlayer", "Zoë"));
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
    // Female, male, female on one row shows that a tap selects and does not toggle. If each button
    // only switched its own mark, the third tap would clear female and leave male.
    world.TapObject(*rows[2]->Find("female_btn"));
    world.TapObject(*rows[2]->Find("male_btn"));
    world.TapObject(*rows[2]->Find("female_btn"));
    // Deletion comes last because the taps above use row pointers fetched before it. It removes
    // the first Zoë, and the female mark checked later proves that the second one stayed.
    world.TapObject(*rows[0]->Find("DeleteButton"));
    h.Step();

    // The same checks run before and after the restart, so a failure tells whether the menu or the
    // saving and loading is at fault. The lambda goes through world and not h, so it reads the
    // current harness each time.
    const auto expectRoster = [&](const char* when) {
        const auto shown = world.Rows();
        // This leaves only the lambda, not the test, but it does keep the lines below from
        // indexing rows that are not there.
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
    // The text is compared whole, so key order, the lack of spaces and the unescaped ë are all
    // part of the expected format.
    EXPECT_EQ(
        world.File("PlayersInfo.json"),
        R"({"array":[{"name":"  Max","gender":"male","point":0},{"name":"Zoë","gender":"female","point":0}]})");

    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    expectRoster("after the restart");
}

TEST_F(RosterTest, AnEmptyNameAddsNobody) {
    ASSERT_TRUE(world.H().Type("Canvas/FieldNewPlayer", ""));
    EXPECT_TRUE(world.Rows().empty());
    // The screen and the stored list are checked separately, since a nameless player could be in
    // one without showing in the other.
    EXPECT_TRUE(GameData::PlayersList().empty());
}

TEST_F(RosterTest, StartWithOnePlayerFocusesTheFieldAndWithTwoOpensThePackScreen) {
    auto& h = world.H();
    auto* field = h.Find("Canvas/FieldNewPlayer")->GetComponent<engine::InputField>();
    ASSERT_TRUE(h.Type("Canvas/FieldNewPlayer", "Ann"));
    EXPECT_TRUE(field->IsFocused()) << "Enter keeps the field open for the next name";
    // The field must lose focus here, or the later check that the start button focuses it would
    // pass without the button doing anything.
    world.Key("return");  // Enter on the empty field closes it
    ASSERT_FALSE(field->IsFocused());
    ASSERT_EQ(world.Rows().size(), 1u);
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "MainMenu");
    EXPECT_TRUE(field->IsFocused()) << "one player: the field asks for the next";

    // The text goes to the input system without naming a field, so it reaches the right one only
    // because the start button has just focused it.
    world.E().GetInput().TextInput("Bob");
    world.Key("return");  // the keyboard's own path, as a person types
    ASSERT_EQ(world.Rows().size(), 2u);
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    EXPECT_EQ(world.E().GetScenes().CurrentName(), "Level");
}

TEST_F(RosterTest, TheAddButtonOnlyFocusesTheField) {
    auto& h = world.H();
    ASSERT_TRUE(h.Tap(std::string(kRoster) + "/addplayer_btn"));
    EXPECT_TRUE(h.Find("Canvas/FieldNewPlayer")->GetComponent<engine::InputField>()->IsFocused());
    EXPECT_TRUE(world.Rows().empty());
}

TEST_F(RosterTest, UnusualNamesAreStoredAndShownUnchangedAndWrapInsideTheirRow) {
    // Each name strains something else: length, an accent with emoji, quotes and a backslash that
    // JSON must escape, and right-to-left script.
    const std::vector<std::string> names = {
        "Maximilian-Alexander von Hohenberg-Schwarzenstein",
        "Léa 🎉🍻",
        R"(Jo "the \ one" O'Neil)",
        "נועה כהן",
    };
    for (const auto& name : names) ASSERT_TRUE(world.H().Type("Canvas/FieldNewPlayer", name));
    world.H().Step();
    // The restart sends the names through the saved file, so escaping and encoding are tested
    // along with the display.
    world.Restart();
    ASSERT_TRUE(world.H().LoadScene("MainMenu"));
    const auto rows = world.Rows();
    ASSERT_EQ(rows.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const auto* label = rows[i]->Find("Text")->GetComponent<engine::Text>();
        EXPECT_EQ(label->GetText(), names[i]);
        EXPECT_TRUE(label->CurrentLayout().fits) << names[i] << " overflows its row";
        // The label stays inside its row and clear of the gender buttons.
        const auto text = rows[i]->Find("Text")->GetTransform().WorldQuad();
        const auto male = rows[i]->Find("male_btn")->GetTransform().WorldQuad();
        const auto row = rows[i]->GetTransform().WorldQuad();
        // The comparisons take corner 0 as the one with the smallest x and y, corner 1 as the
        // right edge and corner 2 as the one with the largest y.
        EXPECT_LE(text.corner[1].x, male.corner[0].x) << names[i];
        EXPECT_GE(text.corner[0].y, row.corner[0].y) << names[i];
        EXPECT_LE(text.corner[2].y, row.corner[2].y) << names[i];
    }
    // Without this check the long name could pass the ones above while staying on a single line.
    EXPECT_GT(rows[0]->Find("Text")->GetComponent<engine::Text>()->CurrentLayout().lines.size(), 1u)
        << "a long name wraps";
}

TEST(WriterId, MadeOnceFromTheSystemsEntropyKeptAcrossRestartsAndNeverLogged) {
    std::set<std::string> ids;
    for (int install = 0; install < 2; ++install) {
        // Each round makes a world of its own, which stands for a fresh install. As the seed is
        // the same, an id drawn from the engine's seeded generator would come out equal both
        // times.
        MenuWorld world;  // the same fixed engine seed in both installs
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        const std::string id = world.E().GetSettings().GetString(PlayerManager::WriterIdKey);
        ASSERT_EQ(id.size(), 19u);
        EXPECT_TRUE(std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '8'; })) << id;
        EXPECT_EQ(GameData::WriterId(), id);
        // The log is searched before the restart, so it covers the run in which the id was made.
        for (const auto& line : world.H().LogLines()) EXPECT_EQ(line.find(id), std::string::npos) << line;
        world.Restart();
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        EXPECT_EQ(GameData::WriterId(), id) << "a restart reuses the id";
        // A set drops duplicates, so two equal ids would leave a size of 1 below.
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 2u) << "two installs drew the same id: the generator is not seeded from entropy";
}

TEST(WriterIdDigits, EveryDigitZeroToEightAppearsAndNineNever) {
    std::set<char> seen;
    // Fifty ids of 19 digits are 950 draws, so with even odds a digit that can occur is
    // practically certain to turn up. The exact set comparison also fails if a 9 appears.
    for (int i = 0; i < 50; ++i) {
        for (char c : PlayerManager::MakeWriterId()) seen.insert(c);
    }
    EXPECT_EQ(seen, (std::set<char>{'0', '1', '2', '3', '4', '5', '6', '7', '8'}));
}

}  // namespace
