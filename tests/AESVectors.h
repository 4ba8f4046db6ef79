// SPDX-License-Identifier: MIT
// Published AES-256 vectors that several tests take, typed once (also read
// by leftover_secrets.py's self-test).
#pragma once

namespace corvane::test {

// FIPS 197, A.3 (the key expansion example), which NIST SP 800-38A's
// AES-256 examples (F.1.5, F.2.5, ...) use too.
inline constexpr const char* Fips197A3Key = "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4";

// FIPS 197, C.3: one block through AES-256.
inline constexpr const char* Fips197C3Key = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";
inline constexpr const char* Fips197C3Plaintext = "00112233445566778899aabbccddeeff";
inline constexpr const char* Fips197C3Ciphertext = "8ea2b7ca516745bfeafc49904b496089";

} // namespace corvane::test
