// Stray markup; see Markup.h.
#include "tools/validate-cards/Markup.h"

#include <algorithm>
#include <cctype>

namespace validate {

// Walks the bytes once from the left and returns at the first fault, so a text with several names
// only its earliest. An empty text gives nullopt.
std::optional<std::string> StrayMarkup(std::string_view text, const std::set<std::string>& filled) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '{') {
            const auto close = text.find('}', i);
            // Entries of the set include their braces, so "{limit}" is looked up whole. On a match
            // i moves to the closing brace and the loop's ++i steps past it; otherwise the opening
            // brace falls through to the stray test.
            if (close != std::string_view::npos && filled.count(std::string(text.substr(i, close - i + 1)))) {
                i = close;
                continue;
            }
        }
        if (c == '{' || c == '}') return std::string("a stray placeholder brace '") + c + "'";
        // A letter or slash must follow, so "<3" and "a < b" pass while "<b>" and "</i>" are
        // named.
        if (c == '<' && i + 1 < text.size() &&
            (std::isalpha(static_cast<unsigned char>(text[i + 1])) || text[i + 1] == '/'))
            return std::string("markup \"") +
                   std::string(text.substr(i, std::min<std::size_t>(12, text.size() - i))) + "\"";
        // A letter after the conversion character marks ordinary prose: "%d." is named, "%dry" is
        // not.
        if (c == '%' && i + 1 < text.size() &&
            std::string_view("sdif@").find(text[i + 1]) != std::string_view::npos &&
            (i + 2 >= text.size() || !std::isalpha(static_cast<unsigned char>(text[i + 2]))))
            return std::string("a stray format placeholder \"%") + text[i + 1] + "\"";
        if (c == '&' && i + 1 < text.size() && std::isalpha(static_cast<unsigned char>(text[i + 1]))) {
            const auto semi = text.find(';', i);
            // In "&nbsp;" the semicolon is 5 bytes on; an ampersand with none within 8 bytes, as
            // in "Q&A", passes.
            if (semi != std::string_view::npos && semi - i <= 8) return "an HTML entity";
        }
        if (c == '\\') return "a stray backslash";
        if (c == '\t' || c == '\r') return "a tab or carriage return";
        if (c == '[' && i + 1 < text.size() && text[i + 1] == '[') return "a stray \"[[\" placeholder";
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '*') return "markdown \"**\"";
    }
    return std::nullopt;
}

}  // namespace validate
