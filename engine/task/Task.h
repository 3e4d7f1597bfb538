// Step-wise tasks: C++20 coroutines that run on the main thread and wait for
// the next frame, the end of the frame, a delay in frame time, or anything an
// awaitable of a higher layer wakes them for (an HTTP exchange,
// engine/net/HttpTask.h).
//
//   Task Blink(Object& light) {
//       for (int i = 0; i < 3; ++i) {
//           light.SetActive(!light.ActiveSelf());
//           co_await Delay(0.25f);
//       }
//   }
//   ...
//   StartTask(Blink(*light));          // owned by this component's object
//   engine.StartDetached(Post(form));  // owned by nobody, runs to its end
//
// A task does nothing until it is started; starting runs its first step at
// once, up to its first wait. A task may await another task, which then runs
// as a part of it (`co_await Step();`). Tasks are move-only; a Task object
// that is never started destroys its coroutine unrun.
#pragma once

#include <exception>
#include <memory>
#include <utility>
#include "engine/task/Coroutine.h"

namespace engine {

namespace detail {
struct TaskRecord;
}

class [[nodiscard]] Task {
public:
    struct promise_type;
    using Handle = coro::coroutine_handle<promise_type>;

    struct promise_type {
        // The started task this coroutine runs as part of; set when started
        // or awaited.
        detail::TaskRecord* record = nullptr;
        // The task awaiting this one, resumed when this one ends.
        coro::coroutine_handle<> continuation;

        struct FinalAwaiter {
            bool await_ready() const noexcept { return false; }
            coro::coroutine_handle<> await_suspend(Handle self) noexcept {
                auto next = self.promise().continuation;
                return next ? next : coro::noop_coroutine();
            }
            void await_resume() const noexcept {}
        };

        Task get_return_object() noexcept { return Task(Handle::from_promise(*this)); }
        coro::suspend_always initial_suspend() const noexcept { return {}; }
        FinalAwaiter final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        // Nothing throws across a frame.
        void unhandled_exception() const noexcept { std::terminate(); }
    };

    Task() = default;
    Task(Task&& other) noexcept : handle(std::exchange(other.handle, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            Reset();
            handle = std::exchange(other.handle, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { Reset(); }

    bool Valid() const { return static_cast<bool>(handle); }
    bool Done() const { return handle && handle.done(); }

    // Hands the coroutine over (to the scheduler).
    Handle Release() { return std::exchange(handle, {}); }

    // Awaiting a task runs it as a step of the awaiting one.
    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        coro::coroutine_handle<> await_suspend(Handle parent) noexcept {
            child.promise().continuation = parent;
            child.promise().record = parent.promise().record;
            return child;
        }
        void await_resume() const noexcept {}
    };
    Awaiter operator co_await() && noexcept { return Awaiter{handle}; }

private:
    explicit Task(Handle h) : handle(h) {}
    void Reset() {
        if (handle) handle.destroy();
        handle = {};
    }

    Handle handle;
};

// Resumes in the next frame's task step.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting);
    void await_resume() const noexcept {}
};

// Resumes at the end of the current frame, after every update and due task
// (or, awaited between frames, at the end of the next frame).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting);
    void await_resume() const noexcept {}
};

// Resumes after the current frame has been drawn and shown, so what the task
// then captures is that frame (awaited between frames: after the next one).
struct AfterDraw {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting);
    void await_resume() const noexcept {}
};

// Resumes in the task step of the first later frame at which at least this
// much frame time has passed since the wait began; never in the same frame.
struct Delay {
    explicit Delay(float seconds) : seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle waiting);
    void await_resume() const noexcept {}
    float seconds;
};

// For awaitables of higher layers: the handle that resumes a task parked with
// ParkUntilWoken. Wake() makes the task due in the next task step (of this
// frame when it has not run yet, else of the next); it does nothing once the
// task is gone, so a late wake-up of a destroyed task is harmless.
class TaskWakeup {
public:
    TaskWakeup() = default;
    void Wake() const;

private:
    friend TaskWakeup ParkUntilWoken(Task::Handle waiting);
    explicit TaskWakeup(std::weak_ptr<detail::TaskRecord> record) : record(std::move(record)) {}
    std::weak_ptr<detail::TaskRecord> record;
};

// Parks the waiting task (from an awaiter's await_suspend) until the returned
// handle wakes it. A task destroyed meanwhile is never woken; its awaiter is
// destroyed with its frame, which is where it gives up what it waited for.
TaskWakeup ParkUntilWoken(Task::Handle waiting);

}  // namespace engine
