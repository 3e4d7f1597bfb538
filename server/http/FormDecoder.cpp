// Form decoding for the content endpoints; see FormDecoder.h.
#include "server/http/FormDecoder.h"

namespace server::http {

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Returns false on a '%' without two hex digits after it, such as "%4" at the end, and out then
// holds only the part before it. In "a%20b" the digits give 2 * 16 + 0 = 32, a space, and i skips
// past them.
bool DecodeComponent(std::string_view text, std::string& out) {
    out.clear();
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out.push_back(' ');
        } else if (c == '%') {
            int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (high < 0 || low < 0) return false;
            out.push_back(static_cast<char>(high * 16 + low));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return true;
}

}  // namespace

// An absent field gives nullopt, while one sent as "a=" gives an empty value. For a repeated name
// the first match in fields is returned.
std::optional<std::string_view> FormFields::Find(std::string_view name) const {
    for (const auto& [fieldName, value] : fields) {
        if (fieldName == name) return value;
    }
    return std::nullopt;
}

base::Result<FormFields> DecodeForm(std::string_view body) {
    FormFields form;
    std::string name;
    std::string value;
    std::size_t start = 0;
    // For "a=1&b" start goes 0, 4, 6 and the loop ends. A start equal to the size, from an empty
    // body or a trailing '&', yields one empty pair.
    while (start <= body.size()) {
        std::size_t end = body.find('&', start);
        if (end == std::string_view::npos) end = body.size();
        std::string_view pair = body.substr(start, end - start);
        // Empty pairs ("a=1&&b=2", a trailing '&') carry nothing and are skipped.
        if (!pair.empty()) {
            std::size_t equals = pair.find('=');
            std::string_view rawName = pair.substr(0, equals);
            std::string_view rawValue =
                equals == std::string_view::npos ? std::string_view{} : pair.substr(equals + 1);
            // Decoding comes after the split, so "%26" and "%3D" stay part of a value. One bad
            // escape fails the whole form.
            if (!DecodeComponent(rawName, name) || !DecodeComponent(rawValue, value)) {
                return base::Error{"malformed percent-escape in the form"};
            }
            form.Add(name, value);
        }
        start = end + 1;
    }
    return form;
}

}  // namespace server::http
