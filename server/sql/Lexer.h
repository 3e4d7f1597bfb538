// Splits a posted statement into tokens. Everything outside the subset stops
// it with a reason: comments, double quotes, stray characters, bad UTF-8.
// Backslashes are ordinary characters inside string literals; a doubled single
// quote stands for one quote.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace server::sql {

struct Token {
    enum class Kind {
        Word,        // bare identifier or keyword
        Identifier,  // `backquoted` identifier, never a keyword
        String,      // 'text', with doubled quotes undone
        Integer,     // unsigned digits; a sign is its own symbol
        Symbol,      // ( ) , ; = <> < > <= >= + - *
        End,
    };
    Kind kind = Kind::End;
    std::string text;           // the word, identifier, string value or symbol
    std::uint64_t integer = 0;  // Kind::Integer
    std::size_t offset = 0;     // byte offset in the statement
    bool overflow = false;      // Kind::Integer whose digits do not fit 64 bits
};

struct LexResult {
    std::vector<Token> tokens;  // ends with an End token when error is empty
    std::string error;          // why the statement cannot be read; empty when it can
    std::size_t errorOffset = 0;
};

LexResult Lex(std::string_view statement);

// A text literal in single quotes, a doubled quote standing for one; it runs
// to the next lone quote, or to the end of the text when none closes it.
struct TextLiteral {
    std::string value;    // with doubled quotes undone
    std::size_t end = 0;  // offset just past the closing quote (or the text)
    bool closed = false;
};
TextLiteral ScanTextLiteral(std::string_view text, std::size_t open);

}  // namespace server::sql
