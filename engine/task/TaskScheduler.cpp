// The task loop and the awaiters that park a task until it is due.
#include "engine/task/TaskScheduler.h"

#include <algorithm>
#include <cassert>

#include "engine/task/Time.h"

namespace engine {
namespace {

using Wait = detail::TaskRecord::Wait;

// Frame time is a sum of floats; a delay that ends on a frame boundary should
// end on that frame, not one later.
constexpr double kTimeSlack = 1e-6;

// Awaited tasks carry the record of the task they run in, so a wait at any depth parks the whole
// started task.
detail::TaskRecord& RecordOf(Task::Handle waiting) {
    detail::TaskRecord* record = waiting.promise().record;
    assert(record && "a task can wait only once it is started (Component::StartTask, Engine::StartDetached)");
    return *record;
}

}  // namespace

TaskScheduler::TaskScheduler(const Time& time) : time(time) {}

TaskScheduler::~TaskScheduler() {
    CancelAll();
}

// Takes over the coroutine and runs it to its first wait before returning. An invalid task is
// ignored.
void TaskScheduler::Start(Task task, const void* owner) {
    if (!task.Valid()) return;
    auto record = std::make_shared<detail::TaskRecord>();
    record->scheduler = this;
    record->owner = owner;
    record->root = task.Release();
    // Set before the first step, because the awaiters reach the scheduler through it.
    record->root.promise().record = record.get();
    record->resumeAt = record->root;
    // Listed before it runs, so a cancellation by owner during the first step finds it.
    records.push_back(record);
    Resume(record);
}

// Keeps the handle of the innermost waiting coroutine, which may be a child of root. The frame
// number stops the task from coming due again in the same frame.
void TaskScheduler::Park(detail::TaskRecord& record, Wait wait, coro::coroutine_handle<> at) {
    record.wait = wait;
    record.resumeAt = at;
    record.sinceFrame = time.FrameCount();
}

// When an awaited child ends, its final awaiter passes control to the parent inside this same
// resume call. The step therefore lasts until some coroutine parks or root is done.
void TaskScheduler::Resume(const std::shared_ptr<detail::TaskRecord>& record) {
    record->wait = Wait::Running;
    record->running = true;
    record->resumeAt.resume();
    record->running = false;
    if (record->cancelled || record->root.done()) Finish(*record);
}

void TaskScheduler::Cancel(detail::TaskRecord& record) {
    if (record.finished) return;
    record.cancelled = true;
    // A running task is in the middle of its own code: it is destroyed when
    // that step returns to Resume.
    if (!record.running) Finish(record);
}

// The flag is set and root emptied before destroy, as destructors in the frame may call back into
// the scheduler. Destroying root also destroys the child tasks its frame holds. The record itself
// stays listed until Compact.
void TaskScheduler::Finish(detail::TaskRecord& record) {
    if (record.finished) return;
    record.finished = true;
    record.owner = nullptr;
    if (auto root = std::exchange(record.root, {})) root.destroy();
}

bool TaskScheduler::IsDue(const detail::TaskRecord& record) const {
    if (record.finished || record.cancelled || record.running) return false;
    switch (record.wait) {
        case Wait::NextFrame:
            return time.FrameCount() > record.sinceFrame;
        // The frame test makes even Delay(0) wait for a later frame. With wakeAt 1.25, a frame at
        // 1.2499995 is already due thanks to the slack.
        case Wait::Delay:
            return time.FrameCount() > record.sinceFrame &&
                   time.TimeSinceStart() + kTimeSlack >= record.wakeAt;
        case Wait::Woken:
            return record.woken;
        case Wait::Running:
        case Wait::EndOfFrame:
        case Wait::AfterDraw:
            return false;
    }
    return false;
}

// Gives 0 when a task waits for a frame step or has been woken, otherwise the shortest remaining
// delay: wakeAt 2.5 at time 2.25 gives 0.25. Parked tasks that nobody has woken are left out, so
// the result is empty when they are all there is.
std::optional<double> TaskScheduler::SecondsUntilDue() const {
    std::optional<double> soonest;
    for (const auto& record : records) {
        if (record->finished || record->cancelled) continue;
        double left = 0;
        switch (record->wait) {
            case Wait::Delay:
                left = std::max(0.0, record->wakeAt - time.TimeSinceStart());
                break;
            case Wait::Woken:
                if (!record->woken) continue;
                break;
            case Wait::Running:
            case Wait::NextFrame:
            case Wait::EndOfFrame:
            case Wait::AfterDraw:
                break;
        }
        if (!soonest || left < *soonest) soonest = left;
    }
    return soonest;
}

// Due tasks are collected first, so each runs at most once per step, and tasks started meanwhile
// can grow records without disturbing the loop.
void TaskScheduler::RunDue() {
    ++busy;
    due.clear();
    for (const auto& record : records) {
        if (IsDue(*record)) due.push_back(record);
    }
    for (size_t i = 0; i < due.size(); ++i) {
        // Still due: an earlier task of this step may have cancelled it.
        if (IsDue(*due[i])) Resume(due[i]);
    }
    due.clear();
    --busy;
    Compact();
}

void TaskScheduler::RunEndOfFrame() {
    RunWaiting(Wait::EndOfFrame);
}

void TaskScheduler::RunAfterDraw() {
    RunWaiting(Wait::AfterDraw);
}

void TaskScheduler::RunWaiting(Wait wait) {
    ++busy;
    due.clear();
    for (const auto& record : records) {
        // A task that waits for the same point again while it runs is not collected twice; it
        // resumes at the next such step.
        if (!record->finished && !record->cancelled && record->wait == wait) due.push_back(record);
    }
    for (size_t i = 0; i < due.size(); ++i) {
        auto& record = due[i];
        if (!record->finished && !record->cancelled && record->wait == wait) Resume(record);
    }
    due.clear();
    --busy;
    Compact();
}

void TaskScheduler::CancelOwnedBy(const void* owner) {
    if (!owner) return;
    ++busy;
    // By index: destroying a coroutine runs its destructors, which may start
    // tasks (and so grow the list).
    for (size_t i = 0; i < records.size(); ++i) {
        // The copied pointer keeps the record alive even if the list reallocates during Cancel.
        auto record = records[i];
        if (!record->finished && record->owner == owner) Cancel(*record);
    }
    // Finished records stay in the list here; ReleaseCancelled or the end of a later step removes
    // them.
    --busy;
}

void TaskScheduler::ReleaseCancelled() {
    Compact();
}

void TaskScheduler::CancelAll() {
    ++busy;
    // The size is read anew each round, so tasks started by destructors along the way are
    // cancelled too.
    for (size_t i = 0; i < records.size(); ++i) {
        auto record = records[i];
        Cancel(*record);
    }
    --busy;
    Compact();
}

void TaskScheduler::Compact() {
    // Erasing would shift the indices of a loop still under way further up the call stack.
    if (busy > 0) return;
    std::erase_if(records, [](const auto& record) { return record->finished; });
}

size_t TaskScheduler::Count() const {
    return static_cast<size_t>(
        std::count_if(records.begin(), records.end(), [](const auto& r) { return !r->finished; }));
}

size_t TaskScheduler::CountOwnedBy(const void* owner) const {
    return static_cast<size_t>(std::count_if(records.begin(), records.end(), [owner](const auto& r) {
        return !r->finished && r->owner == owner;
    }));
}

void NextFrame::await_suspend(Task::Handle waiting) {
    auto& record = RecordOf(waiting);
    record.scheduler->Park(record, Wait::NextFrame, waiting);
}

void EndOfFrame::await_suspend(Task::Handle waiting) {
    auto& record = RecordOf(waiting);
    record.scheduler->Park(record, Wait::EndOfFrame, waiting);
}

void AfterDraw::await_suspend(Task::Handle waiting) {
    auto& record = RecordOf(waiting);
    record.scheduler->Park(record, Wait::AfterDraw, waiting);
}

void Delay::await_suspend(Task::Handle waiting) {
    auto& record = RecordOf(waiting);
    record.scheduler->Park(record, Wait::Delay, waiting);
    // Counted from the frame time at which the wait began, in double so that small delays survive
    // a long running time.
    record.wakeAt = record.scheduler->GetTime().TimeSinceStart() + static_cast<double>(seconds);
}

TaskWakeup ParkUntilWoken(Task::Handle waiting) {
    auto& record = RecordOf(waiting);
    record.scheduler->Park(record, Wait::Woken, waiting);
    record.woken = false;
    // The weak reference lets the handle outlive the task without keeping its record alive.
    return TaskWakeup(record.weak_from_this());
}

void TaskWakeup::Wake() const {
    auto alive = record.lock();
    if (!alive || alive->finished || alive->cancelled || alive->wait != Wait::Woken) return;
    // Only marks the task; its code runs later, from RunDue, never inside the caller of Wake.
    alive->woken = true;
}

}  // namespace engine
