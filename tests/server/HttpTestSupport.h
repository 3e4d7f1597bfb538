// Helpers for the HTTP layer's tests: a gateway double that records what
// reaches it, a verifying HTTPS client on libcurl (one handle, so one
// kept-alive connection), a form encoder, a raw TLS connection for clients
// that misbehave on purpose, and a temporary folder.
#pragma once

#include "base/TempFolder.h"
#include "server/gateway/Gateway.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace httptest {

struct GatewayCall {
    server::Endpoint endpoint;
    std::string query;
    std::optional<std::string> rownbr;
};

// Answers every call with the reply of `answer` (by default a 200 that echoes
// the endpoint's number), and can hold calls until released.
class FakeGateway : public server::Gateway {
public:
    server::Reply Handle(server::Endpoint endpoint, std::string_view query,
                         std::optional<std::string_view> rownbr) override;

    std::vector<GatewayCall> Calls() const;
    // While held, calls wait inside Handle until Release().
    void Hold();
    void Release();
    // Waits (up to a generous deadline) until `count` calls are inside Handle.
    bool WaitForHeldCalls(std::size_t count);

    std::function<server::Reply(const GatewayCall&)> answer;
    // What Health answers.
    std::atomic<bool> healthy{true};
    void Health(std::function<void(bool)> done) override { done(healthy.load()); }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<GatewayCall> calls;
    bool held = false;
    std::size_t waiting = 0;
};

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~; with spaceAsPlus a
// space becomes '+', as browsers send it.
std::string FormEncode(std::string_view value, bool spaceAsPlus = false);

struct HttpsResult {
    bool transportOk = false;
    std::string transportError;
    long status = 0;
    std::string body;
    std::string headers;  // raw response header lines, lower-cased names kept as sent
    long newConnections = 0;
};

class HttpsClient {
public:
    explicit HttpsClient(std::filesystem::path caFile);
    ~HttpsClient();
    HttpsClient(const HttpsClient&) = delete;
    HttpsClient& operator=(const HttpsClient&) = delete;

    // POST (or another method) of body with the given content type; an empty
    // content type sends none.
    HttpsResult Send(const std::string& url, const std::string& body,
                     const std::string& contentType = "application/x-www-form-urlencoded",
                     const std::string& method = "POST", bool chunked = false);
    HttpsResult PostForm(const std::string& url, const std::string& body) { return Send(url, body); }

private:
    std::filesystem::path caFile;
    void* handle;
};

// A TLS connection that writes exactly what it is told, when it is told.
class RawTlsConnection {
public:
    RawTlsConnection(std::uint16_t port, const std::filesystem::path& caFile);
    ~RawTlsConnection();
    bool Connected() const;
    bool Write(std::string_view bytes);
    // Reads until the peer closes or `deadlineMs` passes; returns what came.
    std::string ReadAll(int deadlineMs = 20000);
    // Reads one response (header and Content-Length body).
    std::string ReadResponse(int deadlineMs = 20000);

private:
    struct State;
    std::unique_ptr<State> state;
};

// Lets one process hold a few thousand sockets.
void RaiseDescriptorLimit();

}  // namespace httptest
