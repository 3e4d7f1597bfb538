// Create-then-start order across a scene and cloned templates, deferred
// removal, and scene changes with surviving objects.
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"

using engine::Object;
using engine::TemplateRef;

namespace {

using Events = std::vector<std::string>;

// Clones its template under the scene's root while the scene is starting, so
// the root's child list grows during the start walk.
class Spawner : public engine::Component {
public:
    static constexpr const char* TypeName = "Spawner";
    static void DescribeFields(engine::FieldList<Spawner>& f) { f.Add("spawn", &Spawner::spawn); }
    void Started() override {
        events.push_back("started:spawner");
        // A null parent means the current scene's root, so the clone ends up at "Canvas/Panel".
        // The event above is pushed first because the clone's own events are logged before this
        // call returns.
        GetEngine().GetScenes().Clone(spawn, nullptr);
    }
    TemplateRef spawn;
};

// In its first update removes its victim, then reads it back.
class Killer : public engine::Component {
public:
    static constexpr const char* TypeName = "Killer";
    static void DescribeFields(engine::FieldList<Killer>& f) { f.Add("victim", &Killer::victim); }
    // Acts once: done is set before the removal, so later updates leave the victim reference
    // alone.
    void Update(float) override {
        if (done) return;
        done = true;
        // Destroy only marks the object. It stays valid until the frame ends, which is why the
        // next line may still read its name.
        victim->Destroy();
        events.push_back("killed:" + victim->Name() + (victim->IsDestroyPending() ? ":pending" : ""));
    }
    engine::ObjectRef victim;
    bool done = false;
};

// Reads its object reference every frame, after the killer has run.
class Reader : public engine::Component {
public:
    static constexpr const char* TypeName = "Reader";
    static void DescribeFields(engine::FieldList<Reader>& f) { f.Add("target", &Reader::target); }
    void Update(float) override {
        // Child(0) needs the target to have at least one child; the layout that runs this
        // component gives its target "Part".
        if (target) events.push_back("read:" + target->Name() + ":" + target->Child(0)->Name());
    }
    engine::ObjectRef target;
};

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Types must be registered before a layout that names them is read. Probe is missing here
        // because TestWorld registers it itself.
        world.engine->GetRegistry().Register<Spawner>();
        world.engine->GetRegistry().Register<Killer>();
        world.engine->GetRegistry().Register<Reader>();
        world.WriteLayout("templates/Panel", R"({
            "name": "Panel", "components": [{"type": "Probe", "tag": "panel"}],
            "children": [{"name": "Inner", "components": [{"type": "Probe", "tag": "inner"}]}]
        })");
    }
    TestWorld world;
};

TEST_F(LifecycleTest, SceneObjectsAreAllCreatedThenAllStartedInTreeOrderBeforeTheirFirstUpdate) {
    world.WriteLayout("Main", R"({
        "name": "Canvas", "components": [{"type": "Probe", "tag": "root"}],
        "children": [
            {"name": "A", "components": [{"type": "Probe", "tag": "a"}],
             "children": [{"name": "A1", "active": false, "components": [{"type": "Probe", "tag": "a1"}]}]},
            {"name": "B", "components": [{"type": "Probe", "tag": "b1"}, {"type": "Probe", "tag": "b2"}]}
        ]})");
    // LoadNow creates and starts the scene before it returns, so the events can be checked without
    // running a frame.
    world.LoadNow("Main");
    // The order is depth first: a1 comes before b1, and two components on one object keep their
    // order in the layout. The first start waits for the last creation, so Started can rely on
    // every object of the scene having been created.
    EXPECT_EQ(events, (Events{"created:root", "created:a", "created:a1", "created:b1", "created:b2",
                              "started:root", "started:a", "started:a1", "started:b1", "started:b2"}));
    events.clear();
    world.Frame();
    // The inactive object was created and started but is not updated.
    EXPECT_EQ(events, (Events{"update:root", "update:a", "update:b1", "update:b2"}));
}

