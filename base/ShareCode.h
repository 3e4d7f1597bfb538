// The code a group's cards are shared under: six characters the server makes
// from an alphabet without characters that pass for one another on a phone's
// screen or when read aloud (0 O, 1 I L, 2 Z, 5 S, 8 B, U V), so that a
// code read off one phone is typed right on another.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view kShareCodeAlphabet = "34679ACDEFGHJKMNPQRTWXY";
inline constexpr std::size_t kShareCodeLength = 6;

inline bool IsShareCode(std::string_view code) {
    if (code.size() != kShareCodeLength) return false;
    for (char c : code)
        if (kShareCodeAlphabet.find(c) == std::string_view::npos) return false;
    return true;
}

// A code as typed: blanks and dashes dropped, letters in capitals; none when
// what is left is not a code.
inline std::optional<std::string> TypedShareCode(std::string_view typed) {
    std::string code;
    for (char c : typed) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (!IsShareCode(code)) return std::nullopt;
    return code;
}

}  // namespace base
