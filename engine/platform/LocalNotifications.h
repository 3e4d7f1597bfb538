// Local notifications: permission, one-shot requests by id after a delay in
// seconds, removal by id. Every answer comes back later, in a Pump (the
// engine pumps once a frame), as a platform's answers would.
//
// The desktop keeps the permission and the pending requests in a file of the
// data folder and shows a request through the desktop's notification service
// (libnotify over D-Bus, loaded at run time: a machine without it or without
// a session bus still runs) when it falls due while the app runs; one that
// fell due while the app was closed is dropped, not shown late.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Log;

class LocalNotifications {
public:
    using Granted = std::function<void(bool granted)>;
    using Added = std::function<void(bool ok, const std::string& error)>;

    virtual ~LocalNotifications() = default;
    virtual void RequestAuthorization(Granted answer) = 0;
    virtual void Add(int id, std::string title, std::string body, std::int64_t seconds, Added done) = 0;
    virtual void RemoveDelivered(int id) = 0;
    virtual void RemovePending(int id) = 0;
    virtual void Pump() = 0;
};

struct DesktopNotificationsSetup {
    std::filesystem::path file;  // the permission and the pending requests
    std::string appName;         // shown by the desktop as the sender
    // Asks the user once (the engine's dialog); the answer is remembered.
    std::function<void(LocalNotifications::Granted)> ask;
    std::function<std::chrono::system_clock::time_point()> clock;  // null: the system clock
};
std::unique_ptr<LocalNotifications> MakeDesktopNotifications(DesktopNotificationsSetup setup, Log& log);

// Records every call and answers in the next Pump as told (tests).
class RecordingNotifications final : public LocalNotifications {
public:
    struct Call {
        enum class Kind { Authorization, Add, RemoveDelivered, RemovePending } kind;
        int id = 0;
        std::string title;
        std::string body;
        std::int64_t seconds = 0;
    };

    void RequestAuthorization(Granted answer) override;
    void Add(int id, std::string title, std::string body, std::int64_t seconds, Added done) override;
    void RemoveDelivered(int id) override { calls.push_back({Call::Kind::RemoveDelivered, id, "", "", 0}); }
    void RemovePending(int id) override { calls.push_back({Call::Kind::RemovePending, id, "", "", 0}); }
    void Pump() override;

    bool grant = true;
    bool addSucceeds = true;
    std::string addError = "the scheduler is full";
    std::vector<Call> calls;

private:
    std::vector<std::function<void()>> answers;
};

}  // namespace engine
