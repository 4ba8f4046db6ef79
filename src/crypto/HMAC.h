// SPDX-License-Identifier: MIT
// HMAC-SHA256 of RFC 2104 and FIPS 198-1, the key's two padded blocks
// hashed once, so each message costs only its own blocks and two more.
#pragma once

#include "SHA256.h"

#include <cstdint>
#include <span>

namespace corvane {

// A key made ready for many messages. Takes a key of any length (longer
// than a block, it is hashed first: FIPS 198-1, 4 step 2); never fails and
// allocates nothing. An engine that is not supported runs as Portable.
class THMACSHA256 {
public:
    THMACSHA256(std::span<const std::uint8_t> key, TSHA256Engine engine) noexcept;
    // The two states stand for the key: wiped when the object goes.
    ~THMACSHA256();
    THMACSHA256(const THMACSHA256&) = delete;
    THMACSHA256& operator=(const THMACSHA256&) = delete;

    // The 32-byte tag of `text`.
    TSHA256Bytes Mac(std::span<const std::uint8_t> text) const noexcept;

    // The same in pieces: Begin() gives the inner hash with (K0 xor ipad)
    // already absorbed; feed it the text and hand it to End() for the tag.
    TSHA256 Begin() const noexcept;
    TSHA256Bytes End(const TSHA256& inner) const noexcept;

    // H after (K0 xor ipad) and after (K0 xor opad), one block each.
    const TSHA256Digest& InnerState() const noexcept { return FInnerState; }
    const TSHA256Digest& OuterState() const noexcept { return FOuterState; }

private:
    TSHA256Engine FEngine;
    TSHA256Digest FInnerState;
    TSHA256Digest FOuterState;
};

} // namespace corvane
