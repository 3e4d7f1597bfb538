// The alert dialog covers the scene, runs the chosen button's action once,
// and lives on across scene changes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Screen.h"

#include "engine/ui/Alerts.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

// The tests show an alert over a small scene, tap by object path and read two records: backTaps
// for the scene's button and answers for the alert's actions. The alert sits under Persistent and
// the scene under Canvas, which is why a scene change can replace one and leave the other. Back is
// a large centred button, so a tap that got past the alert would be counted. The last test instead
// measures the dialog's drawn boxes over several window sizes.
const char* kScene = R"({"name": "Canvas", "children": [
  {"name": "Back", "anchor": [0.5, 0.5], "size": [500, 900], "components": [{"type": "Image"}, {"type": "Button"}]}]})";

class AlertsTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.Scene(kScene);
        world.Get<Button>("Canvas/Back").AddListener([this] { ++backTaps; });
    }

    void ShowLeaveDialog() {
        // The fields are title, message, positive label, negative label, positive action and
        // negative action. The actions capture the fixture and no scene object, so they can still
        // run after the scene is replaced.
        world.engine->GetAlerts().Show({"Quit?", "Back to the main menu?", "Yes", "No",
                                        [this] { answers += "yes;"; }, [this] { answers += "no;"; }});
        world.Frame();
    }

    UiWorld world;
    int backTaps = 0;
    // Each action appends its own mark, so one that ran twice would show as "yes;yes;".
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
        // Without this reset the second button's round would count 2 taps.
        backTaps = 0;
    }
}

TEST_F(AlertsTest, AnActionMayLoadAnotherSceneAndTheAlertSurvivesIt) {
    world.engine->GetAlerts().Show({"Quit?",
                                    "",
                                    "Yes",
                                    "No",
                                    [this] {
                                        // Loads a scene from within the button's action, while the
                                        // tap is still being handled.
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
    // Later was given an empty action, so the tap must close the alert and call nothing.
    world.Tap("Persistent/Alert/Negative");
    EXPECT_TRUE(answers.empty()) << "the replaced alert's actions never run, and Later has none";
    EXPECT_FALSE(world.engine->GetAlerts().IsShown());
}

// The dialog is as tall as its texts need, on every window shape: no empty
// band on a tall phone, a long message inside the box, the buttons side by
// side inside it, and all of it inside the window.
TEST_F(AlertsTest, TheDialogFitsItsTextsAndTheWindow) {
    const std::string longMessage =
        "Leaving now ends the game for everyone at the table: the cards already played in this game are kept "
        "as played, the points of the last round are lost, and the group starts again from the main menu "
        "with the same players, who can then choose other packs.";
    struct Box {
        float left, top, right, bottom;
    };
    const auto box = [&](const std::string& path) {
        const auto quad = world.Get(path).GetTransform().WorldQuad();
        // Corners 0 and 2 are opposite each other, top-left and bottom-right, so two points give
        // the whole box. This holds while the rectangle is not rotated.
        return Box{quad.corner[0].x, quad.corner[0].y, quad.corner[2].x, quad.corner[2].y};
    };
    // The drawn height of a label's text, in pixels.
    const auto textHeight = [&](const std::string& path) {
        const auto& t = world.Get(path).GetTransform();
        const Box b = box(path);
        const auto& laid = world.Get<Text>(path).CurrentLayout();
        // Converts laid-out pixels to drawn ones, as the dialog may be scaled down. A rectangle 40
        // units high at canvas scale 2 is laid out as 80 pixels; if it is drawn 60 high the factor
        // is 0.75, and text 40 high counts as 30.
        const float drawnPerLaid = (b.bottom - b.top) / (t.RectSize().y * t.CanvasScale());
        return laid.bounds.h * drawnPerLaid;
    };
    for (const Vec2 window :
         {Vec2{540, 960}, Vec2{1000, 2100}, Vec2{1071, 2379}, Vec2{1280, 720}, Vec2{960, 540}}) {
        // The same world is resized for each window, and each Show below replaces the alert of the
        // round before, so the dialog must also adapt when its text or window changes.
        world.engine->GetScreen().SetSize(window);
        for (const std::string& message : {std::string("Back to the main menu?"), longMessage}) {
            SCOPED_TRACE(std::to_string(int(window.x)) + " x " + std::to_string(int(window.y)) + ", " +
                         std::to_string(message.size()) + " characters");
            world.engine->GetAlerts().Show({"Leave the game?", message, "Leave", "Stay", {}, {}});
            world.Frame();
            // Window pixels per canvas unit; the limits below are given in units and multiplied by
            // this.
            const float unit = world.engine->GetScreen().CanvasScale();
            const Box panel = box("Persistent/Alert/Panel");
            EXPECT_GE(panel.left, 24 * unit);
            EXPECT_LE(panel.right, window.x - 24 * unit);
            EXPECT_GE(panel.top, 0);
            EXPECT_LE(panel.bottom, window.y);
            EXPECT_NEAR((panel.top + panel.bottom) * 0.5f, window.y * 0.5f, 1) << "centred";

            for (const char* part : {"Title", "Message", "Positive", "Negative"}) {
                const Box b = box(std::string("Persistent/Alert/") + part);
                EXPECT_GE(b.left, panel.left) << part;
                EXPECT_GE(b.top, panel.top) << part;
                EXPECT_LE(b.right, panel.right) << part;
                EXPECT_LE(b.bottom, panel.bottom) << part;
            }
            EXPECT_TRUE(world.Get<Text>("Persistent/Alert/Message").CurrentLayout().fits);
            const Box negative = box("Persistent/Alert/Negative");
            const Box positive = box("Persistent/Alert/Positive");
            // The dialog is drawn smaller in a low window; its buttons are 88 units tall.
            const float scale = (negative.bottom - negative.top) / (88 * unit);
            // The gap shrinks with the dialog. With unit 1 and buttons drawn 66 pixels tall, scale
            // is 0.75 and at least 12 pixels must lie between them, less half a pixel for
            // rounding.
            EXPECT_LE(negative.right + 16 * unit * scale, positive.left + 0.5f) << "apart";
            EXPECT_NEAR(negative.top, positive.top, 0.5f);
            EXPECT_GE(box("Persistent/Alert/Message").top, box("Persistent/Alert/Title").bottom - 0.5f);
            EXPECT_GE(negative.top, box("Persistent/Alert/Message").bottom - 0.5f);
            // Beyond the texts and the buttons, only the margins between them.
            const float content = textHeight("Persistent/Alert/Title") +
                                  textHeight("Persistent/Alert/Message") + (negative.bottom - negative.top);
            // What remains after the texts and one row of buttons is bounded, so a panel of fixed
            // height would fail with the short message. At unit 1 and scale 0.75 the limit is 82.5
            // pixels.
            EXPECT_LE(panel.bottom - panel.top - content, 110 * unit * scale)
                << "an empty band in the dialog";
            // Dividing by unit gives the window's height in canvas units. From 960 up, the buttons
            // must keep 80 of their 88 units, so the dialog may shrink to about 0.91 at most;
            // lower windows may shrink it further.
            if (window.y / unit >= 960) {
                EXPECT_GE(negative.bottom - negative.top, 80 * unit) << "a thumb's target";
            }
        }
    }
}

}  // namespace
}  // namespace engine
