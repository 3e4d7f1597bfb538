// The desktop's notification and analytics services on files of a data
// folder, with a clock the test moves.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/TempFolder.h"
#include "engine/platform/Analytics.h"
#include "engine/platform/LocalNotifications.h"
#include "engine/platform/Log.h"

namespace {

using namespace std::chrono_literals;

// Runs the desktop notification service against a JSON file and a clock held by the fixture, then
// checks the analytics writer on a file of its own. Open builds a new service on the same file
// each time, so calling it again stands for a restart. Requests and answers are delivered by Pump,
// and PendingIds reads the file rather than the service, so the tests see what a later run would
// find.
class DesktopNotifications : public ::testing::Test {
protected:
    std::unique_ptr<engine::LocalNotifications> Open() {
        engine::DesktopNotificationsSetup setup;
        setup.file = folder.Path() / "Notifications.json";
        setup.appName = "test";
        // Answers at once with the current value of allow and counts the call, so a test can tell
        // a remembered answer from a new one.
        setup.ask = [this](engine::LocalNotifications::Granted answer) {
            ++asked;
            answer(allow);
        };
        // Reads now through the fixture at each call, so moving now also moves the time of a
        // service that is already open.
        setup.clock = [this] { return now; };
        return engine::MakeDesktopNotifications(std::move(setup), log);
    }
    std::vector<int> PendingIds() const {
        std::ifstream in(folder.Path() / "Notifications.json");
        std::stringstream text;
        text << in.rdbuf();
        // Kept in a variable: a range over a temporary's member would dangle.
        const auto json = nlohmann::json::parse(text.str());
        std::vector<int> ids;
        for (const auto& entry : json["pending"]) ids.push_back(entry["id"].get<int>());
        return ids;
    }

    TempFolder folder;
    engine::Log log{engine::Log::MemoryOnly()};
    std::chrono::system_clock::time_point now = std::chrono::system_clock::from_time_t(1'800'000'000);
    int asked = 0;
    bool allow = true;
};

TEST_F(DesktopNotifications, PermissionIsAskedOnceAndRemembered) {
    // The second round opens a new service while allow is false. Its answer can be true only if it
    // came from the first round's file, and asked stays at 1.
    for (bool first : {true, false}) {
        auto service = Open();
        std::optional<bool> answer;
        service->RequestAuthorization([&](bool granted) { answer = granted; });
        EXPECT_FALSE(answer) << "answered later, not inside the call";
        service->Pump();
        EXPECT_EQ(answer, std::optional<bool>(true)) << first;
        allow = false;  // a second ask would now be refused
    }
    EXPECT_EQ(asked, 1);
}

TEST_F(DesktopNotifications, PendingRequestsAreKeptFallDueWhileRunningAndAreDroppedWhenMissed) {
    {
        auto service = Open();
        service->RequestAuthorization([](bool) {});
        bool added = false;
        service->Add(1, "Fendry", "Friday", 60, [&](bool ok, const std::string&) { added = ok; });
        service->Add(2, "Fendry", "Saturday", 3600, nullptr);
        service->Add(3, "Fendry", "Later", 7200, nullptr);
        service->Pump();
        EXPECT_TRUE(added);
        EXPECT_EQ(PendingIds(), (std::vector<int>{1, 2, 3}));
        service->RemovePending(3);
        EXPECT_EQ(PendingIds(), (std::vector<int>{1, 2}));
        // Due while the app runs: handed to the desktop and no longer pending.
        now += 61s;
        service->Pump();
        EXPECT_EQ(PendingIds(), (std::vector<int>{2}));
    }
    // Closed past id 2's time: the next run drops it rather than show it late.
    now += 2h;
    auto service = Open();
    // 7261 seconds have passed since id 2 was added for 3600. No Pump runs here: opening the
    // service alone must already have rewritten the file.
    EXPECT_TRUE(PendingIds().empty());
}

TEST(FileAnalytics, OneJsonObjectALine) {
    TempFolder folder;
    engine::Log log{engine::Log::MemoryOnly()};
    const auto file = folder.Path() / "analytics.jsonl";
    auto analytics = engine::MakeFileAnalytics(file, log);
    analytics->CustomEvent("AllowNotification", {{"Result", true}, {"Platform", std::string("android")}});
    analytics->CustomEvent("Other", {{"Count", 3}});
    // The analytics object is still alive here, so each event must have reached the file by the
    // time CustomEvent returned.
    std::ifstream in(file);
    std::string line;
    std::vector<nlohmann::json> lines;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0]["event"], "AllowNotification");
    EXPECT_EQ(lines[0]["values"]["Result"], true);
    EXPECT_EQ(lines[0]["values"]["Platform"], "android");
    EXPECT_EQ(lines[1]["values"]["Count"], 3);
}

}  // namespace
