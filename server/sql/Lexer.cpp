// Tokens of the statement subset; see Lexer.h.
#include "server/sql/Lexer.h"

namespace server::sql {

namespace {

bool IsWordStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool IsDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}
bool IsWordChar(unsigned char c) {
    return IsWordStart(c) || IsDigit(c);
}
bool IsSpace(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

}  // namespace

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) return 1;
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto cc = static_cast<unsigned char>(text[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    if ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))) return 0;
    if (cp >= 0xD800 && cp <= 0xDFFF) return 0;
    return length;
}

TextLiteral ScanTextLiteral(std::string_view s, std::size_t open) {
    TextLiteral literal;
    std::size_t j = open + 1;
    while (j < s.size()) {
        if (s[j] == '\'') {
            if (j + 1 < s.size() && s[j + 1] == '\'') {
                literal.value += '\'';
                j += 2;
                continue;
            }
            literal.closed = true;
            ++j;
            break;
        }
        literal.value += s[j++];
    }
    literal.end = j;
    return literal;
}

bool IsValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = Utf8SequenceLength(text, i);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

LexResult Lex(std::string_view s) {
    LexResult out;
    auto fail = [&](std::size_t at, std::string why) {
        out.error = std::move(why);
        out.errorOffset = at;
        return out;
    };
    if (!IsValidUtf8(s)) return fail(0, "the statement is not valid UTF-8");

    std::size_t i = 0;
    while (i < s.size()) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (IsSpace(c)) {
            ++i;
            continue;
        }
        Token token;
        token.offset = i;
        if (IsWordStart(c)) {
            std::size_t j = i;
            while (j < s.size() && IsWordChar(static_cast<unsigned char>(s[j]))) ++j;
            token.kind = Token::Kind::Word;
            token.text.assign(s.substr(i, j - i));
            i = j;
        } else if (IsDigit(c)) {
            std::size_t j = i;
            std::uint64_t value = 0;
            bool overflow = false;
            while (j < s.size() && IsDigit(static_cast<unsigned char>(s[j]))) {
                const std::uint64_t digit = static_cast<std::uint64_t>(s[j] - '0');
                if (value > (UINT64_MAX - digit) / 10) overflow = true;
                value = value * 10 + digit;
                ++j;
            }
            // 12abc or 1.5: not an integer of the subset.
            if (j < s.size() && (IsWordStart(static_cast<unsigned char>(s[j])) || s[j] == '.'))
                return fail(j, "numbers are whole decimal integers");
            token.kind = Token::Kind::Integer;
            token.text.assign(s.substr(i, j - i));
            token.integer = overflow ? 0 : value;
            token.overflow = overflow;
            i = j;
        } else if (c == '\'') {
            TextLiteral literal = ScanTextLiteral(s, i);
            if (!literal.closed) return fail(i, "a text literal is not closed");
            if (literal.value.find('\0') != std::string::npos)
                return fail(i, "a text literal holds a NUL character");
            token.kind = Token::Kind::String;
            token.text = std::move(literal.value);
            i = literal.end;
        } else if (c == '`') {
            const std::size_t close = s.find('`', i + 1);
            if (close == std::string_view::npos) return fail(i, "a backquoted name is not closed");
            if (close == i + 1) return fail(i, "a backquoted name is empty");
            token.kind = Token::Kind::Identifier;
            token.text.assign(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            return fail(i, "comments are not accepted");
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            return fail(i, "comments are not accepted");
        } else if (c == '<' || c == '>') {
            token.kind = Token::Kind::Symbol;
            std::size_t length = 1;
            if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) length = 2;
            token.text.assign(s.substr(i, length));
            i += length;
        } else if (c == '(' || c == ')' || c == ',' || c == ';' || c == '=' || c == '+' || c == '-' ||
                   c == '*') {
            token.kind = Token::Kind::Symbol;
            token.text.assign(1, static_cast<char>(c));
            ++i;
        } else if (c == '"') {
            return fail(i, "double quotes are not accepted; text goes in single quotes");
        } else if (c == '#') {
            return fail(i, "comments are not accepted");
        } else {
            return fail(i, "unexpected character");
        }
        out.tokens.push_back(std::move(token));
    }
    Token end;
    end.kind = Token::Kind::End;
    end.offset = s.size();
    out.tokens.push_back(std::move(end));
    return out;
}

}  // namespace server::sql
