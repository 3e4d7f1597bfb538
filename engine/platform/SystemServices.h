// What the operating system does for the app: open an address with the
// system (the store page), open an address in a web view (the support page),
// keep the screen awake, and describe the device. The desktop opens both with
// SDL's open-URL; the headless backend and tests record the addresses instead.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Log;

struct DeviceInfo {
    std::string model;            // "Standard PC (Q35 + ICH9, 2009)"
    std::string operatingSystem;  // "Debian GNU/Linux 12 (bookworm) / Linux 6.1.0-18-amd64"
    friend bool operator==(const DeviceInfo&, const DeviceInfo&) = default;
};

class SystemServices {
public:
    virtual ~SystemServices() = default;
    // Nothing is returned to the app: what the system does with the address
    // is its own affair (a failure is only logged).
    virtual void OpenUrl(std::string_view url) = 0;
    virtual void OpenWebView(std::string_view url, std::string_view title) = 0;
    // Holds the screen saver (the display's dimming, a phone's lock) off
    // while awake; lets it run again otherwise. The desktop uses SDL's screen
    // saver switch, the browser a screen wake lock.
    virtual void KeepScreenAwake(bool awake) = 0;
    virtual DeviceInfo Device() const = 0;
};

// This machine's model and system, read once from the system's own files.
DeviceInfo DesktopDeviceInfo();

// SDL_OpenURL for both (a desktop has no in-app web view, so the page opens
// in the browser).
std::unique_ptr<SystemServices> MakeDesktopSystemServices(Log& log);

// The browser build: addresses open in a new tab; the device is described by
// the browser (navigator).
DeviceInfo BrowserDeviceInfo();
std::unique_ptr<SystemServices> MakeBrowserSystemServices(Log& log);

// Keeps every address it is asked to open, in order.
class RecordingSystemServices final : public SystemServices {
public:
    enum class Kind { System, WebView };
    struct Opened {
        Kind kind;
        std::string url;
        std::string title;  // web view only
        friend bool operator==(const Opened&, const Opened&) = default;
    };

    explicit RecordingSystemServices(DeviceInfo device = DesktopDeviceInfo()) : device(std::move(device)) {}

    void OpenUrl(std::string_view url) override { opened.push_back({Kind::System, std::string(url), ""}); }
    void OpenWebView(std::string_view url, std::string_view title) override {
        opened.push_back({Kind::WebView, std::string(url), std::string(title)});
    }
    void KeepScreenAwake(bool awake) override { screenAwake = awake; }
    DeviceInfo Device() const override { return device; }

    const std::vector<Opened>& OpenedAddresses() const { return opened; }
    bool ScreenKeptAwake() const { return screenAwake; }
    void Clear() { opened.clear(); }
    void SetDevice(DeviceInfo value) { device = std::move(value); }

private:
    DeviceInfo device;
    std::vector<Opened> opened;
    bool screenAwake = false;
};

}  // namespace engine
