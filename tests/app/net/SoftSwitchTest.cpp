// The soft-mode switch as a layout uses it: a scene holding GetSoftFromServer
// asks once when it loads and sets the soft flag from the answer. And the
// statement post, which belongs to no screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "NetEngine.h"
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "common/ScriptedHttpsServer.h"
#include "common/TestCertificate.h"
#include "engine/core/Object.h"
#include "engine/core/SceneManager.h"
#include "engine/platform/Log.h"

namespace {

// The type name is looked up among the components that NetEngine registers when it is built.
constexpr const char* kSoftLayout = R"({"name": "Canvas", "components": [{"type": "GetSoftFromServer"}]})";
// Compared with the posted form as a whole, so spacing and letter case count too.
const std::string kSoftStatement =
    "Select soft from Soft_manager where app = 'Fendry2020' AND version = '1.3' AND platform = 1";

class SoftSwitch : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not the order written here: the folder
    // must exist before the certificate is made in it, and the certificate before the server takes
    // it.
    SoftSwitch() : certificate(MakeTestCertificate(folder)), server(certificate) {}

    // Loads the scene with the switch and runs frames until it has decided.
    void LoadSwitchScene(NetEngine& net) {
        // A failed ASSERT leaves only this helper; the calling test goes on to its own
        // expectations.
        ASSERT_TRUE(net.Get().GetScenes().Load("SoftSwitch").Ok());
        // Looks for the decision anywhere in the log, so a second load in the same engine could be
        // satisfied by the first one's line. The tests use a new engine for each load.
        ASSERT_TRUE(net.StepUntil([&] { return net.Get().GetLog().Contains("Is s : "); }));
    }

    TempFolder temp{"fendry-net"};
    const std::filesystem::path& folder = temp.Path();
    TestCertificate certificate;
    ScriptedHttpsServer server;
};

TEST_F(SoftSwitch, IsOnOnlyForTheExactAnswer11) {
    struct Case {
        const char* name;
        ScriptedResponse response;
        bool soft;
        std::vector<std::string> log;
    };
    // Nothing is trimmed or read as a number: "11" with a line break counts as off. With status
    // 500 the body is "11" too, but the log shows the status in its place and the flag goes off.
    const Case cases[] = {
        {"11", {200, "11"}, true, {"11", "Is s : True"}},
        {"1", {200, "1"}, false, {"1", "Is s : False"}},
        {"0", {200, "0"}, false, {"0", "Is s : False"}},
        {"11 with a line break", {200, "11\n"}, false, {"11\n", "Is s : False"}},
        {"empty body", {200, ""}, false, {"", "Is s : False"}},
        {"11 with status 500 is a failure", {500, "11"}, false, {"HTTP status 500", "Is s : False"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Script(c.response);
        // Building the engine resets GameData, so the flag can be set to true only after this
        // line.
        NetEngine net({.host = "localhost:" + std::to_string(server.Port()), .caFile = certificate.certFile});
        net.WriteLayout("SoftSwitch", kSoftLayout);
        // An earlier answer had turned soft mode on: every outcome overwrites it.
        GameData::SetSoft(true);
        (void)net.TakeLines();
        LoadSwitchScene(net);
        EXPECT_EQ(GameData::Soft(), c.soft);
        EXPECT_EQ(net.TakeLines(), c.log);
    }
    const auto received = server.Received();
    // back() on an empty list would be undefined, hence the ASSERT. The entry it gives is the last
    // case's request.
    ASSERT_FALSE(received.empty());
    EXPECT_EQ(received.back().target, "/Yarro/getcategorycontentpost.php");
    const std::vector<std::pair<std::string, std::string>> form = {{"query", kSoftStatement},
                                                                   {"rownbr", "1"}};
    // The pairs are compared in order, so query has to come before rownbr.
    EXPECT_EQ(received.back().form, form);
}

TEST_F(SoftSwitch, NoNetworkTurnsSoftModeOff) {
    // Nothing listens on this port, so the connection fails and no answer comes at all.
    NetEngine net({.host = "127.0.0.1:" + std::to_string(UnusedPort()), .caFile = certificate.certFile});
    net.WriteLayout("SoftSwitch", kSoftLayout);
    // Starts from on, so the check below proves that a failure overwrites the flag and does not
    // merely leave it.
    GameData::SetSoft(true);
    LoadSwitchScene(net);
    EXPECT_FALSE(GameData::Soft());
    EXPECT_TRUE(net.Get().GetLog().Contains("Is s : False"));
}

TEST_F(SoftSwitch, KeepsTheFlagWhileTheAnswerIsOnItsWay) {
    // The answer is held back for 300 ms, far longer than three frames without StepUntil's pauses
    // take.
    server.Script({200, "11", "text/plain", std::chrono::milliseconds(300)});
    NetEngine net({.host = "localhost:" + std::to_string(server.Port()), .caFile = certificate.certFile});
    net.WriteLayout("SoftSwitch", kSoftLayout);
    ASSERT_TRUE(net.Get().GetScenes().Load("SoftSwitch").Ok());
    net.Get().RunFrames(3, 1.0f / 60.0f);
    // Still the value from the reset in NetEngine's constructor; the 11 that would turn it on has
    // not arrived.
    EXPECT_FALSE(GameData::Soft());
    ASSERT_TRUE(net.StepUntil([] { return GameData::Soft(); }));
}

// The card view posts a like and closes in the same frame: the post still
// reaches the server.
TEST_F(SoftSwitch, StatementPostOutlivesTheScreenThatSentIt) {
    NetEngine net({.host = "localhost:" + std::to_string(server.Port()), .caFile = certificate.certFile});
    net.WriteLayout("Card", R"({"name": "Canvas", "children": [{"name": "CardView"}]})");
    // LoadNow rather than Load, because the card view is looked up on the next line with no frame
    // in between.
    ASSERT_TRUE(net.Get().GetScenes().LoadNow("Card").Ok());
    engine::Object* cardView = net.Get().GetScenes().Find("Canvas/CardView");
    ASSERT_NE(cardView, nullptr);
    Special::SendEventDiv(net::ContentServer(net.Get()), net::LikeStatement(17));
    cardView->Destroy();
    // The whole scene goes too.
    net.WriteLayout("Other", R"({"name": "Canvas"})");
    // Replaces the scene while the post is under way; a transfer owned by an object of the old
    // scene would end with it.
    ASSERT_TRUE(net.Get().GetScenes().Load("Other").Ok());
    ASSERT_TRUE(net.StepUntil([&] { return server.ReceivedCount() == 1; }));
    const auto received = server.Received();
    // Statements go to another path than queries, and their form has no rownbr field.
    EXPECT_EQ(received[0].target, "/Haldo/querypost.php");
    const std::vector<std::pair<std::string, std::string>> form = {
        {"query", "UPDATE Quorbel SET good = good+1 WHERE id=17"}};
    EXPECT_EQ(received[0].form, form);
}

}  // namespace
