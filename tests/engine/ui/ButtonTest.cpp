// Taps on buttons: a press and release on the same button fires once; a
// press dragged off and released elsewhere, or any press on a button that
// is not interactable, fires nothing.
#include <gtest/gtest.h>

#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/UiWorld.h"

namespace engine {
namespace {

// "Low" lies under "High"; both are 200 x 100 at the top-left of the screen.
const char* kTwoButtons = R"({
  "name": "Canvas",
  "children": [
    {"name": "Low", "anchor": [0, 0], "pivot": [0, 0], "pos": [20, 20], "size": [200, 100],
     "components": [{"type": "Image"}, {"type": "Button"}]},
    {"name": "High", "anchor": [0, 0], "pivot": [0, 0], "pos": [20, 20], "size": [200, 100],
     "components": [{"type": "Image", "sprite": "UI/Rounded"}, {"type": "Button", "interactable": %s}]}
  ]
})";

std::string TwoButtons(bool interactable) {
    std::string json = kTwoButtons;
    json.replace(json.find("%s"), 2, interactable ? "true" : "false");
    return json;
}

TEST(ButtonTest, TapsFireOnlyForAPressAndReleaseOnAnInteractableButton) {
    struct Case {
        const char* name;
        bool interactable;
        Vec2 down;
        Vec2 up;
        int expectHigh;
    };
    const Case cases[] = {
        {"tap on the button", true, {120, 70}, {120, 70}, 1},
        {"release moved within the button", true, {60, 50}, {200, 110}, 1},
        {"press moved off and released elsewhere", true, {120, 70}, {400, 600}, 0},
        {"press elsewhere, released on the button", true, {400, 600}, {120, 70}, 0},
        {"button not interactable", false, {120, 70}, {120, 70}, 0},
    };
    for (const Case& c : cases) {
        UiWorld world;
        world.Scene(TwoButtons(c.interactable));
        int high = 0;
        int low = 0;
        world.Get<Button>("Canvas/High").AddListener([&] { ++high; });
        world.Get<Button>("Canvas/Low").AddListener([&] { ++low; });
        world.In().PointerDown(c.down);
        world.Frame();
        world.In().PointerMove(c.up);
        world.Frame();
        world.In().PointerUp(c.up);
        world.Frame(3);
        EXPECT_EQ(high, c.expectHigh) << c.name;
        EXPECT_EQ(low, 0) << c.name << ": the button below is covered";
    }
}

TEST(ButtonTest, ListenersRunInOrderAndCanBeRemoved) {
    UiWorld world;
    world.Scene(TwoButtons(true));
    Button& button = world.Get<Button>("Canvas/High");
    std::string order;
    button.AddListener([&] { order += 'a'; });
    button.AddListener([&] {
        order += 'b';
        button.RemoveAllListeners();  // during the tap: this tap still runs what it started with
        button.AddListener([&] { order += 'c'; });
    });
    world.Tap("Canvas/High");
    EXPECT_EQ(order, "ab");
    world.Tap("Canvas/High");
    EXPECT_EQ(order, "abc");
}

TEST(ButtonTest, InteractableCanBeSwitchedEitherWay) {
    UiWorld world;
    world.Scene(TwoButtons(true));
    Button& button = world.Get<Button>("Canvas/High");
    int clicks = 0;
    button.AddListener([&] { ++clicks; });
    button.SetInteractable(false);
    world.Tap("Canvas/High");
    EXPECT_EQ(clicks, 0);
    button.SetInteractable(true);
    world.Tap("Canvas/High");
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace engine
