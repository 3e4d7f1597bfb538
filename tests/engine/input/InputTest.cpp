// Pointer routing: the rotation-aware hit test, covering panels, taps,
// drags handed to an ancestor, clipping; keys and text focus.
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/input/Input.h"

using engine::Object;
using engine::Vec2;

namespace {

using Events = std::vector<std::string>;

// Sends pointer, finger and key input to the engine and compares the callbacks that components
// receive, in exact order. Target writes a line to the shared events list for each callback it
// overrides, and its fields, set from the layout, decide whether it takes drags, clips its content
// or closes its parent when tapped. A typical test loads a layout, which also empties the list,
// sends input, runs a frame and then compares the list. Points are window pixels with y growing
// downwards; the window is 540 x 960, so an object without a position sits at (270, 480).
class Target : public engine::Component {
public:
    static constexpr const char* TypeName = "Target";
    // These names are the keys the layouts use; a key left out keeps the default below.
    static void DescribeFields(engine::FieldList<Target>& f) {
        f.Add("tag", &Target::tag);
        f.Add("drags", &Target::drags);
        f.Add("clips", &Target::clips);
        f.Add("closes", &Target::closes);
    }
    bool IsPointerTarget() const override { return true; }
    bool WantsPointerDrag() const override { return drags; }
    bool ClipsPointerToRect() const override { return clips; }
    void OnPointerDown(Vec2) override { events.push_back("down:" + tag); }
    void OnPointerDrag(Vec2, Vec2 delta) override {
        // Only the vertical part is logged, cut to a whole number towards zero, so the tests move
        // in whole pixels.
        events.push_back("drag:" + tag + ":" + std::to_string(static_cast<int>(delta.y)));
    }
    // The second argument is true when the press ended as a tap on this component, and false when
    // it was released elsewhere or a drag took it over.
    void OnPointerUp(Vec2, bool same) override {
        events.push_back("up:" + tag + (same ? ":tap" : ":away"));
        // A panel's close button: hides or removes the panel it sits on.
        if (!same || closes.empty()) return;
        // The button must sit directly on its panel. Removing the panel takes this component with
        // it, so nothing may follow that step.
        Object& panel = *Owner().Parent();
        if (closes == "hide") panel.SetActive(false);
        if (closes == "remove") panel.Destroy();
    }
    void OnFocusChanged(bool focused) override { events.push_back((focused ? "focus:" : "blur:") + tag); }
    void OnTextInput(std::string_view text) override {
        events.push_back("text:" + tag + ":" + std::string(text));
    }
    void OnKeyDown(std::string_view key) override { events.push_back("key:" + tag + ":" + std::string(key)); }

    std::string tag;
    bool drags = false;
    bool clips = false;
    std::string closes;  // "hide", "remove" or empty
};

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { world.engine->GetRegistry().Register<Target>(); }
    engine::Input& In() { return world.engine->GetInput(); }
    // Clears the list after loading, so a test compares only what its own input caused.
    void Load(const std::string& json) {
        world.WriteLayout("Main", json);
        world.LoadNow("Main");
        events.clear();
    }
    TestWorld world;
};

TEST_F(InputTest, TheHitTestFollowsTheRotatedRectangleOfTheWholeChain) {
    // 20 + 25 = 45 degrees; scale 2 * 0.5 = 1, so the card is 100 x 100 px
    // centred on the window's centre (270, 480), a diamond with corners 70.7
    // px from the centre along the axes.
    Load(R"({"name": "Canvas", "children": [{"name": "Table", "rotation": 20, "scale": 2, "children": [
        {"name": "Card", "rotation": 25, "scale": 0.5, "components": [{"type": "Target", "tag": "card"}]}]}]})");
    Object& card = world.Get("Canvas/Table/Card");
    struct Case {
        Vec2 point;
        bool hits;
        const char* what;
    };
    // Inside the diamond, the distances along x and y add up to less than 70.7. So 34 + 34 = 68
    // hits and 37 + 37 = 74 misses. 40 + 40 = 80 misses too, although an unturned square reaches
    // 50 px each way and would contain that point.
    const Case cases[] = {
        {{270, 480}, true, "centre"},
        {{270, 480 - 68}, true, "near the top corner, inside"},
        {{270 + 68, 480}, true, "near the right corner, inside"},
        {{270, 480 - 73}, false, "just past the top corner"},
        {{270 + 40, 480 - 40}, false, "inside the unturned square's corner, outside the diamond"},
        {{270 + 34, 480 - 34}, true, "just inside the diamond's edge"},
        {{270 + 37, 480 - 37}, false, "just outside the diamond's edge"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(card.GetTransform().ContainsScreenPoint(c.point), c.hits) << c.what;
        // The card is the one pointer target in the tree, so a miss must find nothing at all.
        EXPECT_EQ(In().HitTest(c.point), c.hits ? &card : nullptr) << c.what;
    }
}

