// Tokens of the statement subset; see Lexer.h.
#include "server/sql/Lexer.h"

#include "base/Text.h"

namespace server::sql {

namespace {

// Plain ASCII ranges, independent of the locale. Bytes from 0x80 up start no word, so a name with
// other letters is readable only inside backquotes.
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

// `open` is the offset of the opening quote, which is stepped over without being checked. A
// doubled quote is taken as a pair before a lone one can close: 'it''s' from offset 0 gives it's
// with `end` 7, while three quotes in a row open a literal, add one quote to it and leave it
// unclosed.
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

LexResult Lex(std::string_view s) {
    LexResult out;
    // Returns a copy of `out`, so tokens read before the error are still in it; a caller has to
    // look at `error` before using them.
    auto fail = [&](std::size_t at, std::string why) {
        out.error = std::move(why);
        out.errorOffset = at;
        return out;
    };
    if (!base::IsValidUtf8(s)) return fail(0, "the statement is not valid UTF-8");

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
                // Asks before multiplying whether value * 10 + digit would pass UINT64_MAX. In
                // 18446744073709551615 the last 5 gives the bound 1844674407370955161, equal to
                // `value`, and fits; a last 6 lowers the bound by one and sets the flag. The flag
                // stays set, and the wrapped value is dropped below.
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
            // Unlike a text literal, a name ends at the very next backquote; a doubled one does
            // not stand for one.
            const std::size_t close = s.find('`', i + 1);
            if (close == std::string_view::npos) return fail(i, "a backquoted name is not closed");
            if (close == i + 1) return fail(i, "a backquoted name is empty");
            token.kind = Token::Kind::Identifier;
            token.text.assign(s.substr(i + 1, close - i - 1));
            i = close + 1;
        } else if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
            // Must be tested before the symbol branch, which would read 5--3 as two minus signs.
            return fail(i, "comments are not accepted");
        } else if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
            return fail(i, "comments are not accepted");
        } else if (c == '<' || c == '>') {
            token.kind = Token::Kind::Symbol;
            std::size_t length = 1;
            // Takes the longest operator: <=, >= or <>. The pair >< is not one and gives two
            // tokens.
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
    // The parser reads its current token without a bounds check, so the list has to end with a
    // token that no rule consumes.
    Token end;
    end.kind = Token::Kind::End;
    end.offset = s.size();
    out.tokens.push_back(std::move(end));
    return out;
}

}  // namespace server::sql
