// The statement post. It is handed to the HTTP client with a completion that
// drops the answer or hands it on, so it belongs to no screen and no task:
// removing the screen that posted it, even in the same frame, does not stop it.
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Exchanges.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"

void Special::SendEventDiv(const net::ContentServer& server, const std::string& str) {
    SendWrite(server, str, nullptr);
}

void Special::SendWrite(const net::ContentServer& server, const std::string& str,
                        std::function<void(const engine::HttpResult&)> done) {
    // The owner condition carries the writer id; the log gets a tag instead.
    server.log->Write(net::LoggedStatement(str, GameData::WriterId()));
    if (!server.host) {
        // Not sent: nothing else reports it, so say why once.
        const engine::HttpResult unsent = net::NoHostResult(server.host.ErrorText());
        server.log->Write(unsent.transportError);
        if (done) done(unsent);
        return;
    }
    (void)server.http->Post(
        net::MakeRequest(net::Exchange::StatementPost, server.host.Value(), str, server.timeouts),
        [done = std::move(done)](const engine::HttpResult& result) {
            if (done) done(result);
        });
}
