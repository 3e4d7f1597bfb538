// A small WebDriver client for the browser test: starts chromedriver on a
// port of the system's choosing, opens one headless Chromium session with
// phone emulation and touch, and speaks the few commands the test needs
// (navigate, run a script, touch, screenshot, reload) over HTTP on loopback.
#pragma once

#include "base/Result.h"
#include "base/TempFolder.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace webtest {

// Where chromium and chromedriver are, or why the test cannot run.
struct BrowserTools {
    std::filesystem::path chromium;
    std::filesystem::path chromedriver;
};
engine::Result<BrowserTools> FindBrowserTools();

struct PhoneEmulation {
    int width = 412;  // CSS pixels
    int height = 915;
    double pixelRatio = 2.6;
};

class Browser {
public:
    // Starts chromedriver and a session; the browser profile lives in a
    // temporary folder removed at the end. Extra arguments go to Chromium
    // (--disable-webgl ...). With a trustedHome (TrustedSite's), Chromium
    // runs with that HOME, trusts the certificates its NSS database trusts
    // and no others; without, it accepts any certificate.
    static engine::Result<std::unique_ptr<Browser>> Start(const BrowserTools& tools,
                                                          PhoneEmulation phone = {},
                                                          const std::vector<std::string>& extraArguments = {},
                                                          const std::filesystem::path& trustedHome = {});
    ~Browser();
    Browser(const Browser&) = delete;
    Browser& operator=(const Browser&) = delete;

    engine::Result<void> Navigate(const std::string& url);
    engine::Result<void> Reload();
    // Runs a function body in the page with `arguments`; answers its return value.
    engine::Result<nlohmann::json> Execute(const std::string& body,
                                           const nlohmann::json& arguments = nlohmann::json::array());
    // Execute in one command of the DevTools protocol: the page's answer
    // without the driver's checks before and after, each of which waits for
    // the page between frames. No element references; an exception is the error.
    engine::Result<nlohmann::json> Evaluate(const std::string& body,
                                            const nlohmann::json& arguments = nlohmann::json::array());
    // A finger's tap at a point of the viewport, in CSS pixels.
    engine::Result<void> Tap(double x, double y);
    // A finger pressed at from, moved to to in steps, lifted.
    engine::Result<void> Swipe(double fromX, double fromY, double toX, double toY);
    // Keys typed into the page (to whatever holds the keyboard).
    engine::Result<void> Type(const std::string& utf8);
    // Tabs: a new one (answers its handle; the session stays in the current
    // one), the current one's handle, switching, and closing the current one.
    engine::Result<std::string> NewTab();
    engine::Result<std::string> CurrentTab();
    engine::Result<void> SwitchTab(const std::string& handle);
    engine::Result<void> CloseTab();

    // The viewport as PNG bytes.
    engine::Result<std::string> Screenshot();

    // A command of the browser's DevTools protocol (Network.clearBrowserCache ...).
    engine::Result<nlohmann::json> DevTools(const std::string& command,
                                            const nlohmann::json& parameters = nlohmann::json::object());

    // Waits until the script's value is truthy and answers that value. The
    // page itself checks once a frame; the test waits on one command.
    engine::Result<nlohmann::json> WaitFor(const std::string& body, const nlohmann::json& arguments,
                                           std::chrono::milliseconds timeout, const std::string& what);

private:
    Browser() = default;
    engine::Result<nlohmann::json> Command(const std::string& method, const std::string& path,
                                           const nlohmann::json& body = nullptr);
    engine::Result<void> Actions(const nlohmann::json& actions);

    TempFolder profile{"fendry-chromium"};
    pid_t driverPid = -1;
    std::string driverUrl;
    std::string session;
};

}  // namespace webtest
