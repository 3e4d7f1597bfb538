/*
 * Turns each custom event into a JSON object stamped with the wall clock and appends it to a file
 * as one line. A failed append is logged and the caller is not told.
 */
#include "engine/platform/Analytics.h"

#include <chrono>
#include <nlohmann/json.hpp>

#include "base/File.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

class FileAnalytics final : public Analytics {
public:
    FileAnalytics(std::filesystem::path file, Log& log) : file(std::move(file)), log(log) {}

    void CustomEvent(std::string_view name, const AnalyticsValues& values) override {
        nlohmann::json line;
        line["event"] = std::string(name);
        line["time"] = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
        // Starts as an object, so an event without values writes {} rather than null. A name given
        // twice keeps its last value.
        nlohmann::json named = nlohmann::json::object();
        // By the pair: the browser's compiler cannot capture a structured binding.
        for (const auto& entry : values) {
            std::visit([&named, &entry](const auto& v) { named[entry.first] = v; }, entry.second);
        }
        line["values"] = std::move(named);
        // The indent of -1 keeps the object on one line, and replace swaps invalid UTF-8 for a
        // substitute character where dump would otherwise throw.
        if (!base::AppendToFile(file,
                                line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + '\n'))
            log.Write("Analytics: cannot write " + file.string() + "; the event is dropped");
    }

private:
    std::filesystem::path file;
    Log& log;
};

}  // namespace

std::unique_ptr<Analytics> MakeFileAnalytics(std::filesystem::path file, Log& log) {
    return std::make_unique<FileAnalytics>(std::move(file), log);
}

}  // namespace engine
