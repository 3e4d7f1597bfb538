// One line per answered request: time, method, path, status and how long the
// request took from its complete header to its last byte written. Never the
// form: it carries the writer id, a secret of its owner.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace server::http {

struct AccessRecord {
    std::string_view method;
    std::string_view target;  // only its path is logged, never a query string
    int status = 0;
    std::chrono::steady_clock::duration duration{};
};

// "2026-03-01T12:00:00.123Z POST /Welbo/getcontentjson.php 200 0.412ms\n".
// Bytes outside printable ASCII become '?', and long paths are cut, so a
// client cannot forge or flood log lines.
std::string FormatAccessLine(const AccessRecord& record, std::chrono::system_clock::time_point now);

// Receives one or more whole formatted lines at a time, from one thread.
using AccessLogSink = std::function<void(std::string_view lines)>;

// Write each block to standard output or standard error with write(2),
// whole lines only.
AccessLogSink StandardOutputAccessLog();
AccessLogSink StandardErrorLog();

// A log between the threads that write lines and a sink that may block (the
// access log on standard output, the error lines on standard error): each
// writer (a worker thread) appends to a buffer of its own (a lock no other
// worker takes), and a thread of the log's own hands what has gathered to the
// sink every few milliseconds. A writer never waits for the sink: when its
// buffer is full (the sink is slow or blocked, say a pipe nobody reads), its
// lines are dropped and counted, and the count is reported once the sink
// keeps up again.
class BufferedLog {
public:
    struct Settings {
        std::size_t bytesPerWorker = 1 << 20;
        std::chrono::milliseconds interval{20};
        // How long the destructor waits for the sink to take the last lines;
        // a sink still blocked then is left behind, the process not held up.
        std::chrono::milliseconds closeTimeout{2000};
        // Named in the report of dropped lines.
        std::string name = "the access log";
        // Where that report goes; the log's own sink when empty.
        std::function<void(std::string_view line)> report;
    };
    BufferedLog(AccessLogSink sink, std::size_t workers, Settings settings);
    ~BufferedLog();
    BufferedLog(const BufferedLog&) = delete;
    BufferedLog& operator=(const BufferedLog&) = delete;

    // One writer per `worker` (0 <= worker < workers) at a time is fastest;
    // any thread may append to any buffer.
    void Append(std::size_t worker, std::string_view line);
    std::uint64_t Dropped() const;

    struct State;

private:
    std::shared_ptr<State> state;
};

}  // namespace server::http