TEST_F(InputTest, ACoveringPanelBlocksTheButtonBelowUntilItIsHidden) {
    Load(R"({"name": "Canvas", "children": [
        {"name": "Button", "components": [{"type": "Target", "tag": "button"}]},
        {"name": "Panel", "components": [{"type": "Target", "tag": "panel"}]}]})");
    Object& button = world.Get("Canvas/Button");
    // Anchors in opposite corners with no extra size stretch the panel over the whole window. It
    // comes after the button in the tree and so lies above it.
    world.Get("Canvas/Panel").GetTransform().anchorMin = {0, 0};
    world.Get("Canvas/Panel").GetTransform().anchorMax = {1, 1};
    world.Get("Canvas/Panel").GetTransform().sizeDelta = {0, 0};

    // The tap lands at the button's place on the screen, not on the button itself, so the panel
    // above takes it and the button hears nothing.
    In().TapObject(button);
    world.Frame();
    EXPECT_EQ(events, (Events{"down:panel", "up:panel:tap"}));

    events.clear();
    // A hidden object takes no pointer input, so the same tap now gets through.
    world.Get("Canvas/Panel").SetActive(false);
    In().TapObject(button);
    world.Frame();
    EXPECT_EQ(events, (Events{"down:button", "up:button:tap"}));
}

TEST_F(InputTest, ATapThatClosesItsPanelNeverReachesWhatThePanelUncovered) {
    // A full-window panel whose close button lies over the table's card.
    int loaded = 0;
    // Loads the layout with the given closing action; an empty one makes a button that leaves its
    // panel open.
    const auto load = [&](const std::string& closes) {
        // A layout of its own each time: layouts are read once.
        const std::string name = "Closing" + std::to_string(++loaded);
        world.WriteLayout(name, R"({"name": "Canvas", "children": [
            {"name": "Card", "components": [{"type": "Target", "tag": "card"}]},
            {"name": "Panel", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0],
             "components": [{"type": "Target", "tag": "panel"}], "children": [
                {"name": "Close", "components": [{"type": "Target", "tag": "close", "closes": ")" +
                                    closes + R"("}]}]}]})");
        world.LoadNow(name);
        events.clear();
    };
    const Vec2 window = world.engine->GetScreen().Size();
    // Card, panel and close button all lie under this point, with the close button on top.
    const Vec2 at{window.x / 2, window.y / 2};
    struct Case {
        const char* closes;
        float pause;  // seconds between the two taps; 0: in one frame
        Events second;
    };
    // The second list holds what the second tap adds. After a closing tap, a tap 0.2 s later is
    // swallowed and one 0.5 s later lands. The last row shows that the guard comes from the
    // closing and not from quick tapping: 0.05 s is enough when the panel stays.
    const Case cases[] = {
        {"hide", 0, {}},
        {"remove", 0, {}},
        {"hide", 0.2f, {}},
        {"remove", 0.2f, {}},
        // A double tap is over by then: the card takes the tap.
        {"hide", 0.5f, {"down:card", "up:card:tap"}},
        // Nothing closed: the second tap reaches the button again.
        {"", 0.05f, {"down:close", "up:close:tap"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.closes) + " then " + std::to_string(c.pause) + " s");
        world.Frame(1);  // out of the last case's guard
        load(c.closes);
        In().Tap(at);
        // With a pause, one frame delivers the first tap and closes the panel, and a second lets
        // the time pass. Without one, both taps are sent before any frame runs, so the second must
        // not reach the card either.
        if (c.pause > 0) {
            world.Frame();
            world.Frame(c.pause);
        }
        In().Tap(at);
        world.Frame();
        const Events first{"down:close", "up:close:tap"};
        Events expected = first;
        expected.insert(expected.end(), c.second.begin(), c.second.end());
        EXPECT_EQ(events, expected);
        // The guard ends: a later tap lands.
        events.clear();
        world.Frame(1);
        In().Tap(at);
        world.Frame();
        // A down and an up, whoever takes them: the card once the panel is closed, the close
        // button where it stayed.
        EXPECT_EQ(events.size(), 2u);
    }
}

