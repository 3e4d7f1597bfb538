// Desktop system services: SDL_OpenURL and a device description from the
// DMI product name, os-release and uname.
#include "engine/platform/SystemServices.h"

#include <SDL.h>
#include <sys/utsname.h>

#include "base/File.h"
#include "base/Text.h"
#include "engine/platform/Log.h"

namespace engine {
namespace {

// A missing or unreadable file gives an empty text, which DesktopDeviceInfo takes as the sign to
// use its fall-back.
std::string FirstLine(const char* path) {
    const auto lines = base::SplitPieces(base::ReadWholeFile(path).value_or(""), '\n');
    std::string line = lines.empty() ? std::string() : lines.front();
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string OsReleaseName() {
    for (const auto& line : base::SplitPieces(base::ReadWholeFile("/etc/os-release").value_or(""), '\n')) {
        if (!line.starts_with("PRETTY_NAME=")) continue;
        // 12 is the length of "PRETTY_NAME=". The value is usually quoted, so "Debian GNU/Linux 12
        // (bookworm)" loses its outer quotes; the size test keeps a lone quote from counting as a
        // pair.
        std::string value = line.substr(12);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return {};
}

class DesktopSystemServices final : public SystemServices {
public:
    // The description is read once here, and Device() hands out copies without touching the files
    // again.
    explicit DesktopSystemServices(Log& log) : log(log), device(DesktopDeviceInfo()) {}

    void OpenUrl(std::string_view url) override { Open(url); }
    void OpenWebView(std::string_view url, std::string_view title) override {
        (void)title;  // a browser tab carries the page's own title
        Open(url);
    }
    void KeepScreenAwake(bool awake) override {
        if (awake) {
            SDL_DisableScreenSaver();
        } else {
            SDL_EnableScreenSaver();
        }
    }
    DeviceInfo Device() const override { return device; }

private:
    void Open(std::string_view url) {
        // A string_view need not end in a null character, which SDL_OpenURL relies on, hence the
        // copy.
        const std::string text(url);
        if (SDL_OpenURL(text.c_str()) != 0)
            log.Write("System: cannot open an address: " + std::string(SDL_GetError()));
    }

    Log& log;
    DeviceInfo device;
};

}  // namespace

DeviceInfo DesktopDeviceInfo() {
    DeviceInfo info;
    info.model = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    utsname names{};
    const bool haveUname = ::uname(&names) == 0;
    // Without a product name the machine type stands in, e.g. "x86_64 desktop"; plain "Desktop" is
    // left for when uname fails too.
    if (info.model.empty()) info.model = haveUname ? std::string(names.machine) + " desktop" : "Desktop";
    std::string system =
        haveUname ? std::string(names.sysname) + " " + names.release : std::string(SDL_GetPlatform());
    const std::string distribution = OsReleaseName();
    // The distribution goes in front when known: "Debian GNU/Linux 12 (bookworm) / Linux
    // 6.1.0-18-amd64"; otherwise the kernel part stands alone.
    info.operatingSystem = distribution.empty() ? system : distribution + " / " + system;
    return info;
}

std::unique_ptr<SystemServices> MakeDesktopSystemServices(Log& log) {
    return std::make_unique<DesktopSystemServices>(log);
}

}  // namespace engine
