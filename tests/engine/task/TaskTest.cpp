// Step-wise tasks: when each kind of wait resumes, tasks that die with their
// owner (and never hear a late HTTP answer), and tasks without an owner.
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/core/Time.h"
#include "engine/task/Task.h"
#include "engine/task/TaskScheduler.h"

using engine::Delay;
using engine::EndOfFrame;
using engine::Http;
using engine::HttpRequest;
using engine::HttpResult;
using engine::NextFrame;
using engine::Object;
using engine::Task;

namespace {

using Events = std::vector<std::string>;

std::string Frame(engine::Engine& e) {
    return std::to_string(e.GetTime().FrameCount());
}

// Logs when its coroutine frame is destroyed, whether it ran to the end or not.
struct FrameGuard {
    std::string name;
    ~FrameGuard() { events.push_back("freed:" + name); }
};

Task Exchange(engine::Engine& e, std::string name) {
    FrameGuard guard{name};
    events.push_back(name + ":posting");
    HttpRequest request;
    request.url = "https://content.test/" + name;
    request.form.emplace_back("query", "q");
    HttpResult answer = co_await Http(std::move(request));
    events.push_back(name + ":answer " + std::to_string(answer.status) + " " + answer.body + " @" + Frame(e));
}

class TaskTest : public ::testing::Test {
protected:
    void SetUp() override {
        world.WriteLayout("Main", R"({"name": "Canvas", "children": [
            {"name": "Screen", "children": [{"name": "Part", "components": [{"type": "Probe", "tag": "part"}]}]},
            {"name": "Other", "components": [{"type": "Probe", "tag": "other"}]}]})");
        world.LoadNow("Main");
        events.clear();
    }
    engine::Engine& E() { return *world.engine; }
    engine::Component& ComponentOf(const std::string& path) { return *world.Get(path).Components().front(); }

    TestWorld world;
};

TEST_F(TaskTest, EachWaitResumesAtItsPlaceInTheFrame) {
    auto steps = [](engine::Engine& e) -> Task {
        events.push_back("first step @" + Frame(e));
        co_await NextFrame();
        events.push_back("next frame @" + Frame(e));
        co_await EndOfFrame();
        events.push_back("end of frame @" + Frame(e));
        co_await NextFrame();
        events.push_back("next frame @" + Frame(e));
    };
    world.Frame();  // frame 1
    events.clear();
    ComponentOf("Canvas/Other").StartTask(steps(E()));
    // The first step ran inside StartTask.
    EXPECT_EQ(events, (Events{"first step @1"}));
    events.clear();
    world.Frame();  // frame 2: updates come before due tasks; end of frame after both
    world.Frame();  // frame 3
    EXPECT_EQ(events, (Events{"update:part", "update:other", "next frame @2", "end of frame @2",
                              "update:part", "update:other", "next frame @3"}));
    EXPECT_EQ(E().GetTasks().Count(), 0u);
}

TEST_F(TaskTest, DelayCountsFrameTimeAndNeverEndsInTheFrameItStarted) {
    auto waits = [](engine::Engine& e) -> Task {
        co_await Delay(0.5f);
        events.push_back("after 0.5 s @" + Frame(e));
        co_await Delay(0);
        events.push_back("after 0 s @" + Frame(e));
        co_await Delay(10);
        events.push_back("after 10 s @" + Frame(e));
    };
    E().StartDetached(waits(E()));
    world.engine->RunFrames(4, 0.1f);
    EXPECT_TRUE(events.empty() || events.back().rfind("update", 0) == 0);
    events.clear();
    world.Frame(0.1f);  // frame 5: 0.5 s have passed
    world.Frame(0.1f);  // frame 6
    world.Frame(20);    // one long frame covers the whole delay
    Events tasks;
    for (const auto& e : events) {
        if (e.rfind("after", 0) == 0) tasks.push_back(e);
    }
    EXPECT_EQ(tasks, (Events{"after 0.5 s @5", "after 0 s @6", "after 10 s @7"}));
}

