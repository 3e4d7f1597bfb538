// The layout loader: every kind of field value read from a file, and a table
// of broken layouts whose errors must name the file and the object path.
#include <gtest/gtest.h>

#include "engine/core/Layout.h"
#include "engine/core/TestWorld.h"
#include "engine/platform/Log.h"

using engine::Color;
using engine::Object;
using engine::Vec2;
using engine::Vec3;

namespace {

// Holds the kinds of field a layout can set, so one file tests their conversions together. The
// flag, count and ratio start at values other than those the layout gives, so a field that was
// skipped would fail its check.
class Everything : public engine::Component {
public:
    static constexpr const char* TypeName = "Everything";
    // The strings are the keys a layout uses, and the member pointer gives the type to convert to.
    // A key that is not listed here is rejected as an unknown field, as the "colour" case below
    // shows.
    static void DescribeFields(engine::FieldList<Everything>& f) {
        f.Add("flag", &Everything::flag);
        f.Add("count", &Everything::count);
        f.Add("ratio", &Everything::ratio);
        f.Add("label", &Everything::label);
        f.Add("cell", &Everything::cell);
        f.Add("euler", &Everything::euler);
        f.Add("tint", &Everything::tint);
        f.Add("target", &Everything::target);
        f.Add("card", &Everything::card);
        f.Add("names", &Everything::names);
        f.Add("targets", &Everything::targets);
    }
    bool flag = false;
    int count = 0;
    float ratio = 0.76031435f;
    std::string label;
    Vec2 cell;
    Vec3 euler;
    Color tint;
    engine::ObjectRef target;
    engine::TemplateRef card;
    std::vector<std::string> names;
    std::vector<engine::ObjectRef> targets;
};

class LayoutTest : public ::testing::Test {
protected:
    // Both steps must come before a layout is built: an unregistered component type is an error,
    // and so is a template field whose layout does not exist.
    void SetUp() override {
        world.engine->GetRegistry().Register<Everything>();
        world.WriteLayout("templates/Card", R"({"name": "Card"})");
    }
    TestWorld world;
};

TEST_F(LayoutTest, EveryFieldKindAndTransformMemberIsRead) {
    // Thing refers to an object in another branch and to itself, so references have to resolve
    // across the whole tree. Their paths start below the root: "safearea/back_btn", without
    // "Canvas". The "comment" member is accepted and has no effect on the checks.
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [
        {"name": "safearea", "children": [{"name": "back_btn"}]},
        {"name": "Thing", "active": false, "anchorMin": [0.1, 0.2], "anchorMax": [0.3, 0.4], "pivot": [0, 1],
         "pos": [5, -6], "size": [70, 80], "rotation": [10, 20, 30], "scale": [2, 3], "surviveSceneChange": true,
         "comment": "every member once",
         "components": [{"type": "Everything", "flag": true, "count": -3, "ratio": 2, "label": "Zoé",
                         "cell": [1.5, 2], "euler": [0, 90, 180], "tint": [1, 0.5, 0, 0.25],
                         "target": "safearea/back_btn", "card": "templates/Card", "names": ["a", "b"],
                         "targets": ["safearea", "Thing"]}]}]})");
    // Build returns the finished tree without making it the current scene. The result owns the
    // root, so built must outlive the references taken from it below.
    auto built = world.Scenes().Build("Main");
    ASSERT_TRUE(built.Ok()) << built.ErrorText();
    Object& root = *built.Value();
    Object& thing = *root.Find("Thing");
    const auto& t = thing.GetTransform();
    EXPECT_FALSE(thing.ActiveSelf());
    EXPECT_TRUE(thing.SurvivesSceneChange());
    EXPECT_EQ(t.anchorMin, (Vec2{0.1f, 0.2f}));
    EXPECT_EQ(t.anchorMax, (Vec2{0.3f, 0.4f}));
    EXPECT_EQ(t.pivot, (Vec2{0, 1}));
    EXPECT_EQ(t.anchoredPosition, (Vec2{5, -6}));
    EXPECT_EQ(t.sizeDelta, (Vec2{70, 80}));
    EXPECT_EQ(t.localEuler, (Vec3{10, 20, 30}));
    // A scale of two numbers leaves z at 1: [2, 3] becomes {2, 3, 1}.
    EXPECT_EQ(t.localScale, (Vec3{2, 3, 1}));
    // The root stretches over the window; other objects default to 100 x 100.
    EXPECT_EQ(root.GetTransform().anchorMax, (Vec2{1, 1}));
    EXPECT_EQ(root.Find("safearea")->GetTransform().sizeDelta, (Vec2{100, 100}));

    const auto* e = thing.GetComponent<Everything>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->flag);
    EXPECT_EQ(e->count, -3);
    // The layout writes a plain 2, so a float field takes whole numbers too, while an int field
    // refuses 1.5 in the next test.
    EXPECT_FLOAT_EQ(e->ratio, 2);
    EXPECT_EQ(e->label, "Zoé");
    EXPECT_EQ(e->cell, (Vec2{1.5f, 2}));
    EXPECT_EQ(e->euler, (Vec3{0, 90, 180}));
    EXPECT_EQ(e->tint, (Color{1, 0.5f, 0, 0.25f}));
    // Compared by address: the reference must point at the very object in this tree, not at one of
    // equal name.
    EXPECT_EQ(e->target.target, root.Find("safearea/back_btn"));
    // A template field keeps the layout's name; no object is built from it here.
    EXPECT_EQ(e->card.name, "templates/Card");
    EXPECT_EQ(e->names, (std::vector<std::string>{"a", "b"}));
    // The size is asserted first because the next line indexes the list.
    ASSERT_EQ(e->targets.size(), 2u);
    EXPECT_EQ(e->targets[1].target, &thing);
    EXPECT_FALSE(e->HasBeenCreated()) << "a built tree is not in the world yet";
}