TEST_F(InputTest, APressReleasedElsewhereIsNoTap) {
    Load(R"({"name": "Canvas", "children": [
        {"name": "A", "pos": [-150, 0], "components": [{"type": "Target", "tag": "a"}]},
        {"name": "B", "pos": [150, 0], "components": [{"type": "Target", "tag": "b"}]}]})");
    // A's centre is at 270 - 150 = 120 and B's at 270 + 150 = 420. The press belongs to A to its
    // end, so B gets no line although the release is over it.
    In().PointerDown({120, 480});
    In().PointerUp({420, 480});
    world.Frame();
    EXPECT_EQ(events, (Events{"down:a", "up:a:away"}));
}

TEST_F(InputTest, ADragFromAButtonGoesToTheScrollViewAboveItAndCancelsTheTap) {
    Load(R"({"name": "Canvas", "children": [
        {"name": "List", "size": [400, 400], "components": [{"type": "Target", "tag": "list", "drags": true}],
         "children": [{"name": "Row", "size": [300, 50], "components": [{"type": "Target", "tag": "row"}]}]}]})");
    // A small wobble stays a tap.
    In().Drag({270, 480}, {0, 4}, 2);
    world.Frame();
    EXPECT_EQ(events, (Events{"down:row", "up:row:tap"}));

    events.clear();
    // The 60 px upwards come in three steps of -20. The row does not take drags, so its press ends
    // as "away" before the list, its parent, gets a press of its own. The list then receives all
    // three steps, including the one that started the drag, so no movement is lost.
    In().Drag({270, 480}, {0, -60}, 3);
    world.Frame();
    EXPECT_EQ(events, (Events{"down:row", "up:row:away", "down:list", "drag:list:-20", "drag:list:-20",
                              "drag:list:-20", "up:list:away"}));
}

// A list of 400 x 400 px with a row across its middle and a button beside it.
constexpr const char* kListWithRow = R"({"name": "Canvas", "children": [
    {"name": "List", "size": [400, 400], "components": [{"type": "Target", "tag": "list", "drags": true}],
     "children": [{"name": "Row", "size": [300, 50], "components": [{"type": "Target", "tag": "row"}]}]},
    {"name": "Button", "size": [100, 100], "pos": [0, 350], "components": [{"type": "Target", "tag": "button"}]}]})";

TEST_F(InputTest, AFingerTapsAndDragsLikeTheMouse) {
    Load(kListWithRow);
    In().FingerDown(7, {270, 480});
    // One pixel across and two down are too little to start a drag, so the row still gets its tap.
    In().FingerMove(7, {271, 482});  // a finger's wobble stays a tap
    In().FingerUp(7, {271, 482});
    world.Frame();
    EXPECT_EQ(events, (Events{"down:row", "up:row:tap"}));

    events.clear();
    In().FingerDown(8, {270, 480});
    // From 480 to 450 and on to 420 gives two steps of -30. The move of finger 9 comes between
    // them and must neither add a step nor change the next one.
    In().FingerMove(8, {270, 450});
    In().FingerMove(9, {270, 300});  // a finger that never landed
    In().FingerMove(8, {270, 420});
    In().FingerUp(8, {270, 420});
    world.Frame();
    EXPECT_EQ(events, (Events{"down:row", "up:row:away", "down:list", "drag:list:-30", "drag:list:-30",
                              "up:list:away"}));
}

