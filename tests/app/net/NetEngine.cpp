// The test engine of the content server client's tests.
#include "NetEngine.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cassert>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/data/GameData.h"
#include "app/net/GetSoftFromServer.h"
#include "engine/core/ComponentRegistry.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"

namespace fs = std::filesystem;

// The temporary folder is laid out first and the engine built on it last, because the engine
// options only carry paths to files that must already be there. GameData is shared by the whole
// process and outlives an engine, so it is reset here as well as in the destructor; a test must
// set its players and flags after this constructor, not before.
NetEngine::NetEngine(const Options& options) {
    const fs::path source = FENDRY_SOURCE_DIR;
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "layouts");
    for (const char* sub : {"localization", "fonts", "sprites"}) {
        // Linked rather than copied, while layouts is a folder of its own, so WriteLayout leaves
        // the source tree alone.
        if (fs::exists(source / "assets" / sub))
            fs::create_directory_symlink(source / "assets" / sub, assets / sub);
    }
    fs::create_directories(dir / "data");

    std::ofstream config(dir / "fendry.conf");
    if (options.host) config << "content_host = " << *options.host << "\n";
    if (options.caFile) config << "ca_file = " << options.caFile->string() << "\n";
    config << options.moreConfig;
    // Flushes the lines to disk before the engine is given the file.
    config.close();

    engine::EngineOptions engineOptions;
    engineOptions.backend = engine::Backend::Headless;
    engineOptions.assetsDir = assets;
    engineOptions.dataDir = dir / "data";
    engineOptions.configFile = dir / "fendry.conf";
    engineOptions.quietLog = true;
    engine = std::make_unique<engine::Engine>(engineOptions);
    net::RegisterComponents(engine->GetRegistry());
    GameData::Reset();
}

NetEngine::~NetEngine() {
    // Left to member destruction, the engine would go only after this body, and its objects would
    // end after the game state had been cleared.
    engine.reset();
    GameData::Reset();
}

bool NetEngine::StepUntil(const std::function<bool()>& done, int maxFrames) {
    for (int frame = 0; frame < maxFrames; ++frame) {
        if (done()) return true;
        engine->RunFrame(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // The last frame may be the one that made done() true.
    return done();
}

bool NetEngine::StepUntilIdle(int maxFrames) {
    return StepUntil([this] { return engine->GetHttp().InFlight() == 0; }, maxFrames);
}

std::vector<std::string> NetEngine::TakeLines() {
    auto lines = engine->GetLog().Lines();
    std::vector<std::string> fresh;
    if (linesSeen < lines.size())
        fresh.assign(lines.begin() + static_cast<std::ptrdiff_t>(linesSeen), lines.end());
    linesSeen = lines.size();
    return fresh;
}

void NetEngine::WriteLayout(const std::string& name, const std::string& json) {
    std::ofstream(dir / "assets" / "layouts" / (name + ".json")) << json;
}

std::uint16_t UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    assert(fd >= 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    [[maybe_unused]] int bound = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    assert(bound == 0);
    socklen_t length = sizeof address;
    // Port 0 let the system choose a free port, and only getsockname tells which one it was.
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}
