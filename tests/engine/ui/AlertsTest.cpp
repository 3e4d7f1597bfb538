// The alert dialog covers the scene, runs the chosen button's action once,
// and lives on across scene changes.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

const char* kScene = R"({"name": "Canvas", "children": [
  {"name": "Back", "anchor": [0.5, 0.5], "size": [500, 900], "components": [{"type": "Image"}, {"type": "Button"}]}]})";

class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Scene(kScene);
        world.Get<Button>("Canvas/Back").AddListener([this] { ++backTaps; });
    }

    void ShowLeaveDialog() {
        world.engine->GetAlerts().Show({"Quit?", "Back to the main menu?", "Yes", "No",
                                        [this] { answers += "yes;"; }, [this] { answers += "no;"; }});
        world.Frame();
    }

    UiWorld world;
    int backTaps = 0;
    std::string answers;
};

TEST_F(AlertsTest, ShowsItsTextsAndBlocksTheSceneBelow) {
    ShowLeaveDialog();
    Alerts& alerts = world.engine->GetAlerts();
    ASSERT_TRUE(alerts.IsShown());
    EXPECT_EQ(world.Get<Text>("Persistent/Alert/Title").GetText(), "Quit?");
    EXPECT_EQ(world.Get<Text>("Persistent/Alert/Message").GetText(), "Back to the main menu?");
    EXPECT_EQ(world.Get<Text>("Persistent/Alert/Positive/Label").GetText(), "Yes");
    EXPECT_EQ(world.Get<Text>("Persistent/Alert/Negative/Label").GetText(), "No");

    world.Tap("Canvas/Back");  // the finger lands on the cover
    world.In().Tap({270, 100});
    world.Frame();
    EXPECT_EQ(backTaps, 0);
    EXPECT_TRUE(alerts.IsShown());
    EXPECT_TRUE(answers.empty());
}

TEST_F(AlertsTest, EachButtonRunsItsActionOnceAndCloses) {
    for (const char* button : {"Positive", "Negative"}) {
        answers.clear();
        ShowLeaveDialog();
        world.Tap(std::string("Persistent/Alert/") + button);
        EXPECT_EQ(answers, std::string(button) == "Positive" ? "yes;" : "no;") << button;
        EXPECT_FALSE(world.engine->GetAlerts().IsShown()) << button;
        world.Tap("Canvas/Back");
        EXPECT_EQ(backTaps, 1) << "the scene takes taps again after " << button;
        backTaps = 0;
    }
}

TEST_F(AlertsTest, AnActionMayLoadAnotherSceneAndTheAlertSurvivesIt) {
    world.engine->GetAlerts().Show({"Quit?",
                                    "",
                                    "Yes",
                                    "No",
                                    [this] {
                                        auto loaded = world.engine->GetScenes().Load("Test");
                                        EXPECT_TRUE(loaded.Ok());
                                    },
                                    {}});
    world.Frame();
    world.Tap("Persistent/Alert/Positive");
    world.Frame();
    EXPECT_FALSE(world.engine->GetAlerts().IsShown());

    ShowLeaveDialog();
    world.Scene(kScene);  // a scene change while the alert is shown
    world.Frame();
    ASSERT_TRUE(world.engine->GetAlerts().IsShown());
    world.Tap("Persistent/Alert/Negative");
    EXPECT_EQ(answers, "no;");
}

TEST_F(AlertsTest, AnotherAlertReplacesTheOneShown) {
    ShowLeaveDialog();
    world.engine->GetAlerts().Show(
        {"Rate us", "Do you like it?", "Rate", "Later", [this] { answers += "rate;"; }, {}});
    world.Frame();
    EXPECT_EQ(world.Get<Text>("Persistent/Alert/Title").GetText(), "Rate us");
    world.Tap("Persistent/Alert/Negative");
    EXPECT_TRUE(answers.empty()) << "the replaced alert's actions never run, and Later has none";
    EXPECT_FALSE(world.engine->GetAlerts().IsShown());
}

}  // namespace
}  // namespace engine
