// One real content server for a whole test suite: started before the
// suite's first test, stopped after its last. A failed start is kept and
// reported by every test of the suite, which then stops.
//
//   class RealServer : public ServerSuite<RealServer> {
//   public:
//       static void SetUpTestSuite() { StartServer(options); }  // or none: an empty database
//   };
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "common/ServerProcess.h"

template <typename Suite>
class ServerSuite : public ::testing::Test {
public:
    static void SetUpTestSuite() { StartServer({}); }
    static void TearDownTestSuite() {
        server.reset();
        startError.clear();
    }

protected:
    static void StartServer(ServerProcessOptions options) {
        auto started = ServerProcess::Start(std::move(options));
        if (started) {
            server = std::move(started.Value());
        } else {
            startError = started.ErrorText();
        }
    }
    // Whether the server is up; the message says why not.
    static ::testing::AssertionResult ServerUp() {
        if (server) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the content server did not start: " << startError;
    }
    void SetUp() override { ASSERT_TRUE(ServerUp()); }

    static ServerProcess& Server() { return *server; }

    static inline std::unique_ptr<ServerProcess> server;
    static inline std::string startError;
};

// The game's configuration for a server under test: its host and the
// certificate to trust.
inline std::string GameConfigFor(const ServerProcess& server) {
    return "content_host = localhost:" + std::to_string(server.Port()) +
           "\nca_file = " + server.Certificate().certFile.string() + "\n";
}
