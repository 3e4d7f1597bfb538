// What the main menu holds for the screens after it: the app-wide waiting
// overlay and the soft-mode switch.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/menus/MenuWorld.h"
#include "app/widgets/Waiting.h"
#include "common/FakeHttpClient.h"
#include "engine/platform/Settings.h"
#include "engine/ui/Image.h"

namespace {

using menutest::MenuWorld;

// Looks at the direct children of both roots, since the overlay may sit under either one. An
// overlay already marked for destruction is not counted, and a root that does not exist counts as
// empty.
int Overlays(engine::Harness& h) {
    int count = 0;
    for (const char* root : {"Canvas", "Persistent"}) {
        const auto* r = h.Find(root);
        for (size_t i = 0; r && i < r->ChildCount(); ++i) {
            const auto* child = r->Child(i);
            if (child->GetComponent<Waiting>() && !child->IsDestroyPending()) ++count;
        }
    }
    return count;
}

// Follows the overlay from the main menu to the pack screen and back. The second visit to the menu
// brings another copy, and it is the newcomer that must go while the first stays.
TEST(MainMenuHolds, TheOneWaitingOverlayForTheWholeRun) {
    MenuWorld world;
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    ASSERT_NE(Waiting::instance, nullptr) << "the overlay exists before any game needs it";
    EXPECT_FALSE(Waiting::IsShown());
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Bob"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    // Kept to compare by address later, because a count of one would not tell which copy survived.
    const Waiting* first = Waiting::instance;
    EXPECT_EQ(Overlays(h), 1) << "it went along to the pack screen";
    // Shown before the menu loads again, so that the first overlay differs from a fresh, hidden
    // one.
    Waiting::ShowWaiting(nullptr);
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    h.Step();
    EXPECT_EQ(Overlays(h), 1) << "the main menu's second copy removed itself";
    EXPECT_EQ(Waiting::instance, first);
    EXPECT_TRUE(Waiting::IsShown()) << "the first overlay keeps its state";
    // The overlay is reached through a static pointer, so it is hidden again before the test ends.
    Waiting::HideWaiting();
}

TEST(MainMenuHolds, TheSoftSwitchWhoseAnswerThePackScreenShows) {
    TempFolder folder{"fendry-soft"};
    const auto config = folder.Path() / "fendry.conf";
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // before a world is given its path.
    std::ofstream(config) << "content_host = localhost:9\n";
    // Only the answer 11 means soft. The answer 1 is its first character, so a check for a prefix
    // or for any non-empty answer would fail the second round.
    for (const char* answer : {"11", "1"}) {
        auto http = std::make_shared<FakeHttpClient>();
        MenuWorld world({540, 960}, MenuWorld::FirstLanguage::English, http, config);
        world.E().GetSettings().SetInt("AgeSelectedAdult", 0);
        ASSERT_TRUE(world.H().LoadScene("MainMenu"));
        ASSERT_EQ(http->posted.size(), 1u) << "the main menu asks once";
        EXPECT_NE(http->posted[0].form[0].second.find("Soft_manager"), std::string::npos);
        // The answer arrives only now, after the menu has asked, and two frames pass so that it is
        // taken in before the pack screen picks its art.
        http->AnswerNext({"", 200, answer});
        world.H().Step(2);
        ASSERT_TRUE(world.H().LoadScene("Level"));
        // Pack 1 is read because it is one of the packs whose art differs in soft mode.
        const auto sprite = world.H()
                                .Find(std::string(menutest::kPacks) + "/pack_1/Art")
                                ->GetComponent<engine::Image>()
                                ->GetSprite();
        EXPECT_EQ(sprite,
                  std::string("AppElements/Cards/Pack1") + (answer == std::string("11") ? "Soft" : ""))
            << "answer " << answer;
    }
}

}  // namespace

namespace {

// Switches the language in the menu, then plays through to the game, so the language has to carry
// over from one screen to the next without a restart.
TEST(MainMenuLanguage, AfterASwitchTheGamesCustomFetchAsksForTheNewLanguage) {
    TempFolder folder{"fendry-lang"};
    const auto config = folder.Path() / "fendry.conf";
    std::ofstream(config) << "content_host = localhost:9\n";
    auto http = std::make_shared<FakeHttpClient>();
    MenuWorld world({540, 960}, MenuWorld::FirstLanguage::English, http, config);
    world.E().GetSettings().SetInt("AgeSelectedAdult", 0);
    auto& h = world.H();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/flag_btn"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/LanguageList/Languages/French"));
    h.Step();
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Bob"));
    ASSERT_TRUE(h.Tap("Canvas/safearea/gamestart_btn"));
    h.Step();
    ASSERT_TRUE(h.Tap("Canvas/safearea/HeaderBackground/play_btn"));
    h.Step(2);
    ASSERT_EQ(world.E().GetScenes().CurrentName(), "Gameplay");
    // The query is matched literally, including the AND straight after the closing quote, so a
    // change to its wording has to be made here too.
    const std::string wanted =
        "FROM QuorbelFromUser WHERE user='" + GameData::WriterId() + "'AND language = 'French'";
    // Every posted request is searched, because others, such as the menu's own question, may come
    // before or after this one. Requests without a form are passed over before the first field is
    // read.
    const bool asked =
        std::any_of(http->posted.begin(), http->posted.end(), [&](const engine::HttpRequest& r) {
            return !r.form.empty() && r.form[0].second.find(wanted) != std::string::npos;
        });
    EXPECT_TRUE(asked) << "no custom fetch for this writer's French cards";
}

// The main menu at rest draws nothing new frame after frame (a phone's
// battery); a typed name is drawn, and then only the caret's blinks.
TEST(MainMenuAtRest, DrawsNothingNewUntilSomethingChanges) {
    MenuWorld world;
    auto& h = world.H();
    auto& e = world.E();
    ASSERT_TRUE(h.LoadScene("MainMenu"));
    h.Step(30);  // whatever moves at the start comes to rest
    // The two counters split the frames: those that were presented and those found unchanged. Over
    // 60 resting steps the first must stand still and the second must grow by exactly 60.
    const auto shown = e.PresentedFrames();
    const auto resting = e.UnchangedFrames();
    h.Step(60);
    EXPECT_EQ(e.PresentedFrames(), shown) << "a menu at rest is not drawn again";
    EXPECT_EQ(e.UnchangedFrames(), resting + 60);

    ASSERT_TRUE(h.Type("Canvas/safearea/FieldNewPlayer", "Ann"));
    EXPECT_GT(e.PresentedFrames(), shown) << "the typed name is drawn";
    // The field keeps the focus: its caret blinks twice a second, and only
    // those frames are drawn.
    const auto typed = e.PresentedFrames();
    // Of 120 frames at least 2 and at most 6 may be drawn. The lower limit shows that the caret
    // still blinks, and the upper one that the frames between blinks are skipped.
    h.Step(120);
    EXPECT_GE(e.PresentedFrames() - typed, 2u) << "the caret blinks";
    EXPECT_LE(e.PresentedFrames() - typed, 6u) << "only the blinks are drawn";
}

}  // namespace
