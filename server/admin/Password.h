// The operators' one password: kept only as its Argon2id hash (libsodium's
// crypto_pwhash_str, salt and costs inside the string) in a file of mode
// 0600 that `contentserver admin-password` writes. The password itself is
// never stored, logged or kept in memory longer than a check takes.
#pragma once

#include <filesystem>
#include <istream>
#include <ostream>
#include <string>
#include <string_view>

#include "base/Result.h"

namespace server::admin {

// Passwords shorter than this are refused: the hash slows a guesser down,
// it does not make a short password long.
inline constexpr std::size_t kMinPasswordLength = 12;
inline constexpr std::size_t kMaxPasswordLength = 1024;

// Why the password cannot be taken, or empty.
std::string CheckNewPassword(std::string_view password);

// The encoded hash ("$argon2id$v=19$m=...").
base::Result<std::string> HashPassword(std::string_view password);
// Whether the password matches the encoded hash; false for a malformed hash.
bool VerifyPassword(const std::string& hash, std::string_view password);

// Writes the hash to `file`, mode 0600 from its first byte, through a
// temporary file renamed over the old one.
base::Result<void> WritePasswordFile(const std::filesystem::path& file, const std::string& hash);
// Reads the hash back; refuses a file that others may read or write (a hash
// can be guessed at offline) and one that holds no Argon2id hash.
base::Result<std::string> ReadPasswordFile(const std::filesystem::path& file);

// `contentserver admin-password [--file F]`: reads the new password twice
// (from the terminal with echo off, or two lines of standard input) and
// writes its hash. argv[0] is the command's name.
int AdminPasswordCommand(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// Where the hash is kept when no file is named.
inline constexpr const char* kDefaultPasswordFile = "admin-password";

}  // namespace server::admin