TEST_F(TaskTest, AnOwnedTaskIsDestroyedWithItsOwnerAndNeverSeesTheLateAnswer) {
    ComponentOf("Canvas/Screen/Part").StartTask(Exchange(E(), "owned"));
    ASSERT_EQ(world.http->Waiting(), 1u);
    world.Frame();
    // The owner's parent goes; the task dies at once, not at the frame's end.
    world.Get("Canvas/Screen").Destroy();
    EXPECT_EQ(events.back(), "freed:owned");
    EXPECT_EQ(E().GetTasks().Count(), 0u);
    world.Frame();
    world.http->AnswerAll(HttpResult{"", 200, "[]"});
    world.Frame();
    world.Frame();
    for (const auto& e : events) EXPECT_EQ(e.find("owned:answer"), std::string::npos) << e;
}

TEST_F(TaskTest, AnOwnedTaskDiesWhenItsSceneUnloads) {
    world.WriteLayout("Next", R"({"name": "Canvas"})");
    ComponentOf("Canvas/Other").StartTask(Exchange(E(), "owned"));
    ASSERT_TRUE(world.Scenes().Load("Next").Ok());
    world.Frame();
    EXPECT_EQ(events, (Events{"owned:posting", "update:part", "update:other", "freed:owned", "destroyed:part",
                              "destroyed:other"}));
    world.http->AnswerAll(HttpResult{"", 200, "late"});
    world.Frame();
    for (const auto& e : events) EXPECT_EQ(e.find("owned:answer"), std::string::npos) << e;
}

TEST_F(TaskTest, ATaskWithoutAnOwnerCompletesAcrossSceneChanges) {
    world.WriteLayout("Next", R"({"name": "Canvas"})");
    E().StartDetached(Exchange(E(), "post"));
    ASSERT_TRUE(world.Scenes().Load("Next").Ok());
    world.Frame();
    world.Frame();
    world.http->AnswerAll(HttpResult{"", 200, "{\"id\":5}"});
    world.Frame();  // frame 3
    EXPECT_EQ(events[events.size() - 2], "post:answer 200 {\"id\":5} @3");
    EXPECT_EQ(events.back(), "freed:post");
    EXPECT_EQ(world.http->posted.at(0).url, "https://content.test/post");
}

TEST_F(TaskTest, ATaskThatRemovesItsOwnOwnerFinishesItsStepAndNeverResumes) {
    Object& part = world.Get("Canvas/Screen/Part");
    auto closing = [](Object& self) -> Task {
        FrameGuard guard{"closing"};
        co_await NextFrame();
        self.Destroy();
        events.push_back("after destroy, still here: " + self.Name());
        co_await NextFrame();
        events.push_back("resumed after removal");
    };
    part.Components().front()->StartTask(closing(part));
    world.Frame();
    world.Frame();
    Events tasks;
    for (const auto& e : events) {
        if (e.rfind("update", 0) != 0) tasks.push_back(e);
    }
    EXPECT_EQ(tasks, (Events{"after destroy, still here: Part", "freed:closing", "destroyed:part"}));
}

TEST_F(TaskTest, ATaskAwaitsAnotherAsOneOfItsSteps) {
    auto inner = [](engine::Engine& e) -> Task {
        events.push_back("inner start @" + Frame(e));
        co_await NextFrame();
        events.push_back("inner end @" + Frame(e));
    };
    auto outer = [inner](engine::Engine& e) -> Task {
        FrameGuard guard{"outer"};
        co_await inner(e);
        events.push_back("outer after inner @" + Frame(e));
        co_await inner(e);
    };
    E().StartDetached(outer(E()));
    world.Frame();
    world.Frame();
    Events tasks;
    for (const auto& e : events) {
        if (e.rfind("update", 0) != 0) tasks.push_back(e);
    }
    EXPECT_EQ(tasks, (Events{"inner start @0", "inner end @1", "outer after inner @1", "inner start @1",
                             "inner end @2", "freed:outer"}));

    // Destroying the outer task while the inner one waits frees both.
    events.clear();
    ComponentOf("Canvas/Other").StartTask(outer(E()));
    world.Get("Canvas/Other").Destroy();
    EXPECT_EQ(events.back(), "freed:outer");
    EXPECT_EQ(E().GetTasks().Count(), 0u);
}

TEST_F(TaskTest, NoTaskStartsOnAnObjectAlreadyBeingRemoved) {
    Object& other = world.Get("Canvas/Other");
    other.Destroy();
    other.Components().front()->StartTask(Exchange(E(), "late"));
    EXPECT_TRUE(events.empty());  // not even its first step ran
    EXPECT_EQ(world.http->Waiting(), 0u);
    EXPECT_EQ(E().GetTasks().Count(), 0u);
}

}  // namespace
