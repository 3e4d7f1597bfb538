// The buffered access log: every worker's lines reach the sink whole, and a
// sink that does not take them (a pipe nobody reads) never holds a worker or
// the server's exit up: lines are dropped and counted instead.
#include "server/http/AccessLog.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::http::BufferedAccessLog;

// A sink that records lines and can be made to block.
struct Sink {
    std::mutex mutex;
    std::condition_variable changed;
    bool blocked = false;
    bool entered = false;  // a call is (or was) inside while blocked
    std::vector<std::string> lines;

    void Take(std::string_view block) {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return !blocked; });
        for (std::size_t start = 0; start < block.size();) {
            std::size_t end = block.find('\n', start);
            EXPECT_NE(end, std::string_view::npos) << "a line was cut: " << block.substr(start);
            if (end == std::string_view::npos) break;
            lines.emplace_back(block.substr(start, end - start));
            start = end + 1;
        }
    }
    std::size_t Count() {
        std::lock_guard lock(mutex);
        return lines.size();
    }
    void Block(bool on) {
        std::lock_guard lock(mutex);
        blocked = on;
        entered = false;
        changed.notify_all();
    }
};

TEST(BufferedAccessLog, EveryWorkersLinesArriveWhole) {
    auto sink = std::make_shared<Sink>();
    constexpr int kWorkers = 4;
    constexpr int kLines = 2000;
    {
        BufferedAccessLog log([sink](std::string_view block) { sink->Take(block); }, kWorkers, {});
        std::vector<std::thread> workers;
        for (int w = 0; w < kWorkers; ++w) {
            workers.emplace_back([&log, w] {
                for (int i = 0; i < kLines; ++i)
                    log.Append(w, "worker " + std::to_string(w) + " line " + std::to_string(i) + "\n");
            });
        }
        for (auto& worker : workers) worker.join();
        EXPECT_EQ(log.Dropped(), 0u);
    }  // the destructor hands over what is left
    std::set<std::string> got(sink->lines.begin(), sink->lines.end());
    EXPECT_EQ(sink->lines.size(), std::size_t{kWorkers * kLines});
    for (int w = 0; w < kWorkers; ++w)
        for (int i : {0, kLines / 2, kLines - 1})
            EXPECT_TRUE(got.count("worker " + std::to_string(w) + " line " + std::to_string(i)))
                << w << " " << i;
}

TEST(BufferedAccessLog, ABlockedSinkCostsLinesNotWorkers) {
    auto sink = std::make_shared<Sink>();
    BufferedAccessLog::Settings settings;
    settings.bytesPerWorker = 4096;
    settings.interval = std::chrono::milliseconds(5);
    settings.closeTimeout = std::chrono::milliseconds(200);
    const std::string line(63, 'x');
    auto log = std::make_unique<BufferedAccessLog>([sink](std::string_view block) { sink->Take(block); }, 1,
                                                   settings);
    sink->Block(true);
    log->Append(0, line + "\n");
    {
        std::unique_lock lock(sink->mutex);
        sink->changed.wait(lock, [&] { return sink->entered; });  // the log's thread is stuck in the sink
    }
    // Far more than the buffer holds: returns at once, the rest is counted.
    constexpr int kAppended = 10000;
    for (int i = 0; i < kAppended; ++i) log->Append(0, line + "\n");
    const std::uint64_t dropped = log->Dropped();
    EXPECT_GE(dropped, kAppended - settings.bytesPerWorker / 64);

    // Stopping gives up on the stuck sink instead of waiting for it.
    log.reset();
    sink->Block(false);
    for (int i = 0; i < 2000 && sink->Count() < 1 + kAppended - dropped; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sink->Count(), 1 + kAppended - dropped) << "the lines that fitted were not all written";
}

}  // namespace
