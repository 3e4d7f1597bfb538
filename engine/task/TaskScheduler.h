// Runs the started tasks: owned ones die with their owner, ownerless ones run
// to their end. An owner is whatever the caller names (the core's objects):
// the scheduler only compares it. Owned tasks are destroyed as soon as their
// owner is cancelled (an object marked for removal, a scene that unloads):
// they never resume, and what they waited for is given up with their frame. A
// task that is running when its owner goes finishes its current step and is
// destroyed at its next wait.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>
#include "engine/task/Coroutine.h"

#include "engine/task/Task.h"

namespace engine {

class TaskScheduler;
class Time;

namespace detail {
struct TaskRecord : std::enable_shared_from_this<TaskRecord> {
    enum class Wait { Running, NextFrame, EndOfFrame, AfterDraw, Delay, Woken };

    TaskScheduler* scheduler = nullptr;
    Task::Handle root;
    const void* owner = nullptr;
    coro::coroutine_handle<> resumeAt;
    Wait wait = Wait::Running;
    std::uint64_t sinceFrame = 0;
    double wakeAt = 0;
    bool woken = false;
    bool running = false;
    bool cancelled = false;
    bool finished = false;
};
}  // namespace detail

class TaskScheduler {
public:
    explicit TaskScheduler(const Time& time);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Runs the task's first step now. With an owner, the task is destroyed
    // when CancelOwnedBy names that owner.
    void Start(Task task, const void* owner);
    void StartDetached(Task task) { Start(std::move(task), nullptr); }

    // Frame steps: tasks waiting for this frame, their delay or their
    // wake-up; then those waiting for the end of the frame.
    void RunDue();
    void RunEndOfFrame();
    // After the frame is drawn: tasks waiting for AfterDraw.
    void RunAfterDraw();

    // Destroys the tasks of this owner at once.
    void CancelOwnedBy(const void* owner);
    // Forgets the records of ended tasks.
    void ReleaseCancelled();
    // Destroys every task (engine shutdown).
    void CancelAll();

    // How long, in frame time, until a task wants to run on its own: 0 when
    // one waits for the next frame (or the end of a frame, or its drawing) or
    // has been woken; the time left of the nearest delay; none when every
    // task waits for something outside (a wake-up) or there is none.
    std::optional<double> SecondsUntilDue() const;

    // Tasks not yet ended.
    size_t Count() const;
    size_t CountOwnedBy(const void* owner) const;

    // For the awaiters.
    const Time& GetTime() const { return time; }
    void Park(detail::TaskRecord& record, detail::TaskRecord::Wait wait, coro::coroutine_handle<> at);

private:
    void Resume(const std::shared_ptr<detail::TaskRecord>& record);
    void Cancel(detail::TaskRecord& record);
    void Finish(detail::TaskRecord& record);
    bool IsDue(const detail::TaskRecord& record) const;
    void RunWaiting(detail::TaskRecord::Wait wait);
    void Compact();

    const Time& time;
    std::vector<std::shared_ptr<detail::TaskRecord>> records;
    std::vector<std::shared_ptr<detail::TaskRecord>> due;
    int busy = 0;  // walks over records in progress; compaction waits for them
};

}  // namespace engine
