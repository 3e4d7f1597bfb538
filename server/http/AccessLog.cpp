// Access log lines; see AccessLog.h.
#include "server/http/AccessLog.h"

#include "server/gateway/Redact.h"

#include "server/http/Router.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

namespace server::http {

namespace {

constexpr std::size_t kMaxPath = 200;

// The methods of HTTP; anything else a client sends in their place is its
// own text and may carry what it should not.
bool IsKnownMethod(std::string_view method) {
    static constexpr std::string_view known[] = {"GET",     "HEAD",    "POST",  "PUT",  "DELETE",
                                                 "OPTIONS", "CONNECT", "TRACE", "PATCH"};
    return std::find(std::begin(known), std::end(known), method) != std::end(known);
}

// A path logged as sent: one the server knows, or a file it served.
bool IsKnownPath(std::string_view path, int status) {
    return EndpointForPath(path) || path == kHealthPath || path == kBenchFixedPath ||
           (status >= 200 && status < 400);
}

const Redactor& LogRedactor() {
    static const Redactor redactor;
    return redactor;
}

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
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(millis));

    std::string line;
    line.reserve(96);
    line += stamp;
    // A method or path nobody serves is whatever the client typed, a writer
    // id perhaps: it is logged as a keyed hash, which still matches itself.
    if (record.method.empty() || record.method == "-" || IsKnownMethod(record.method))
        AppendSafe(line, record.method, kMaxPath);
    else
        line += LogRedactor().Tag(record.method);
    line.push_back(' ');
    const std::string_view path = PathOfTarget(record.target);
    if (path.empty() || path == "-" || IsKnownPath(path, record.status))
        AppendSafe(line, path, kMaxPath);
    else
        line += LogRedactor().Tag(path);
    char tail[48];
    double ms = duration_cast<duration<double, std::milli>>(record.duration).count();
    std::snprintf(tail, sizeof tail, " %d %.3fms\n", record.status, ms);
    line += tail;
    return line;
}

namespace {

AccessLogSink DescriptorSink(int fd) {
    return [fd](std::string_view line) {
        const char* data = line.data();
        std::size_t left = line.size();
        while (left > 0) {
            ssize_t written = ::write(fd, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // a closed log must not stop the server
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    };
}

}  // namespace

AccessLogSink StandardOutputAccessLog() {
    return DescriptorSink(STDOUT_FILENO);
}

AccessLogSink StandardErrorLog() {
    return DescriptorSink(STDERR_FILENO);
}

struct BufferedLog::State {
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
                std::lock_guard lock(slot.mutex);
                if (slot.text.empty()) continue;
                scratch.swap(slot.text);
            }
            any = true;
            sink(scratch);
            scratch.clear();
        }
        std::uint64_t lost = dropped.load(std::memory_order_relaxed);
        if (lost != reportedDropped) {
            // The sink took every line above, so it keeps up again.
            const std::string line = "contentserver: " + settings.name + " fell behind; " +
                                     std::to_string(lost - reportedDropped) + " lines were dropped\n";
            if (settings.report)
                settings.report(line);
            else
                sink(line);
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

BufferedLog::BufferedLog(AccessLogSink sink, std::size_t workers, Settings settings)
    : state(std::make_shared<State>(std::move(sink), workers, settings)) {
    std::thread([state = state] { state->Run(); }).detach();
}

BufferedLog::~BufferedLog() {
    std::unique_lock lock(state->mutex);
    state->stopping = true;
    state->changed.notify_all();
    // The thread holds its own share of the state, so one left behind in a
    // blocked write stays valid until the process ends.
    state->changed.wait_for(lock, state->settings.closeTimeout, [this] { return state->finished; });
}

void BufferedLog::Append(std::size_t worker, std::string_view line) {
    State::Slot& slot = state->slots[worker];
    std::lock_guard lock(slot.mutex);
    if (slot.text.size() + line.size() > state->settings.bytesPerWorker) {
        state->dropped.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    slot.text.append(line);
}

std::uint64_t BufferedLog::Dropped() const {
    return state->dropped.load(std::memory_order_relaxed);
}

}  // namespace server::http
