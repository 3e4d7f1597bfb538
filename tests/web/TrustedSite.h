// The phone setup of ./run --web --lan, for the browser test and the web
// benchmark: a certificate authority made by the project's own
// scripts/local-ca.sh, the server certificate it signs for localhost and
// 127.0.0.1, and a home folder whose NSS database trusts the authority.
// Chromium started with that home (Browser::Start's trustedHome) trusts the
// test server as a phone that trusts the authority does, so it caches the
// page and runs its service worker, which it refuses for a certificate it
// was only told to accept.
#pragma once

#include "base/Result.h"
#include "base/TempFolder.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace webtest {

struct TrustedSite {
    TempFolder folder{"fendry-trust"};
    std::filesystem::path certFile;       // the server's certificate, then the authority's (PEM)
    std::filesystem::path keyFile;        // the server's key
    std::filesystem::path authorityFile;  // the authority's certificate (PEM)
    std::filesystem::path home;           // HOME with .pki/nssdb trusting the authority
};

// Fails with the reason when openssl, bash or certutil (libnss3-tools) is missing.
engine::Result<std::unique_ptr<TrustedSite>> MakeTrustedSite();

// Runs bash commands with scripts/local-ca.sh sourced and `set -e`, the
// arguments as $1...; answers what they printed, or that with the exit status
// as the error.
engine::Result<std::string> RunWithLocalCa(const std::string& commands,
                                           const std::vector<std::string>& arguments);

}  // namespace webtest
