// Log-safe statements; see Redact.h.
#include "server/gateway/Redact.h"

#include <cassert>

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "server/sql/Lexer.h"

namespace server {

namespace {

constexpr std::size_t kMaxLogged = 300;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

Redactor::Redactor() {
    const int ok = RAND_bytes(key.data(), static_cast<int>(key.size()));
    assert(ok == 1 && "the system random source is needed for the log key");
    (void)ok;
}

std::string Redactor::Tag(std::string_view secret) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), digest, &length);
    static constexpr char hex[] = "0123456789abcdef";
    std::string out = "#";
    for (unsigned int i = 0; i < 4 && i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string Redactor::Statement(std::string_view s) const {
    std::string out;
    std::size_t i = 0;
    while (i < s.size() && out.size() < kMaxLogged) {
        const char c = s[i];
        if (c == '\'') {
            const sql::TextLiteral literal = sql::ScanTextLiteral(s, i);
            out += '\'';
            out += Tag(literal.value);
            if (literal.closed) out += '\'';
            i = literal.end;
        } else if (IsDigit(c)) {
            std::size_t j = i;
            while (j < s.size() && IsDigit(s[j])) ++j;
            if (j - i >= 10)
                out += Tag(s.substr(i, j - i));
            else
                out.append(s.substr(i, j - i));
            i = j;
        } else {
            const auto u = static_cast<unsigned char>(c);
            out += (u < 0x20 || u == 0x7F) ? ' ' : c;
            ++i;
        }
    }
    if (i < s.size()) out += "...";
    return out;
}

}  // namespace server
