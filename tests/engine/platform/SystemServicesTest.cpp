// System services: the recording double keeps what the app asked to open,
// and this machine's device description is filled in.
#include "engine/platform/SystemServices.h"

#include <gtest/gtest.h>

namespace {

using engine::RecordingSystemServices;

// Checks the two sources of system services: a recorder that stores addresses instead of opening
// them, and the real description of the machine running the test. The recorder returns the device
// it was built with, so code under test can be given any model.
TEST(SystemServices, RecordingKeepsEveryAddressInOrder) {
    RecordingSystemServices system({"Model X-1", "Android OS 12 / API-31 (AB1.230)"});
    system.OpenUrl("https://store.example/fendry");
    system.OpenWebView("https://support.example/en/18/Model%20X1", "Pelmora Support");
    // The empty third field is the title, which only a web view has; order and kind are compared
    // together with the address.
    const std::vector<RecordingSystemServices::Opened> expected = {
        {RecordingSystemServices::Kind::System, "https://store.example/fendry", ""},
        {RecordingSystemServices::Kind::WebView, "https://support.example/en/18/Model%20X1",
         "Pelmora Support"},
    };
    EXPECT_EQ(system.OpenedAddresses(), expected);
    EXPECT_EQ(system.Device(), (engine::DeviceInfo{"Model X-1", "Android OS 12 / API-31 (AB1.230)"}));
    system.Clear();
    EXPECT_TRUE(system.OpenedAddresses().empty());
}

TEST(SystemServices, ThisMachineHasAModelAndASystemText) {
    const engine::DeviceInfo info = engine::DesktopDeviceInfo();
    EXPECT_FALSE(info.model.empty());
    EXPECT_NE(info.operatingSystem.find("Linux"), std::string::npos) << info.operatingSystem;
}

}  // namespace
