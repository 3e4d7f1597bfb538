// The statement post. It is handed to the HTTP client with a completion that
// drops the answer, so it belongs to no screen and no task: removing the
// screen that posted it, even in the same frame, does not stop it.
#include "app/data/GameData.h"
#include "app/net/ContentServer.h"
#include "app/net/Exchanges.h"
#include "app/net/Special.h"
#include "app/net/Statements.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/Log.h"

void Special::SendEventDiv(const net::ContentServer& server, const std::string& str) {
    // The owner condition carries the writer id; the log gets a tag instead.
    server.log->Write(net::LoggedStatement(str, GameData::WriterId()));
    if (!server.host) {
        // Not sent: nothing else reports it, so say why once.
        server.log->Write(net::NoHostResult(server.host.ErrorText()).transportError);
        return;
    }
    (void)server.http->Post(
        net::MakeRequest(net::Exchange::StatementPost, server.host.Value(), str, server.timeouts),
        [](const engine::HttpResult&) {});
}
