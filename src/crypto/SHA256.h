// SPDX-License-Identifier: MIT
// SHA-256 of FIPS 180-4: over a byte string in one call, or fed in pieces,
// each block run by the byte-wise rounds or by the x86 SHA instructions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace corvane {

// H0..H7 as integers. The conventional 32-byte digest is H0..H7, each most
// significant byte first; read the bytes by shifts, never from memory.
using TSHA256Digest = std::array<std::uint32_t, 8>;
// That conventional 32-byte form.
using TSHA256Bytes = std::array<std::uint8_t, 32>;
// One 512-bit message block as its words M0..M15 (FIPS 180-4, 5.2.1), each
// read most significant byte first.
using TSHA256Block = std::array<std::uint32_t, 16>;

inline constexpr std::size_t SHA256BlockSize = 64;
inline constexpr std::size_t SHA256DigestSize = 32;

// FIPS 180-4, 5.3.3: the initial hash value H(0).
inline constexpr TSHA256Digest SHA256InitialHash = {
    0x6A09E667, 0xBB67AE85, 0x3C6EF372, 0xA54FF53A, 0x510E527F, 0x9B05688C, 0x1F83D9AB, 0x5BE0CD19,
};

// Portable: the byte-wise rounds, on any processor. SHANI: the x86 SHA
// instructions (GCC and Clang builds for x86 only). Engines give identical bytes.
enum class TSHA256Engine { Portable, SHANI };

// Whether this build on this processor can run the engine; Portable always.
bool SHA256EngineSupported(TSHA256Engine engine) noexcept;

// The digest of any bytes: TSHA256 fed them in one piece. Never fails and
// allocates nothing.
TSHA256Digest SHA256Digest(std::span<const std::uint8_t> bytes, TSHA256Engine engine) noexcept;

// FIPS 180-4, 6.2.2 steps 1 to 3: the working variables a..h after the 64
// rounds over one block, the portable way. Step 4, adding them into the
// hash value, is the caller's (SHA256AddBlock).
TSHA256Digest SHA256Compress(const TSHA256Digest& hash, const TSHA256Block& block) noexcept;

// FIPS 180-4, 6.2.2 steps 1 to 4: turns H(i-1) into H(i) for one block. An
// engine that is not supported runs as Portable.
void SHA256AddBlock(TSHA256Engine engine, TSHA256Digest& hash, const TSHA256Block& block) noexcept;

// The 64 bytes of a block as its words M0..M15.
TSHA256Block SHA256BlockFromBytes(std::span<const std::uint8_t, SHA256BlockSize> bytes) noexcept;

// The digest in its conventional byte form.
TSHA256Bytes SHA256DigestBytes(const TSHA256Digest& digest) noexcept;

// A message hashed as its pieces arrive, with nothing allocated. An engine
// that is not supported runs as Portable.
class TSHA256 {
public:
    explicit TSHA256(TSHA256Engine engine) noexcept;
    // Carries on from `hash`, the value after `hashedBlocks` whole blocks:
    // how HMAC resumes from its keyed inner and outer states.
    TSHA256(const TSHA256Digest& hash, std::uint64_t hashedBlocks, TSHA256Engine engine) noexcept;
    // The state and the pending bytes are the key's in HMAC: wiped when the
    // object goes.
    ~TSHA256();
    TSHA256(const TSHA256&) = default;
    TSHA256& operator=(const TSHA256&) = default;

    void Update(std::span<const std::uint8_t> bytes) noexcept;
    // The digest of everything given so far (padded as FIPS 180-4, 5.1.1
    // says); the object is left as it was, so more bytes may follow.
    TSHA256Digest Finish() const noexcept;

private:
    using TAddBlock = void (*)(TSHA256Digest&, const TSHA256Block&) noexcept;

    TAddBlock FAddBlock;
    TSHA256Digest FHash;
    std::array<std::uint8_t, SHA256BlockSize> FPending{};
    std::size_t FPendingSize = 0;
    std::uint64_t FLength; // bytes, the resumed blocks included
};

} // namespace corvane
