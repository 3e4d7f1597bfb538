// Access log lines; see AccessLog.h.
#include "server/http/AccessLog.h"

#include "server/gateway/Redact.h"

#include "server/http/Router.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace server::http {

namespace {

constexpr std::size_t kMaxMethod = 16;
constexpr std::size_t kMaxPath = 200;

// Makes one field fit for a line whose columns are split by spaces: a space, a control character
// or a byte outside ASCII becomes '?', so text from a request can neither add a column nor start a
// new line. Empty text becomes "-" to keep the column count. The cut comes after limit characters,
// so a 20-character method is logged as its first 16 followed by "...".
void AppendSafe(std::string& out, std::string_view text, std::size_t limit) {
    if (text.empty()) text = "-";
    std::size_t count = 0;
    for (char c : text) {
        if (count++ == limit) {
            out += "...";
            return;
        }
        out.push_back(c > 0x20 && c < 0x7f ? c : '?');
    }
}

}  // namespace

std::string FormatAccessLine(const AccessRecord& record, std::chrono::system_clock::time_point now) {
    using namespace std::chrono;
    std::time_t seconds = system_clock::to_time_t(now);
    // Only the part below a second is kept: 1700000000123 ms since the epoch gives 123, printed as
    // ".123Z".
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));

    std::string line;
    line.reserve(96);
    line += stamp;
    AppendSafe(line, record.method, kMaxMethod);
    line.push_back(' ');
    if (record.status == 404) {
        // A path nobody serves is whatever the client typed, a writer id perhaps.
        static const Redactor redactor;
        line += redactor.Tag(PathOfTarget(record.target));
    } else {
        AppendSafe(line, PathOfTarget(record.target), kMaxPath);
    }
    char tail[48];
    double ms = duration_cast<duration<double, std::milli>>(record.duration).count();
    std::snprintf(tail, sizeof tail, " %d %.3fms\n", record.status, ms);
    line += tail;
    return line;
}

AccessLogSink StandardOutputAccessLog() {
    return [](std::string_view line) {
        const char* data = line.data();
        std::size_t left = line.size();
        // write may take only part of the line, so the loop goes on from the first byte not yet
        // written.
        while (left > 0) {
            ssize_t written = ::write(STDOUT_FILENO, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // a closed log must not stop the server
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    };
}

struct BufferedAccessLog::State {
    // One per worker, on a cache line of its own so that workers do not slow
    // each other down through it.
    struct alignas(64) Slot {
        std::mutex mutex;
        std::string text;
    };

    State(AccessLogSink sink, std::size_t workers, Settings settings)
        : sink(std::move(sink)), settings(settings), slots(workers) {}

    // Takes every worker's lines and gives them to the sink; false when there was nothing.
    bool Drain(std::string& scratch) {
        bool any = false;
        for (Slot& slot : slots) {
            {
                // The lock covers only the swap, so a slow sink never holds up a worker in Append.
                // scratch must be empty here, since its content becomes the worker's new buffer;
                // clearing it after the sink keeps that so.
                std::lock_guard lock(slot.mutex);
                if (slot.text.empty()) continue;
                scratch.swap(slot.text);
            }
            any = true;
            sink(scratch);
            scratch.clear();
        }
        // The counter only grows, so the difference is what was lost since the last report: 5
        // reported and 12 now prints 7.
        std::uint64_t lost = dropped.load(std::memory_order_relaxed);
        if (lost != reportedDropped) {
            std::fprintf(stderr, "contentserver: the access log fell behind; %llu lines were dropped\n",
                         static_cast<unsigned long long>(lost - reportedDropped));
            reportedDropped = lost;
        }
        return any;
    }

    // The mutex guards stopping and finished, not the slots, and is released around Drain so that
    // the destructor can set stopping while the sink is writing. A stop set meanwhile is seen by
    // the loop condition, without another wait.
    void Run() {
        std::string scratch;
        std::unique_lock lock(mutex);
        while (!stopping) {
            changed.wait_for(lock, settings.interval, [this] { return stopping; });
            lock.unlock();
            Drain(scratch);
            lock.lock();
        }
        lock.unlock();
        // Picks up lines appended since the last pass, before finished lets the destructor return.
        Drain(scratch);
        lock.lock();
        finished = true;
        changed.notify_all();
    }

    AccessLogSink sink;
    Settings settings;
    // Sized once in the constructor and never resized, as a Slot holds a mutex and cannot be
    // moved.
    std::vector<Slot> slots;
    std::atomic<std::uint64_t> dropped{0};
    std::uint64_t reportedDropped = 0;  // the log's thread only
    std::mutex mutex;
    std::condition_variable changed;
    bool stopping = false;
    bool finished = false;
};

BufferedAccessLog::BufferedAccessLog(AccessLogSink sink, std::size_t workers, Settings settings)
    : state(std::make_shared<State>(std::move(sink), workers, settings)) {
    // The lambda copies the shared pointer. A detached thread cannot be joined, so the destructor
    // waits for finished instead.
    std::thread([state = state] { state->Run(); }).detach();
}

BufferedAccessLog::~BufferedAccessLog() {
    std::unique_lock lock(state->mutex);
    state->stopping = true;
    state->changed.notify_all();
    // The thread holds its own share of the state, so one left behind in a
    // blocked write stays valid until the process ends.
    state->changed.wait_for(lock, state->settings.closeTimeout, [this] { return state->finished; });
}

// worker must be below the worker count given to the constructor; the index is not checked.
void BufferedAccessLog::Append(std::size_t worker, std::string_view line) {
    State::Slot& slot = state->slots[worker];
    std::lock_guard lock(slot.mutex);
    // A line is kept whole or dropped whole. With a limit of 100 and 80 bytes waiting, 20 more fit
    // and 21 are dropped.
    if (slot.text.size() + line.size() > state->settings.bytesPerWorker) {
        state->dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slot.text.append(line);
}

std::uint64_t BufferedAccessLog::Dropped() const {
    return state->dropped.load(std::memory_order_relaxed);
}

}  // namespace server::http
