// The HTTP wait of a step-wise task: a task that dies with its owner never
// hears the answer and gives its transfer up; a task without an owner hears
// it across scene changes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/net/HttpTask.h"

using engine::Http;
using engine::HttpRequest;
using engine::HttpResult;
using engine::Object;
using engine::Task;

namespace {

Task Exchange(engine::Engine& e, std::string name) {
    FrameGuard guard{name};
    events.push_back(name + ":posting");
    HttpRequest request;
    request.url = "https://content.test/" + name;
    request.form.emplace_back("query", "q");
    HttpResult answer = co_await Http(e.GetHttp(), std::move(request));
    events.push_back(name + ":answer " + std::to_string(answer.status) + " " + answer.body + " @" +
                     FrameNumber(e));
}

// A client that cannot cancel still never reaches a destroyed task.
class HttpTaskTest : public TaskFixture {
protected:
    void SetUp() override {
        world.http->cancels = false;
        TaskFixture::SetUp();
    }
};

TEST_F(HttpTaskTest, AnOwnedTaskIsDestroyedWithItsOwnerAndNeverSeesTheLateAnswer) {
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

TEST_F(HttpTaskTest, AnOwnedTaskDiesWhenItsSceneUnloads) {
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

TEST_F(HttpTaskTest, ATaskWithoutAnOwnerCompletesAcrossSceneChanges) {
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

TEST_F(HttpTaskTest, NoTaskStartsOnAnObjectAlreadyBeingRemoved) {
    Object& other = world.Get("Canvas/Other");
    other.Destroy();
    other.Components().front()->StartTask(Exchange(E(), "late"));
    EXPECT_TRUE(events.empty());  // not even its first step ran
    EXPECT_EQ(world.http->Waiting(), 0u);
    EXPECT_EQ(E().GetTasks().Count(), 0u);
}

TEST_F(TaskFixture, DestroyingAWaitingTaskCancelsItsTransfer) {
    ComponentOf("Canvas/Screen/Part").StartTask(Exchange(E(), "owned"));
    E().StartDetached(Exchange(E(), "post"));
    ASSERT_EQ(world.http->Waiting(), 2u);
    world.Get("Canvas/Screen").Destroy();
    // The owned task's transfer is given up at once; the other one goes on.
    EXPECT_EQ(world.http->cancelled, (std::vector<engine::HttpRequestId>{1}));
    EXPECT_EQ(world.http->Waiting(), 1u);
    EXPECT_EQ(world.http->posted.at(1).url, "https://content.test/post");
    world.http->AnswerAll(HttpResult{"", 200, "ok"});
    world.Frame();
    EXPECT_THAT(events, ::testing::Contains("post:answer 200 ok @1"));
    // An answered exchange has nothing left to cancel.
    EXPECT_EQ(world.http->cancelled.size(), 1u);
}

}  // namespace
