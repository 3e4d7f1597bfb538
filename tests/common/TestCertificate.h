// A throw-away self-signed TLS certificate for tests that run an HTTPS server
// on loopback: valid for "localhost" and 127.0.0.1, so a client that verifies
// its peer against the certificate file accepts it.
#pragma once

#include <filesystem>

struct TestCertificate {
    std::filesystem::path certFile;  // PEM certificate; also the CA file a client trusts
    std::filesystem::path keyFile;   // PEM private key, unencrypted
};

// Writes "test-cert.pem" and "test-key.pem" into dir (which must exist) and
// returns their paths. Aborts with a message if OpenSSL fails: a test cannot
// go on without it.
TestCertificate MakeTestCertificate(const std::filesystem::path& dir);
