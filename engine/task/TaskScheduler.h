// Runs the started tasks: owned ones die with their object, ownerless ones
// run to their end. Owned tasks are destroyed as soon as their owner is
// marked for removal (or its scene unloads): they never resume, and an HTTP
// answer that arrives later is dropped. A task that is running when its owner
// goes finishes its current step and is destroyed at its next wait.
#pragma once

#include <coroutine>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/net/HttpClient.h"
#include "engine/task/Task.h"

namespace engine {

class Object;
class TaskScheduler;
class Time;

namespace detail {
struct TaskRecord : std::enable_shared_from_this<TaskRecord> {
    enum class Wait { Running, NextFrame, EndOfFrame, Delay, Http };

    TaskScheduler* scheduler = nullptr;
    Task::Handle root;
    Object* owner = nullptr;
    std::coroutine_handle<> resumeAt;
    Wait wait = Wait::Running;
    std::uint64_t sinceFrame = 0;
    double wakeAt = 0;
    bool httpReady = false;
    HttpResult httpResult;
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

    void SetHttpClient(HttpClient* client) { http = client; }
    HttpClient* GetHttpClient() const { return http; }

    // Runs the task's first step now. With an owner, the task is destroyed
    // when the owner is removed; an owner already marked for removal gets no
    // task at all.
    void Start(Task task, Object* owner);
    void StartDetached(Task task) { Start(std::move(task), nullptr); }

    // Frame steps: tasks waiting for this frame, their delay or their HTTP
    // answer; then those waiting for the end of the frame.
    void RunDue();
    void RunEndOfFrame();

    // Destroys the tasks whose owner is marked for removal.
    void CancelDestroyedOwners();
    // Forgets the records of ended tasks.
    void ReleaseCancelled();
    // Destroys every task (engine shutdown).
    void CancelAll();

    // Tasks not yet ended.
    size_t Count() const;
    size_t CountOwnedBy(const Object& owner) const;

    // For the awaiters.
    const Time& GetTime() const { return time; }
    void Park(detail::TaskRecord& record, detail::TaskRecord::Wait wait, std::coroutine_handle<> at);

private:
    void Resume(const std::shared_ptr<detail::TaskRecord>& record);
    void Cancel(detail::TaskRecord& record);
    void Finish(detail::TaskRecord& record);
    bool IsDue(const detail::TaskRecord& record) const;
    void Compact();

    const Time& time;
    HttpClient* http = nullptr;
    std::vector<std::shared_ptr<detail::TaskRecord>> records;
    std::vector<std::shared_ptr<detail::TaskRecord>> due;
    int busy = 0;  // walks over records in progress; compaction waits for them
};

}  // namespace engine
