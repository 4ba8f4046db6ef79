// The encrypt command: message and key text in, the ciphertext as a Pascal
// typed-constant declaration out.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane {

// Trims both texts of bytes 0x00..0x20 at their ends; gives nothing when the
// trimmed message (tested first) or the trimmed key is empty. Otherwise
// encrypts the message with AES-256-CBC, zero IV and zero-filled last block,
// under the SHA-256 digest of the key, and gives
//   T: array[0..B-1] of TAESState = (<CR>((b0,b1,b2,b3),(...),(...),(...)),<CR>...);
// with one line per block, lines separated by bare CR, no final line break.
// Throws only std::bad_alloc.
std::optional<std::string> BuildCiphertextDeclaration(std::string_view message, std::string_view key);

} // namespace corvane
