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
    SendWrite(str, nullptr);
}

void Special::SendWrite(const std::string& str, std::function<void(const engine::HttpResult&)> done) {
    engine::Engine& engine = engine::Engine::Current();
    // The owner condition carries the writer id; the log gets a tag instead.
    engine.GetLog().Write(net::LoggedStatement(str, GameData::WriterId()));
    auto host = net::ContentServerHost();
    if (!host) {
        // Not sent: nothing else reports it, so say why once.
        const engine::HttpResult unsent = net::NoHostResult(host.ErrorText());
        engine.GetLog().Write(unsent.transportError);
        if (done) done(unsent);
        return;
    }
    (void)engine.GetHttp().Post(
        net::MakeRequest(net::Exchange::StatementPost, host.Value(), str, net::ConfiguredTimeouts()),
        [done = std::move(done)](const engine::HttpResult& result) {
            if (done) done(result);
        });
}
