// The form encoding shared by the desktop's and the browser's clients.
#include "engine/net/HttpClient.h"

namespace engine {
namespace {

// With an unsigned byte, the parts of a multi-byte UTF-8 character are 128 or more and match no
// range, so they get encoded.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void AppendEncoded(std::string& out, const std::string& text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high four bits come first, then the low four: a space, 0x20, becomes %20.
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

}  // namespace

std::string EncodeForm(const std::vector<std::pair<std::string, std::string>>& form) {
    std::string out;
    for (const auto& [name, value] : form) {
        // Even a pair with an empty name and value adds "=", so out is empty only before the first
        // pair.
        if (!out.empty()) out += '&';
        AppendEncoded(out, name);
        out += '=';
        AppendEncoded(out, value);
    }
    return out;
}

std::string BodyTooLargeText(std::size_t maxBodyBytes) {
    return "the answer is longer than " + std::to_string(maxBodyBytes) + " bytes";
}

}  // namespace engine
