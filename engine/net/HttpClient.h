// HTTP client: POST of a URL-encoded form. Transfers run inside libcurl's
// multi interface, which the frame loop pumps; completions are delivered on
// the main thread from Pump(). TLS peers are always verified; a CA file can be
// added for a server with its own certificate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

struct HttpRequest {
    std::string url;
    // Form fields in the order they are sent; names and values are
    // percent-encoded by the client.
    std::vector<std::pair<std::string, std::string>> form;
    // Whole-exchange limit; none means the transfer waits as long as it takes.
    std::optional<double> timeoutSeconds;
    // The largest answer body taken; a longer one (announced or streamed)
    // ends the exchange with a transport error. None: no limit.
    std::optional<std::size_t> maxBodyBytes = std::nullopt;
};

// The transport error of an answer cut off at maxBodyBytes.
std::string BodyTooLargeText(std::size_t maxBodyBytes);

struct HttpResult {
    std::string transportError;  // empty when an answer arrived
    long status = 0;             // HTTP status of the answer, 0 without one
    std::string body;
    bool timedOut = false;  // the transport error is the request's time-out
};

using HttpRequestId = std::uint64_t;

class HttpClient {
public:
    virtual ~HttpClient() = default;

    // Starts the transfer and returns at once; done runs on the main thread
    // from a later Pump(), exactly once.
    virtual HttpRequestId Post(HttpRequest request, std::function<void(const HttpResult&)> done) = 0;
    // Drives the transfers and delivers what completed. Called every frame.
    virtual void Pump() = 0;
    // Transfers still running.
    virtual size_t InFlight() const = 0;
    // Drops a transfer that has not completed; its done never runs. False
    // when the id is unknown or already delivered.
    virtual bool Cancel(HttpRequestId id) {
        (void)id;
        return false;
    }
};

// The desktop client over libcurl.
std::unique_ptr<HttpClient> MakeCurlHttpClient(std::optional<std::filesystem::path> caFile);
// The browser's client over its fetch; the browser verifies TLS itself.
std::unique_ptr<HttpClient> MakeBrowserHttpClient();

// "a=1&b=x%20y" with every reserved character percent-encoded (RFC 3986
// unreserved characters stay as they are, a space becomes %20).
std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form);

}  // namespace engine