TEST_F(LifecycleTest, ACloneMadeWhileTheSceneStartsIsCreatedThenStartedWithoutDisturbingTheWalk) {
    world.WriteLayout("Main", R"({
        "name": "Canvas",
        "children": [
            {"name": "S", "components": [{"type": "Spawner", "spawn": "templates/Panel"}]},
            {"name": "After", "components": [{"type": "Probe", "tag": "after"}]}
        ]})");
    world.LoadNow("Main");
    // The spawner logs no creation, so the first line is the probe on After. The clone then goes
    // through both of its phases inside the Clone call, in the middle of the scene's start walk,
    // which carries on with After and does not start the panel a second time.
    EXPECT_EQ(events, (Events{"created:after", "started:spawner", "created:panel", "created:inner",
                              "started:panel", "started:inner", "started:after"}));
    // The clone was appended after the scene's own children, so it updates last.
    events.clear();
    world.Frame();
    EXPECT_EQ(events, (Events{"update:after", "update:panel", "update:inner"}));
    EXPECT_EQ(world.Scenes().Find("Canvas/Panel/Inner")->Path(), "Canvas/Panel/Inner");
}

TEST_F(LifecycleTest, CloneAtAPoseSetsItBeforeTheCloneIsCreated) {
    world.WriteLayout("Main", R"({"name": "Canvas", "children": [{"name": "Table", "rotation": 30}]})");
    world.LoadNow("Main");
    Object& table = world.Get("Canvas/Table");
    // The pose is given in world space, while the parent is already turned by 30 degrees. To face
    // 75 in the world the card needs a local angle of 75 - 30 = 45, which is checked below.
    Object* card = world.Scenes().Clone(TemplateRef{"templates/Panel"}, &table, {100, 200, 0}, {0, 0, 75});
    ASSERT_NE(card, nullptr);
    EXPECT_NEAR(card->GetTransform().WorldPosition().x, 100, 1e-3);
    EXPECT_NEAR(card->GetTransform().WorldPosition().y, 200, 1e-3);
    EXPECT_NEAR(card->GetTransform().WorldRotationZ(), 75, 1e-4);
    EXPECT_NEAR(card->GetTransform().localEuler.z, 45, 1e-4);
    EXPECT_EQ(events, (Events{"created:panel", "created:inner", "started:panel", "started:inner"}));
}

TEST_F(LifecycleTest, AnObjectRemovedDuringAFrameIsReadableUntilTheFrameEnds) {
    // The order of the children matters. K runs before R, so the read happens after the removal,
    // and Victim comes last, so its own update would still be due and has to be skipped.
    world.WriteLayout("Main", R"({
        "name": "Canvas",
        "children": [
            {"name": "K", "components": [{"type": "Killer", "victim": "Victim"}]},
            {"name": "R", "components": [{"type": "Reader", "target": "Victim"}]},
            {"name": "Victim", "components": [{"type": "Probe", "tag": "victim"}],
             "children": [{"name": "Part", "components": [{"type": "Probe", "tag": "part"}]}]}
        ]})");
    world.LoadNow("Main");
    events.clear();
    world.Frame();
    // Read after removal in the same frame; not updated once removed; its
    // subtree's teardown runs at the end of the frame.
    EXPECT_EQ(events,
              (Events{"killed:Victim:pending", "read:Victim:Part", "destroyed:victim", "destroyed:part"}));
    // After the frame the object can no longer be found, and only K and R are left under the root.
    EXPECT_EQ(world.Scenes().Find("Canvas/Victim"), nullptr);
    EXPECT_EQ(world.Get("Canvas").ChildCount(), 2u);
}