TEST_F(LayoutTest, BrokenLayoutsAreRejectedWithTheFileAndObjectPath) {
    // One broken layout and the start of the error it must give. The text in what is only shown
    // when a check fails, to tell which row it was.
    struct Case {
        const char* what;
        const char* json;
        const char* message;  // after "<file>: "
    };
    // Each row has one fault. Paths in the messages begin with the root's own name, so a bad
    // component three levels down reads "Canvas/safearea/back_btn", and a child that has no name
    // appears as "<unnamed>" below its parent.
    const Case cases[] = {
        {"malformed JSON", R"({"name": "Canvas", )", "malformed JSON"},
        {"unknown component",
         R"({"name": "Canvas", "children": [{"name": "safearea", "children": [
             {"name": "back_btn", "components": [{"type": "Buton"}]}]}]})",
         "Canvas/safearea/back_btn: unknown component \"Buton\""},
        {"unknown field",
         R"({"name": "Canvas", "children": [{"name": "safearea", "children": [
             {"name": "back_btn", "components": [{"type": "Everything", "colour": [1, 1, 1, 1]}]}]}]})",
         "Canvas/safearea/back_btn: Everything: unknown field \"colour\""},
        {"bool given a string",
         R"({"name": "Canvas", "components": [{"type": "Everything", "flag": "yes"}]})",
         "Canvas: Everything: field \"flag\": expected true or false"},
        {"int given a fraction",
         R"({"name": "Canvas", "components": [{"type": "Everything", "count": 1.5}]})",
         "Canvas: Everything: field \"count\": expected an integer"},
        {"colour of three numbers",
         R"({"name": "Canvas", "children": [{"name": "X", "components": [{"type": "Everything", "tint": [1, 1, 1]}]}]})",
         "Canvas/X: Everything: field \"tint\": expected a colour as four numbers [r, g, b, a] from 0 to 1"},
        {"list with a bad element",
         R"({"name": "Canvas", "components": [{"type": "Everything", "names": ["a", 2]}]})",
         "Canvas: Everything: field \"names\": element 1: expected a string"},
        {"unresolved reference",
         R"({"name": "Canvas", "children": [{"name": "X", "components": [{"type": "Everything", "target": "nowhere/btn"}]}]})",
         "Canvas/X: Everything: field \"target\": no object at \"nowhere/btn\""},
        {"missing template",
         R"({"name": "Canvas", "components": [{"type": "Everything", "card": "templates/Nope"}]})",
         "Canvas: Everything: field \"card\": no layout \"templates/Nope\""},
        {"template name leaving the folder",
         R"({"name": "Canvas", "components": [{"type": "Everything", "card": "../secret"}]})",
         "Canvas: Everything: field \"card\": \"../secret\" is not a layout name"},
        {"component without a type", R"({"name": "Canvas", "children": [{"name": "X", "components": [{}]}]})",
         "Canvas/X: a component needs \"type\", its type name"},
        {"unknown object member", R"({"name": "Canvas", "children": [{"name": "X", "colr": 1}]})",
         "Canvas/X: unknown member \"colr\""},
        {"bad transform value", R"({"name": "Canvas", "children": [{"name": "X", "pos": [1]}]})",
         "Canvas/X: \"pos\": expected an array of two numbers"},
        {"bad rotation", R"({"name": "Canvas", "children": [{"name": "X", "rotation": "left"}]})",
         "Canvas/X: \"rotation\": expected degrees about z, or [x, y, z]"},
        {"child without a name",
         R"({"name": "Canvas", "children": [{"name": "A", "children": [{"pos": [0, 0]}]}]})",
         "Canvas/A/<unnamed>: missing \"name\""},
        {"children not a list", R"({"name": "Canvas", "children": {"name": "A"}})",
         "Canvas: \"children\": expected an array"},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A name per case: a layout is read once and kept.
        const std::string name = "Bad" + std::to_string(index++);
        world.WriteLayout(name, c.json);
        // Load only requests a scene change, yet the file is read and checked within the call, so
        // the error comes back here and no frame has to run.
        auto loaded = world.Scenes().Load(name);
        // A layout that wrongly loads ends the test, since there is no error text to compare. A
        // wrong message only marks its row, and the remaining rows still run.
        ASSERT_FALSE(loaded.Ok()) << c.what;
        const std::string expected = world.LayoutFile(name).string() + ": " + c.message;
        // Only the beginning is compared, so an error may add detail after it, such as what the
        // parser found in the malformed JSON. A text shorter than expected is returned whole by
        // substr and fails the comparison.
        EXPECT_EQ(loaded.ErrorText().substr(0, expected.size()), expected) << c.what;
    }
    // None of the rejected layouts may leave a scene change waiting for the next frame.
    EXPECT_FALSE(world.Scenes().LoadPending());
}

TEST_F(LayoutTest, AMissingSceneOrTemplateIsAnErrorAndLeavesTheCurrentSceneInPlace) {
    world.WriteLayout("Main", R"({"name": "Canvas"})");
    // There must be a current scene first, or the test could not show that a failed load keeps it.
    world.LoadNow("Main");
    auto missing = world.Scenes().Load("Nowhere");
    ASSERT_FALSE(missing.Ok());
    EXPECT_NE(missing.ErrorText().find("Nowhere.json: cannot be read"), std::string::npos)
        << missing.ErrorText();
    // A requested scene change takes effect during a frame, so one has to run before the name
    // proves that nothing was switched.
    world.Frame();
    EXPECT_EQ(world.Scenes().CurrentName(), "Main");

    // Unlike Load, Clone by name returns no error object: the caller gets null and the reason goes
    // to the log.
    EXPECT_EQ(world.Scenes().Clone("templates/Nowhere"), nullptr);
    EXPECT_TRUE(world.engine->GetLog().Contains("Clone failed"));
}

}  // namespace
