// Shows a due notification through the browser's Notification API when the
// page may (the user granted it); otherwise the notification is dropped with
// a log line. The first one asks the browser for the permission, so a later
// one can show.
#pragma once

#include <string>

namespace engine {

class Log;

class BrowserShower {
public:
    BrowserShower(const std::string& appName, Log& log);
    void Show(int id, const std::string& title, const std::string& body);
    void Close(int id);

private:
    Log& log;
};

}  // namespace engine
