// Step-wise tasks: when each kind of wait resumes, tasks that die with their
// owner, and tasks without an owner. The HTTP wait is tested beside the
// client (tests/engine/net/HttpTaskTest.cpp).
#include <gtest/gtest.h>

#include "engine/core/TestWorld.h"
#include "engine/task/Task.h"
#include "engine/task/TaskScheduler.h"
#include "engine/task/Time.h"

using engine::Delay;
using engine::EndOfFrame;
using engine::NextFrame;
using engine::Object;
using engine::Task;

namespace {

using TaskTest = TaskFixture;

// Each test starts coroutine tasks, steps the world frame by frame and compares the shared events
// log with the expected order. Components log their updates there too, so tests either clear the
// log, expect those entries or filter them out by prefix. Tasks started through a component end
// with its object, while StartDetached gives them no owner.
TEST_F(TaskTest, EachWaitResumesAtItsPlaceInTheFrame) {
    auto steps = [](engine::Engine& e) -> Task {
        events.push_back("first step @" + FrameNumber(e));
        co_await NextFrame();
        events.push_back("next frame @" + FrameNumber(e));
        co_await EndOfFrame();
        events.push_back("end of frame @" + FrameNumber(e));
        co_await NextFrame();
        events.push_back("next frame @" + FrameNumber(e));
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
        // Four frames of 0.1 s make 0.4 s, so this is still waiting after RunFrames; the fifth
        // frame ends it.
        co_await Delay(0.5f);
        events.push_back("after 0.5 s @" + FrameNumber(e));
        // Even a zero delay gives up the rest of the frame: begun in frame 5, it resumes in frame
        // 6.
        co_await Delay(0);
        events.push_back("after 0 s @" + FrameNumber(e));
        co_await Delay(10);
        events.push_back("after 10 s @" + FrameNumber(e));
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
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        if (e.rfind("after", 0) == 0) tasks.push_back(e);
    }
    EXPECT_EQ(tasks, (Events{"after 0.5 s @5", "after 0 s @6", "after 10 s @7"}));
}

TEST_F(TaskTest, ATaskThatRemovesItsOwnOwnerFinishesItsStepAndNeverResumes) {
    Object& part = world.Get("Canvas/Screen/Part");
    auto closing = [](Object& self) -> Task {
        // Lives in the coroutine's frame, so its log entry marks the moment that frame is freed.
        FrameGuard guard{"closing"};
        co_await NextFrame();
        // Destroy is called from inside the owner's own task. The running step must still reach
        // its next co_await with self usable, which the Name call below relies on; the task is
        // freed after that, before the part itself.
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
        events.push_back("inner start @" + FrameNumber(e));
        co_await NextFrame();
        events.push_back("inner end @" + FrameNumber(e));
    };
    // The coroutine reads inner through the lambda object, not from a copy in its own frame, so
    // outer must outlive the tasks started from it.
    auto outer = [inner](engine::Engine& e) -> Task {
        FrameGuard guard{"outer"};
        co_await inner(e);
        events.push_back("outer after inner @" + FrameNumber(e));
        co_await inner(e);
    };
    E().StartDetached(outer(E()));
    world.Frame();
    world.Frame();
    Events tasks;
    for (const auto& e : events) {
        if (e.rfind("update", 0) != 0) tasks.push_back(e);
    }
    // An awaited task starts at once, and its awaiter goes on in the same frame in which it ends.
    // Hence frame 1 holds the end of the first inner task, the outer step after it and the start
    // of the second.
    EXPECT_EQ(tasks, (Events{"inner start @0", "inner end @1", "outer after inner @1", "inner start @1",
                             "inner end @2", "freed:outer"}));

    // Destroying the outer task while the inner one waits frees both.
    events.clear();
    ComponentOf("Canvas/Other").StartTask(outer(E()));
    // No frame runs between this and the checks, so the tasks must be freed within Destroy itself.
    world.Get("Canvas/Other").Destroy();
    EXPECT_EQ(events.back(), "freed:outer");
    EXPECT_EQ(E().GetTasks().Count(), 0u);
}

}  // namespace
