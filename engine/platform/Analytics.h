// Analytics events: a custom event by name with named values. On the desktop
// they go to a local file in the data folder, one JSON object a line
// ("analytics.jsonl"); nothing leaves the machine.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

class Log;

using AnalyticsValue = std::variant<bool, int, std::string>;
using AnalyticsValues = std::vector<std::pair<std::string, AnalyticsValue>>;

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void CustomEvent(std::string_view name, const AnalyticsValues& values) = 0;
};

// Appends {"event": name, "time": seconds since 1970, "values": {...}} lines.
std::unique_ptr<Analytics> MakeFileAnalytics(std::filesystem::path file, Log& log);

// Keeps every event, in order (tests).
class RecordingAnalytics final : public Analytics {
public:
    struct Event {
        std::string name;
        AnalyticsValues values;
    };
    void CustomEvent(std::string_view name, const AnalyticsValues& values) override {
        events.push_back({std::string(name), values});
    }
    std::vector<Event> events;
};

}  // namespace engine
