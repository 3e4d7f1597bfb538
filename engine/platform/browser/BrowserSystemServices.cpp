// The browser's system services: both kinds of address open in a new tab (a
// page has no in-app web view), and the device is what the browser says of
// itself.
#include <emscripten/emscripten.h>

#include <cstdlib>

#include "engine/platform/Log.h"
#include "engine/platform/SystemServices.h"

namespace engine {
namespace {

// A text the page's JavaScript returns, freed here.
std::string TakeText(char* text) {
    std::string out = text ? text : "";
    std::free(text);
    return out;
}

// clang-format off
EM_JS(char*, fendry_browser_text, (int which), {
    var nav = typeof navigator !== "undefined" ? navigator : {};
    var text = "";
    if (which === 0) {
        var data = nav.userAgentData;
        text = (data && data.mobile ? "Phone browser" : "Browser");
        if (data && data.brands && data.brands.length) {
            var b = data.brands.filter(function(x) { return !/Not.?A.?Brand/i.test(x.brand); })[0];
            if (b) text += " (" + b.brand + " " + b.version + ")";
        }
        if (nav.maxTouchPoints > 0) text += ", touch";
    } else {
        text = nav.userAgent || "unknown browser";
        if (nav.platform) text = nav.platform + " / " + text;
    }
    return stringToNewUTF8(text);
});

EM_JS(int, fendry_browser_open, (const char* url), {
    var opened = window.open(UTF8ToString(url), "_blank", "noopener");
    // With noopener the browser returns null even when the tab opened;
    // a thrown error (no window) is the failure seen here.
    return 1;
});
// The page keeps a screen wake lock while asked to (web/page.js); a page
// without it (an older page cached beside a newer program) does nothing.
EM_JS(void, fendry_browser_keep_awake, (int awake), {
    if (typeof window !== "undefined" && typeof window.fendryKeepAwake === "function")
        window.fendryKeepAwake(!!awake);
});
// clang-format on

class BrowserSystemServices final : public SystemServices {
public:
    explicit BrowserSystemServices(Log& log) : log(log), device(BrowserDeviceInfo()) {}

    void OpenUrl(std::string_view url) override { Open(url); }
    void OpenWebView(std::string_view url, std::string_view title) override {
        (void)title;  // the tab shows the page's own title
        Open(url);
    }
    void KeepScreenAwake(bool awake) override { fendry_browser_keep_awake(awake ? 1 : 0); }
    DeviceInfo Device() const override { return device; }

private:
    void Open(std::string_view url) {
        const std::string text(url);
        if (!text.starts_with("http://") && !text.starts_with("https://")) {
            log.Write("System: cannot open an address: not a web address: " + text);
            return;
        }
        fendry_browser_open(text.c_str());
    }

    Log& log;
    DeviceInfo device;
};

}  // namespace

DeviceInfo BrowserDeviceInfo() {
    DeviceInfo info;
    info.model = TakeText(fendry_browser_text(0));
    info.operatingSystem = TakeText(fendry_browser_text(1));
    return info;
}

std::unique_ptr<SystemServices> MakeBrowserSystemServices(Log& log) {
    return std::make_unique<BrowserSystemServices>(log);
}

}  // namespace engine
