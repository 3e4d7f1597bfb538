// Diagnostic log: echo to a sink, capture in a bounded memory.
#include "engine/platform/Log.h"

#include <utility>

namespace engine {

Log::Log() : sink(LogSink::Stderr) {}

Log::Log(LogSink sinkKind) : sink(sinkKind) {}

// If the file cannot be opened, the sink changes to stderr. Write uses the file pointer without
// checking it, so a file sink must have an open file.
Log::Log(const std::filesystem::path& path) : sink(LogSink::File) {
    file = std::fopen(path.c_str(), "a");
    if (!file) {
        sink = LogSink::Stderr;
        std::fprintf(stderr, "log: cannot open %s, writing to stderr\n", path.c_str());
    }
}

Log Log::MemoryOnly() {
    return Log(LogSink::MemoryOnly);
}

// The file handle moves over and null is left behind, so just one destructor closes it.
Log::Log(Log&& other) noexcept
    : sink(other.sink), file(std::exchange(other.file, nullptr)), lines(std::move(other.lines)) {}

Log::~Log() {
    if (file) std::fclose(file);
}

void Log::Write(std::string_view line) {
    // The oldest line is dropped before the new one is added, so memory never exceeds Capacity().
    if (lines.size() == Capacity()) lines.pop_front();
    lines.emplace_back(line);
    switch (sink) {
        case LogSink::Stderr:
            // A string_view need not end in NUL, so its length is passed explicitly.
            std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
            break;
        case LogSink::File:
            std::fprintf(file, "%.*s\n", static_cast<int>(line.size()), line.data());
            // A line must survive a crash that follows it.
            std::fflush(file);
            break;
        case LogSink::MemoryOnly:
            break;
    }
}

std::vector<std::string> Log::Lines() const {
    return {lines.begin(), lines.end()};
}

bool Log::Contains(std::string_view fragment) const {
    return Count(fragment) > 0;
}

// Counts lines, not occurrences: a line holding the fragment twice adds one. Lines already dropped
// from memory are not seen.
size_t Log::Count(std::string_view fragment) const {
    size_t n = 0;
    for (const auto& line : lines) {
        if (line.find(fragment) != std::string::npos) ++n;
    }
    return n;
}

void Log::Clear() {
    // Empties the memory only; what was written to the file or stderr stays.
    lines.clear();
}

}  // namespace engine