TEST_F(LifecycleTest, LoadingASceneRemovesTheOldOneAndKeepsObjectsMarkedToSurvive) {
    // Overlay is marked to survive but its parent Group is not, so it has to be taken out of a
    // subtree that is removed.
    world.WriteLayout("One", R"({
        "name": "Canvas",
        "children": [
            {"name": "Gone", "components": [{"type": "Probe", "tag": "gone"}]},
            {"name": "Group", "children": [{"name": "Overlay", "surviveSceneChange": true,
                                             "components": [{"type": "Probe", "tag": "overlay"}]}]}
        ]})");
    world.WriteLayout("Two", R"({"name": "Canvas", "components": [{"type": "Probe", "tag": "two"}]})");
    world.LoadNow("One");
    events.clear();

    // The change is only requested here; the old scene stays current until the end of the next
    // frame.
    ASSERT_TRUE(world.Scenes().Load("Two").Ok());
    world.Frame();
    EXPECT_EQ(world.Scenes().CurrentName(), "Two");
    // The old scene updated in its last frame, then went; the survivor was
    // neither destroyed nor created again.
    EXPECT_EQ(events,
              (Events{"update:gone", "update:overlay", "destroyed:gone", "created:two", "started:two"}));
    EXPECT_EQ(world.Scenes().Find("Canvas/Group"), nullptr);
    // The survivor now hangs directly under the persistent root, and its former parent is not part
    // of the path.
    EXPECT_NE(world.Scenes().Find("Persistent/Overlay"), nullptr);

    // The persistent root updates after the scene.
    events.clear();
    world.Frame();
    EXPECT_EQ(events, (Events{"update:two", "update:overlay"}));
}

TEST_F(LifecycleTest, ComponentsAndChildrenAddedInCodeToARunningSceneAreCreatedAndStartedAtOnce) {
    world.WriteLayout("Main", R"({"name": "Canvas"})");
    world.LoadNow("Main");
    Object& built = world.Get("Canvas").AddChild(std::make_unique<Object>("Built"));
    EXPECT_TRUE(events.empty());  // no component yet
    // Both callbacks run inside AddComponent, before a caller could set the tag, so the logged
    // lines end at the colon.
    built.AddComponent<Probe>();
    EXPECT_EQ(events, (Events{"created:", "started:"}));
    EXPECT_TRUE(built.IsInWorld());
}

TEST_F(LifecycleTest, CloningASceneObjectCopiesFieldsAndPointsInnerReferencesAtTheCopy) {
    // The two references test both cases: Row's reader points inside the subtree to be copied,
    // Label's killer points outside it. No frame runs in this test, so the killer never removes
    // Other.
    world.WriteLayout("Main", R"({
        "name": "Canvas",
        "children": [
            {"name": "Other"},
            {"name": "Row", "active": false, "scale": 0.5,
             "components": [{"type": "Probe", "tag": "row"}, {"type": "Reader", "target": "Row/Label"}],
             "children": [{"name": "Label", "components": [{"type": "Killer", "victim": "Other"}]}]}
        ]})");
    world.LoadNow("Main");
    Object& row = world.Get("Canvas/Row");
    events.clear();
    Object& copy = world.Scenes().Clone(row, nullptr);
    // Reader and Killer log nothing here, so these two lines belong to the copied probe. Like the
    // scene's own objects, an inactive copy is created and started.
    EXPECT_EQ(events, (Events{"created:row", "started:row"}));
    EXPECT_FALSE(copy.ActiveSelf());
    EXPECT_FLOAT_EQ(copy.GetTransform().localScale.x, 0.5f);
    EXPECT_EQ(copy.GetComponent<Probe>()->tag, "row");
    // Inside the copied subtree: the copy's own label; outside: the same object.
    EXPECT_EQ(copy.GetComponent<Reader>()->target.target, copy.Find("Label"));
    EXPECT_NE(copy.Find("Label"), row.Find("Label"));
    EXPECT_EQ(copy.Find("Label")->GetComponent<Killer>()->victim.target, &world.Get("Canvas/Other"));
}

}  // namespace
