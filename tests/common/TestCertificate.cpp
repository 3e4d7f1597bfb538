// Makes a self-signed P-256 certificate with the OpenSSL C API: no openssl
// command needed, and a key pair is made in a millisecond.
#include "common/TestCertificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The free function is a template argument, so the deleter holds no state and each alias below
// names the OpenSSL call that releases its type. unique_ptr skips the call for a null pointer.
template <auto Free>
struct Deleter {
    template <typename T>
    void operator()(T* p) const {
        Free(p);
    }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509_free>>;
using ExtPtr = std::unique_ptr<X509_EXTENSION, Deleter<X509_EXTENSION_free>>;
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "MakeTestCertificate: %s failed\n", what);
    std::abort();
}

void Check(bool ok, const char* what) {
    if (!ok) Fail(what);
}

void AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate because it signs itself. The "hash" extension
    // value is worked out from the subject's public key, so the key must be set on cert before
    // that extension is added.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    ExtPtr ext(X509V3_EXT_conf_nid(nullptr, &ctx, nid, value));
    Check(ext != nullptr, "X509V3_EXT_conf_nid");
    // Position -1 appends. The certificate stores its own copy, so ext still frees the one made
    // here.
    Check(X509_add_ext(cert, ext.get(), -1) == 1, "X509_add_ext");
}

FilePtr OpenForWriting(const std::filesystem::path& path) {
    FilePtr file(std::fopen(path.c_str(), "wb"));
    Check(file != nullptr, "opening a certificate file");
    return file;
}

}  // namespace

TestCertificate MakeTestCertificate(const std::filesystem::path& dir) {
    KeyPtr key(EVP_EC_gen("P-256"));
    Check(key != nullptr, "EVP_EC_gen");

    CertPtr cert(X509_new());
    Check(cert != nullptr, "X509_new");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    Check(X509_set_version(cert.get(), 2) == 1, "X509_set_version");
    Check(ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1) == 1, "setting the serial");
    // Valid from a minute ago, so a clock a little behind does not reject it.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    // 60 * 60 * 24 * 30 is 2,592,000 seconds, so the certificate expires 30 days from now.
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 60L * 60 * 24 * 30);
    Check(X509_set_pubkey(cert.get(), key.get()) == 1, "X509_set_pubkey");

    // This pointer belongs to cert, so it is edited in place and must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    Check(X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0) == 1,
          "setting the common name");
    Check(X509_set_issuer_name(cert.get(), name) == 1, "X509_set_issuer_name");

    AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
    AddExtension(cert.get(), NID_ext_key_usage, "serverAuth");
    AddExtension(cert.get(), NID_subject_key_identifier, "hash");
    AddExtension(cert.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");

    // Signing comes after the last change because the signature covers all the fields set above.
    // Success returns the signature's size, hence > 0 and not == 1.
    Check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "X509_sign");

    TestCertificate result{dir / "test-cert.pem", dir / "test-key.pem"};
    {
        // The block closes the file before the paths go back to the caller, who may read it at
        // once.
        FilePtr file = OpenForWriting(result.certFile);
        Check(PEM_write_X509(file.get(), cert.get()) == 1, "PEM_write_X509");
    }
    {
        FilePtr file = OpenForWriting(result.keyFile);
        Check(PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1,
              "PEM_write_PrivateKey");
    }
    return result;
}
