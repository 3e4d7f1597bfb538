// Access log lines; see AccessLog.h.
#include "server/http/AccessLog.h"

#include "server/http/Router.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace server::http {

namespace {

constexpr std::size_t kMaxMethod = 16;
constexpr std::size_t kMaxPath = 200;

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
    AppendSafe(line, record.method, kMaxMethod);
    line.push_back(' ');
    AppendSafe(line, PathOfTarget(record.target), kMaxPath);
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
        while (left > 0) {
            ssize_t written = ::write(STDOUT_FILENO, data, left);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) return;  // a closed log must not stop the server
            data += written;
            left -= static_cast<std::size_t>(written);
        }
    };
}

}  // namespace server::http
