// SPDX-License-Identifier: MIT
// The sealed format (docs/sealed-format.md): a sealed message (Sealed.h) as
// four typed constants, each byte array on a line of its own and T as the
// classic format writes it, but holding the sealed ciphertext:
//   SealHeader: array[0..24] of Byte = (n,...);<br>SealIV: array[0..15] of
//   Byte = (...);<br>SealTag: array[0..31] of Byte = (...);<br>T: ...;
// Filled in at "$MENSAJESELLADO$", once per template. Texts are UTF-8 on
// every system.
#pragma once

#include "Format.h"
#include "Sealed.h"

#include <cstdint>
#include <string_view>

namespace corvane {

const TFormat& SealedFormat() noexcept;

// The PBKDF2 iterations of a sealed message unless told otherwise, and the
// count below which a guess is cheap enough to warn of.
inline constexpr std::uint32_t DefaultSealedIterations = 600'000;
inline constexpr std::uint32_t CheapSealedIterations = 100'000;

// A sealed header asking for more PBKDF2 iterations than the reader's
// bound is refused rather than derived from: a damaged count could cost up
// to an hour. The default bound takes some 5 s with the SHA instructions,
// 80 times the generator's default count.
inline constexpr std::uint32_t MaxOpenedSealedIterations = 50'000'000;

// The random bytes of each sealing: the salt, then the initial vector.
inline constexpr std::size_t SealedRandomSize = std::tuple_size_v<TSealedSalt> + std::tuple_size_v<TSealedIV>;

// Writes the four constants, the lines separated by lineBreak (at most two
// bytes), no final one.
void WriteSealedDeclaration(const TSealedMessage& sealed, std::string_view lineBreak, TTextSink& sink);

} // namespace corvane
