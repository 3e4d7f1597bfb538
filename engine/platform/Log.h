// Diagnostic log: developer lines that never reach the player. Lines go to
// stderr by default or to a file, and the most recent ones are also kept in
// memory so tests can read what the game reported.
#pragma once

#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogSink { Stderr, File, MemoryOnly };

class Log {
public:
    // Writes to stderr.
    Log();
    // Appends to file; when it cannot be opened the log says so on stderr and
    // keeps writing there.
    explicit Log(const std::filesystem::path& file);
    // Keeps lines in memory only (tests that want a quiet run).
    static Log MemoryOnly();
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;
    Log(Log&& other) noexcept;
    Log& operator=(Log&&) = delete;

    void Write(std::string_view line);

    // Captured lines, oldest first. The memory keeps at most Capacity() lines
    // so a long run does not grow without end.
    std::vector<std::string> Lines() const;
    bool Contains(std::string_view fragment) const;
    size_t Count(std::string_view fragment) const;
    void Clear();

    LogSink Sink() const { return sink; }
    static constexpr size_t Capacity() { return 10000; }

private:
    explicit Log(LogSink sink);

    LogSink sink = LogSink::Stderr;
    std::FILE* file = nullptr;
    std::deque<std::string> lines;
};

}  // namespace engine
