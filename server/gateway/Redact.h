// Makes a posted statement fit for the log. Text literals can hold a writer id
// (the secret that proves ownership of custom cards) or a user's card text, so
// each is replaced by a keyed hash: lines about one writer still match each
// other within a run, and the id itself never reaches the log.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace server {

class Redactor {
public:
    Redactor();  // a fresh random key for this process
    explicit Redactor(std::array<unsigned char, 32> key) : key(key) {}

    // 'text' becomes '#0123abcd', and so does a backquoted name outside the
    // schema; a number of seven or more digits (a writer id sent bare), also
    // in hex or with gaps, becomes #0123abcd too, as does every bare word that
    // is neither SQL nor a name of the schema (text that lost its quotes); a statement that cannot be
    // lexed is hashed from its first quote on; line breaks become spaces;
    // long statements are cut with "...".
    std::string Statement(std::string_view statement) const;
    std::string Tag(std::string_view secret) const;

private:
    std::array<unsigned char, 32> key;
};

}  // namespace server
