// A queue of jobs for a pool of threads, shared by the gateways of both stores.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace server::gateway {

// Jobs for one or more threads. Closing lets the threads take what is left,
// then end. Under load a job comes every few microseconds, and waking a
// sleeping thread for each costs more than the job itself, so a thread that
// finds the queue empty first watches it for a short while; Push wakes only
// a thread that has gone to sleep, and none while one watches. One thread
// watches at a time: with a pool of dozens, every idle one spinning would
// take the cores the requests need.
template <typename Job>
class JobQueue {
public:
    void Push(Job job) {
        bool wake = false;
        {
            std::lock_guard lock(mutex);
            jobs.push_back(std::move(job));
            queued.store(jobs.size(), std::memory_order_relaxed);
            // A thread watching takes it without a wake: it checks the queue
            // under the lock before it sleeps.
            wake = sleepers > 0 && !watching.load(std::memory_order_acquire);
        }
        if (wake) changed.notify_one();
    }
    // Waits for a job; false once closed and empty.
    bool WaitForJobs() {
        Watch();
        std::unique_lock lock(mutex);
        Sleep(lock);
        return !jobs.empty();
    }
    // Moves up to `max` waiting jobs to the end of `out`.
    void Take(std::vector<Job>& out, std::size_t max) {
        std::lock_guard lock(mutex);
        while (!jobs.empty() && max-- > 0) {
            out.push_back(std::move(jobs.front()));
            jobs.pop_front();
        }
        queued.store(jobs.size(), std::memory_order_relaxed);
    }
    std::optional<Job> TakeOne() {
        Watch();
        std::unique_lock lock(mutex);
        Sleep(lock);
        if (jobs.empty()) return std::nullopt;
        Job job = std::move(jobs.front());
        jobs.pop_front();
        queued.store(jobs.size(), std::memory_order_relaxed);
        return job;
    }
    void Close() {
        {
            std::lock_guard lock(mutex);
            closed = true;
        }
        changed.notify_all();
    }

private:
    static constexpr auto kWatch = std::chrono::microseconds(50);

    void Watch() {
        if (queued.load(std::memory_order_relaxed) > 0) return;
        if (watching.exchange(true, std::memory_order_acquire)) return;
        const auto until = std::chrono::steady_clock::now() + kWatch;
        while (queued.load(std::memory_order_relaxed) == 0 && std::chrono::steady_clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        watching.store(false, std::memory_order_release);
    }
    void Sleep(std::unique_lock<std::mutex>& lock) {
        ++sleepers;
        changed.wait(lock, [this] { return closed || !jobs.empty(); });
        --sleepers;
    }

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Job> jobs;
    std::atomic<std::size_t> queued{0};  // jobs.size(), read without the lock
    std::atomic<bool> watching{false};   // a thread is in Watch()
    int sleepers = 0;
    bool closed = false;
};

}  // namespace server::gateway
