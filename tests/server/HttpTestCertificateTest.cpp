// The test certificate must be one a verifying client accepts for both
// names the tests dial: "localhost" and 127.0.0.1.
#include "base/TempFolder.h"
#include "common/TestCertificate.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

// Gives null both when the file can't be opened and when it holds no readable PEM certificate;
// otherwise the caller owns the result and must release it with X509_free.
X509* ReadCertificate(const std::filesystem::path& file) {
    FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return nullptr;
    X509* cert = PEM_read_X509(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return cert;
}

}  // namespace

TEST(HttpTestCertificate, VerifiesAgainstItselfForLocalhostAndLoopback) {
    TempFolder dir;
    TestCertificate made = MakeTestCertificate(dir.Path());
    std::unique_ptr<X509, decltype(&X509_free)> cert(ReadCertificate(made.certFile), X509_free);
    ASSERT_NE(cert, nullptr);

    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), X509_STORE_free);
    // The certificate under test is its own trust anchor. The store takes its own reference, so
    // the store and `cert` are each freed independently.
    ASSERT_EQ(X509_STORE_add_cert(store.get(), cert.get()), 1);
    std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> ctx(X509_STORE_CTX_new(),
                                                                        X509_STORE_CTX_free);
    // The context borrows the store and certificate; declared last, it is destroyed first. The
    // null argument means no intermediates are supplied.
    ASSERT_EQ(X509_STORE_CTX_init(ctx.get(), store.get(), cert.get(), nullptr), 1);
    X509_VERIFY_PARAM* param = X509_STORE_CTX_get0_param(ctx.get());
    // Must precede X509_verify_cert, which then checks the name along with the chain. `param`
    // belongs to the context and is not freed here.
    X509_VERIFY_PARAM_set1_host(param, "localhost", 0);
    EXPECT_EQ(X509_verify_cert(ctx.get()), 1)
        << X509_verify_cert_error_string(X509_STORE_CTX_get_error(ctx.get()));

    EXPECT_EQ(X509_check_ip_asc(cert.get(), "127.0.0.1", 0), 1);
    EXPECT_EQ(X509_check_host(cert.get(), "localhost", 0, 0, nullptr), 1);
    // Guards against a certificate that would match any name.
    EXPECT_NE(X509_check_host(cert.get(), "example.org", 0, 0, nullptr), 1);

    FILE* keyFile = std::fopen(made.keyFile.c_str(), "rb");
    ASSERT_NE(keyFile, nullptr);
    EVP_PKEY* key = PEM_read_PrivateKey(keyFile, nullptr, nullptr, nullptr);
    std::fclose(keyFile);
    ASSERT_NE(key, nullptr);
    // EXPECT, not ASSERT, so a mismatch still reaches the free below.
    EXPECT_EQ(X509_check_private_key(cert.get(), key), 1);
    EVP_PKEY_free(key);
}
