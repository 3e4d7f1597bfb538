// The statement post. It is handed to the HTTP client with a completion that
// drops the answer, so it belongs to no screen and no task: removing the
// screen that posted it, even in the same frame, does not stop it.
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Exchanges.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "engine/Engine.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"

void Special::SendEventDiv(const std::string& str) {
    engine::Engine& engine = engine::Engine::Current();
    // The owner condition carries the writer id; the log gets a tag instead.
    engine.GetLog().Write(net::LoggedStatement(str, GameData::WriterId()));
    auto host = net::ContentServerHost();
    if (!host) {
        // Not sent: nothing else reports it, so say why once.
        engine.GetLog().Write(net::NoHostResult(host.ErrorText()).transportError);
        return;
    }
    (void)engine.GetHttp().Post(
        net::MakeRequest(net::Exchange::StatementPost, host.Value(), str, net::ConfiguredTimeouts()),
        [](const engine::HttpResult&) {});
}
