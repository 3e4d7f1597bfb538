// A small scripted HTTP(S) server on a loopback port for client tests: it
// records every request it receives (method, path, headers, body and decoded
// form fields) and answers each with a scripted status, body and delay, or a
// scripted fault (a closed connection, a cut-off body). It runs on its own
// thread, so the client under test can be pumped from the test's thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/TestCertificate.h"

struct ScriptedResponse {
    enum class Fault {
        None,
        CloseWithoutAnswer,  // read the request, then close the connection
        CutBody,             // announce the whole body, send half, close
        Endless,             // no length announced; the body sent again and again until the client
                             // hangs up (or 256 MiB went out), a pause of `pace` between copies
    };
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::chrono::milliseconds delay{0};  // before answering
    Fault fault = Fault::None;
    std::chrono::milliseconds pace{0};  // Endless only
};

struct ReceivedRequest {
    std::string method;
    std::string target;                          // path and query, "/query.php"
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    std::vector<std::pair<std::string, std::string>> form;  // decoded, in order
};

// Decodes an application/x-www-form-urlencoded body ("+" is a space).
std::vector<std::pair<std::string, std::string>> DecodeFormBody(const std::string& body);

class ScriptedHttpsServer {
public:
    // HTTPS with the given certificate.
    explicit ScriptedHttpsServer(const TestCertificate& certificate);
    // Plain HTTP.
    static std::unique_ptr<ScriptedHttpsServer> Plain();
    ~ScriptedHttpsServer();
    ScriptedHttpsServer(const ScriptedHttpsServer&) = delete;
    ScriptedHttpsServer& operator=(const ScriptedHttpsServer&) = delete;

    std::uint16_t Port() const { return port; }
    // "https://localhost:PORT" (or http://); append the path.
    std::string BaseUrl() const;

    // Answers, in the order requests arrive. For one path, ScriptFor's queue
    // comes first; then the general queue; then the responder; then the
    // default answer (200 with "[]").
    void Script(ScriptedResponse response);
    void ScriptFor(const std::string& path, ScriptedResponse response);
    void SetResponder(std::function<ScriptedResponse(const ReceivedRequest&)> responder);
    void SetDefault(ScriptedResponse response);

    std::vector<ReceivedRequest> Received() const;
    size_t ReceivedCount() const;

    struct Impl;

private:
    ScriptedHttpsServer(const TestCertificate* certificate, bool tls);
    ScriptedResponse Answer(const ReceivedRequest& request);

    std::unique_ptr<Impl> impl;
    std::uint16_t port = 0;
    bool tls = true;

    mutable std::mutex mutex;
    std::vector<ReceivedRequest> received;
    std::deque<ScriptedResponse> script;
    std::map<std::string, std::deque<ScriptedResponse>> pathScripts;
    std::function<ScriptedResponse(const ReceivedRequest&)> responder;
    ScriptedResponse fallback{200, "[]"};
};
