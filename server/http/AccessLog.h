// One line per answered request: time, method, path, status and how long the
// request took from its complete header to its last byte written. Never the
// form: it carries the writer id, a secret of its owner.
#pragma once

#include <chrono>
#include <functional>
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

// Receives each formatted line; called from many threads at once.
using AccessLogSink = std::function<void(std::string_view line)>;

// Writes each line to standard output with one write(2), so lines from
// different threads never interleave.
AccessLogSink StandardOutputAccessLog();

}  // namespace server::http
