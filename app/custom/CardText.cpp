// Blank detection works on code points, so a text of no-break spaces is as
// blank as one of ASCII spaces while any visible character, in any script,
// makes a card.
#include "app/custom/CardText.h"

#include <cstdint>

namespace custom {
namespace {

// The code point starting at text[i], advancing i past it; a byte that
// starts no valid sequence stands for itself (and is not white space).
std::uint32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    int more = 0;
    std::uint32_t cp = lead;
    if (lead >= 0xF0 && lead < 0xF8) {
        more = 3;
        cp = lead & 0x07;
    } else if (lead >= 0xE0) {
        more = 2;
        cp = lead & 0x0F;
    } else if (lead >= 0xC0) {
        more = 1;
        cp = lead & 0x1F;
    } else {
        return lead;
    }
    const std::size_t start = i;
    for (int k = 0; k < more; ++k) {
        if (i >= text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            i = start;
            return 0xFFFD;
        }
        cp = (cp << 6) | (static_cast<unsigned char>(text[i++]) & 0x3F);
    }
    return cp;
}

bool IsSpace(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200B) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000 || cp == 0xFEFF;
}

}  // namespace

bool IsBlank(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        if (!IsSpace(NextCodePoint(utf8, i))) return false;
    }
    return true;
}

}  // namespace custom
