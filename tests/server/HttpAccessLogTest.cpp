// The buffered log: every worker's lines reach the sink whole, and a sink
// that does not take them (a pipe nobody reads) never holds a worker or the
// server's exit up: lines are dropped, counted and the count reported. Then
// what the lines of the access log and of refusals let through of a client's
// text.
#include "server/gateway/Redact.h"
#include "server/http/AccessLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using server::http::BufferedLog;
using server::http::FormatAccessLine;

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

TEST(BufferedLog, EveryWorkersLinesArriveWhole) {
    auto sink = std::make_shared<Sink>();
    constexpr int kWorkers = 4;
    constexpr int kLines = 2000;
    {
        BufferedLog log([sink](std::string_view block) { sink->Take(block); }, kWorkers, {});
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

TEST(BufferedLog, ABlockedSinkCostsLinesNotWorkers) {
    auto sink = std::make_shared<Sink>();
    BufferedLog::Settings settings;
    settings.bytesPerWorker = 4096;
    settings.interval = std::chrono::milliseconds(5);
    settings.closeTimeout = std::chrono::milliseconds(200);
    const std::string line(63, 'x');
    auto log =
        std::make_unique<BufferedLog>([sink](std::string_view block) { sink->Take(block); }, 1, settings);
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
    // The lines that fitted, then one line that says how many did not.
    const std::size_t expected = 1 + kAppended - dropped + 1;
    for (int i = 0; i < 2000 && sink->Count() < expected; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(sink->Count(), expected) << "the lines that fitted were not all written";
    std::lock_guard lock(sink->mutex);
    const std::string report = std::to_string(dropped) + " lines were dropped";
    EXPECT_EQ(std::count_if(sink->lines.begin(), sink->lines.end(),
                            [&](const std::string& line) { return line.find(report) != std::string::npos; }),
              1);
}

// Every log line that carries what a client sent: the known parts stay
// readable, anything else becomes a keyed hash ("#" and 8 hex digits), so no
// writer id, card text or forged line reaches the log.
TEST(LogRedaction, AccessLinesKeepOnlyWhatTheServerKnows) {
    const auto now = std::chrono::system_clock::now();
    struct Case {
        const char* method;
        std::string target;
        int status;
        std::string shown;   // must be in the line
        std::string hidden;  // must not
    };
    const std::vector<Case> cases{
        {"POST", "/Welbo/getcontentjson.php?user=5550001234", 200, "POST /Welbo/getcontentjson.php 200",
         "5550001"},
        {"POST", "/Haldo/querypost.php/4815162342", 413, "POST #", "4815162342"},
        {"GET", "/5550001234567", 404, "GET #", "5550001"},
        {"GET", "/fendry.js", 200, "GET /fendry.js 200", ""},
        {"GET", "/healthz", 503, "GET /healthz 503", ""},
        {"WRITER5550001234", "/Welbo/getcontentjson.php", 400, "Z #", "WRITER"},
        {"GET\r\n2026-01-01 forged", "/x", 400, "Z #", "forged"},
        {"-", "-", 431, "- - 431", ""},
    };
    for (const Case& c : cases) {
        const std::string line = FormatAccessLine({c.method, c.target, c.status, {}}, now);
        EXPECT_NE(line.find(c.shown), std::string::npos) << c.method << " " << c.target << " -> " << line;
        if (!c.hidden.empty()) {
            EXPECT_EQ(line.find(c.hidden), std::string::npos)
                << c.method << " " << c.target << " -> " << line;
        }
        EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line: " << line;
        EXPECT_EQ(line.find('\r'), std::string::npos) << line;
    }
}

TEST(LogRedaction, RefusedStatementsKeepOnlySqlAndTheSchema) {
    const server::Redactor redactor;
    struct Case {
        const char* statement;
        std::vector<std::string> hidden;
        std::vector<std::string> shown;
    };
    const std::vector<Case> cases{
        {"SELECT id FROM Quorbel WHERE user = zebracanary8675309",
         {"zebracanary", "8675309"},
         {"SELECT id FROM Quorbel WHERE"}},
        {"INSERT INTO QuorbelFromUser (content) VALUES (\\'my secret card text\\')",
         {"secret", "card"},
         {"INSERT INTO QuorbelFromUser", "content", "VALUES"}},
        {"UPDATE QuorbelFromUser SET content = private_words WHERE id = 12",
         {"private"},
         {"UPDATE QuorbelFromUser SET content", "id = 12"}},
        {"SELECT pg_sleep(10) UNION SELECT sqlite_master",
         {},
         {"SELECT pg_sleep(10) UNION SELECT sqlite_master"}},
    };
    for (const Case& c : cases) {
        const std::string line = redactor.Statement(c.statement);
        for (const std::string& hidden : c.hidden)
            EXPECT_EQ(line.find(hidden), std::string::npos) << c.statement << " -> " << line;
        for (const std::string& shown : c.shown)
            EXPECT_NE(line.find(shown), std::string::npos) << c.statement << " -> " << line;
    }
}

}  // namespace