TEST_F(InputTest, ASecondFingerTurnsThePressIntoAScrollOfTheList) {
    Load(kListWithRow);
    In().FingerDown(1, {250, 480});
    // Both fingers are on the row. The second ends the row's press without a tap and starts a
    // press on the list, before either finger has moved.
    In().FingerDown(2, {290, 480});
    // The scroll follows the midpoint: it starts at y = 480, finger 1 alone takes it to (520 +
    // 480) / 2 = 500, and finger 2 brings it to 520.
    In().FingerMove(1, {250, 520});  // the point between the fingers moves 20 px
    In().FingerMove(2, {290, 520});  // and 20 more
    In().FingerDown(3, {270, 830});  // a third finger, on the button: ignored
    In().FingerUp(3, {270, 830});
    In().FingerUp(1, {250, 520});  // the scroll ends with the first finger up
    // Finger 2 moves 80 px more, but the scroll is over, so neither this nor its release adds a
    // line.
    In().FingerMove(2, {290, 600});
    In().FingerUp(2, {290, 600});
    world.Frame();
    EXPECT_EQ(events, (Events{"down:row", "up:row:away", "down:list", "drag:list:20", "drag:list:20",
                              "up:list:away"}));

    // With every finger up, the next touch is a tap again.
    events.clear();
    // The button's centre is at 480 + 350 = 830, outside the list, so this touch also shows that
    // no scroll is still holding the input.
    In().FingerDown(4, {270, 830});
    In().FingerUp(4, {270, 830});
    world.Frame();
    EXPECT_EQ(events, (Events{"down:button", "up:button:tap"}));
}

TEST_F(InputTest, AClippingViewportHidesItsContentOutsideIt) {
    Load(R"({"name": "Canvas", "children": [
        {"name": "Viewport", "size": [200, 100], "components": [{"type": "Target", "tag": "viewport", "clips": true}],
         "children": [{"name": "Item", "size": [200, 100], "pos": [0, 100],
                       "components": [{"type": "Target", "tag": "item"}]}]}]})");
    // The viewport spans y 430 to 530 and the item 530 to 630, so the item lies wholly outside the
    // clip.
    EXPECT_EQ(In().HitTest({270, 580}), nullptr);  // the item's centre, below the viewport
    // Moved up, the item spans 470 to 570. At y = 500 both objects contain the point, and the
    // child wins over its clipping parent.
    world.Get("Canvas/Viewport/Item").GetTransform().anchoredPosition = {0, 40};
    EXPECT_EQ(In().HitTest({270, 500}), world.Scenes().Find("Canvas/Viewport/Item"));
}

TEST_F(InputTest, TextAndKeysGoToTheFocusedComponentUntilAPressElsewhere) {
    Load(R"({"name": "Canvas", "children": [
        {"name": "Field", "pos": [0, -200], "components": [{"type": "Target", "tag": "field"}]},
        {"name": "Other", "pos": [0, 200], "components": [{"type": "Target", "tag": "other"}]}]})");
    auto* field = world.Get("Canvas/Field").GetComponent<Target>();
    // Gaining the focus is itself logged, as the first expected line.
    In().SetFocus(field);
    EXPECT_EQ(In().Focused(), field);
    // The accented letter takes two bytes in UTF-8 and must arrive in one piece with the rest.
    In().TextInput("Zoé");
    In().KeyDown("backspace");
    In().KeyDown("k");
    world.Frame();
    EXPECT_TRUE(In().KeyPressed("k"));
    EXPECT_FALSE(In().KeyPressed("j"));
    world.Frame();
    EXPECT_FALSE(In().KeyPressed("k")) << "a key counts in the frame it came only";

    // The press takes the focus from the field before the other object hears of it, and does not
    // give it to that object. The text that follows has no receiver, so "lost" appears in no
    // expected line.
    In().TapObject(world.Get("Canvas/Other"));
    In().TextInput("lost");
    world.Frame();
    EXPECT_EQ(events, (Events{"focus:field", "text:field:Zoé", "key:field:backspace", "key:field:k",
                              "blur:field", "down:other", "up:other:tap"}));
    EXPECT_EQ(In().Focused(), nullptr);

    // A focused object that is removed lets go of the focus.
    In().SetFocus(field);
    // The pointer held by this test must not be followed once the object is gone. The null below
    // shows that the input has dropped its own as well.
    world.Get("Canvas/Field").Destroy();
    world.Frame();
    EXPECT_EQ(In().Focused(), nullptr);
}

}  // namespace
