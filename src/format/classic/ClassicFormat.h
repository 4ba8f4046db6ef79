// SPDX-License-Identifier: MIT
// The classic format, the default: the constant T alone,
//   T: array[0..B-1] of TAESState = (<br>((b0,b1,b2,b3),(...),(...),(...)),<br>...);
// one line per block, the message (in the system's text encoding) encrypted
// with AES-256-CBC under the SHA-256 digest of the key, a zero initial
// vector and the last block filled with zeros. Filled in at
// "$MENSAJECIFRADO$". Nothing checks the key: a wrong one decrypts to other
// bytes.
#pragma once

#include "Format.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace corvane {

const TFormat& ClassicFormat() noexcept;

// The placeholder of a classic declaration.
inline constexpr std::string_view ClassicPlaceholder = "$MENSAJECIFRADO$";

// Writes the declaration of a message (trimmed, not empty) under a trimmed,
// non-empty key, encrypting it as it goes: the message is never held whole.
// Gives the engine that ran. Throws what the reader or the sink throw.
TAESEngine BuildCiphertextDeclaration(TMessageReader& message, std::string_view key, TLineBreak lineBreak,
                                      TTextSink& sink, const TCryptoEngines& engines);

// The plaintext of T's blocks, read in pieces by ciphertext, under the key,
// handed to plaintext as it is decrypted, without its trailing 0x00 bytes
// (the filling of the last block), as the generated program gives it.
void DecryptClassic(const std::function<void(const TBlockPieces&)>& ciphertext, std::string_view key,
                    TTextSink& plaintext, const TCryptoEngines& engines);

} // namespace corvane
