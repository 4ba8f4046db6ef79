// SPDX-License-Identifier: MIT
// A generated Pascal file read back: its constants found and checked, then
// the message decrypted with the key. Bytes in, bytes out: the caller reads
// the file and prints. Any bytes may come in; what is not a file Corvane
// wrote is refused with one line saying what is wrong and where.
#pragma once

#include "Sealed.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane {

// Larger files are refused before a byte of them is looked at; a caller
// that reads the file may refuse them before reading.
inline constexpr std::uint64_t MaxGeneratedSourceSize = std::uint64_t{1} << 30;

// A sealed header asking for more PBKDF2 iterations than the reader's
// bound is refused rather than derived from: a damaged count could cost up
// to an hour. The default bound takes some 5 s with the SHA instructions,
// 80 times the generator's default count.
inline constexpr std::uint32_t MaxOpenedSealedIterations = 50'000'000;

// The classic format: the constant T alone, AES-256-CBC under the SHA-256
// digest of the key, zero IV, the last block zero-filled.
struct TClassicSource {
    std::vector<std::uint8_t> ciphertext; // whole blocks, at least one
};

// The sealed format: SealHeader, SealIV, SealTag and T. The header is one
// of version 1 with at most the reader's bound of iterations.
struct TSealedSource {
    std::vector<std::uint8_t> header;
    TSealedIV iv;
    TSealedTag tag;
    std::vector<std::uint8_t> ciphertext; // whole blocks, at least one
};

using TGeneratedSource = std::variant<TClassicSource, TSealedSource>;

// Finds the constants in the file's Pascal text (outside comments and
// strings) and reads them; sealed when the file declares SealHeader, SealIV
// or SealTag, and then it must declare all four.
// Linear in the file's size. Throws TCorvaneError naming displayName, e.g.
// "\"Demo.pas\" is not a file Corvane wrote: no constant T".
TGeneratedSource ReadGeneratedSource(std::string_view fileBytes, std::string_view displayName,
                                     std::uint32_t maxIterations = MaxOpenedSealedIterations);

enum class TSourceFormat { Classic, Sealed };

struct TOpenedSource {
    TSourceFormat format = TSourceFormat::Classic;
    // Sealed only: false when the tag did not match (a wrong key, or a
    // damaged file), and then nothing is in `message`. A classic file has no
    // check: a wrong key gives other bytes, and they are the message.
    bool keyMatched = true;
    // Classic: Text. Sealed: as the header says.
    TSealedKind kind = TSealedKind::Text;
    // Classic: the plaintext without its trailing 0x00 bytes (the filling of
    // the last block), as the generated program gives it. Sealed: the
    // payload exactly.
    std::string message;
};

// ReadGeneratedSource, then the message decrypted under the key (its bytes
// 0x00..0x20 at both ends are trimmed, as when the file was written: the
// texts' encoding for a classic file, UTF-8 for a sealed one). Throws as
// ReadGeneratedSource does, and std::bad_alloc.
TOpenedSource OpenGeneratedSource(std::string_view fileBytes, std::string_view keyBytes,
                                  std::string_view displayName,
                                  std::uint32_t maxIterations = MaxOpenedSealedIterations);

} // namespace corvane
