// SPDX-License-Identifier: MIT
// PBKDF2-HMAC-SHA256 and AES-256-CBC with PKCS #7 padding from an
// implementation independent of ours: OpenSSL, or CNG (bcrypt) on Windows,
// as ReferenceCrypto.h does for SHA-256 and unpadded CBC. HMAC-SHA256 and
// HKDF-Expand written out plainly over that SHA-256.
#pragma once

#include "ReferenceCrypto.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#ifndef _WIN32
#include <openssl/evp.h>
#endif

namespace corvane::test {

using TReferenceBytes = std::vector<std::uint8_t>;

#ifdef _WIN32
// Derives length bytes from password and salt. PBKDF2 works in 32-byte HMAC-SHA256 blocks and cuts
// the last one short, so a length of 48 takes one whole block and half of a second.
inline TReferenceBytes ReferencePBKDF2HMACSHA256(std::span<const std::uint8_t> password,
                                                 std::span<const std::uint8_t> salt, std::uint32_t iterations,
                                                 std::size_t length)
{
    BCRYPT_ALG_HANDLE handle = nullptr;
    // Opened here and not through detail::OpenAlgorithm, which passes no flags: PBKDF2 needs the
    // provider in HMAC mode, not as a plain hash.
    if (::BCryptOpenAlgorithmProvider(&handle, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0) {
        throw std::runtime_error("CNG has no HMAC-SHA256");
    }
    // Takes ownership only once the open has succeeded; from here the provider is closed on the
    // throw below as well as on return.
    const detail::TAlgorithm hmac(handle);
    TReferenceBytes out(length);
    // CNG takes input buffers as non-const; an empty one may still not be null.
    TReferenceBytes passwordCopy(password.begin(), password.end()), saltCopy(salt.begin(), salt.end());
    // Gives an empty vector storage, so that data() is not null, while size() and thus the length
    // passed stay 0.
    passwordCopy.reserve(1);
    saltCopy.reserve(1);
    if (::BCryptDeriveKeyPBKDF2(hmac.get(), passwordCopy.data(), static_cast<ULONG>(passwordCopy.size()),
                                saltCopy.data(), static_cast<ULONG>(saltCopy.size()), iterations, out.data(),
                                static_cast<ULONG>(out.size()), 0) != 0) {
        throw std::runtime_error("BCryptDeriveKeyPBKDF2 failed");
    }
    return out;
}

// The key must be 32 bytes and the IV 16: CNG picks the AES variant by the key's length, so a
// 16-byte key would give AES-128.
inline TReferenceBytes ReferenceAES256CBCPadded(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                                std::span<const std::uint8_t> plaintext)
{
    const detail::TAlgorithm aes = detail::OpenAlgorithm(BCRYPT_AES_ALGORITHM);
    wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    // BCryptEncrypt updates the IV buffer as it chains, so it gets a copy and the caller's IV
    // stays unchanged.
    TReferenceBytes keyCopy(key.begin(), key.end()), ivCopy(iv.begin(), iv.end());
    TReferenceBytes input(plaintext.begin(), plaintext.end());
    input.reserve(1);
    // The mode is set on the provider before the key is made, because the key takes its chaining
    // mode from there.
    if (::BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode), sizeof mode, 0) != 0 ||
        ::BCryptGenerateSymmetricKey(aes.get(), &keyHandle, nullptr, 0, keyCopy.data(),
                                     static_cast<ULONG>(keyCopy.size()), 0) != 0) {
        throw std::runtime_error("CNG refused the AES-256-CBC key");
    }
    // Padding adds 1 to 16 bytes, a whole block when the data already fills its last one: 0 gives
    // 16, 20 gives 32, 32 gives 48.
    TReferenceBytes ciphertext(plaintext.size() / 16 * 16 + 16);
    ULONG written = 0;
    // The key handle has no owner object, so it is destroyed right after this call, before the
    // status can lead to a throw.
    const NTSTATUS status = ::BCryptEncrypt(keyHandle, input.data(), static_cast<ULONG>(plaintext.size()), nullptr,
                                            ivCopy.data(), static_cast<ULONG>(ivCopy.size()), ciphertext.data(),
                                            static_cast<ULONG>(ciphertext.size()), &written, BCRYPT_BLOCK_PADDING);
    ::BCryptDestroyKey(keyHandle);
    if (status != 0 || written != ciphertext.size()) {
        throw std::runtime_error("BCryptEncrypt failed");
    }
    return ciphertext;
}
#else
inline TReferenceBytes ReferencePBKDF2HMACSHA256(std::span<const std::uint8_t> password,
                                                 std::span<const std::uint8_t> salt, std::uint32_t iterations,
                                                 std::size_t length)
{
    TReferenceBytes out(length);
    if (PKCS5_PBKDF2_HMAC(reinterpret_cast<const char*>(password.data()), static_cast<int>(password.size()),
                          salt.data(), static_cast<int>(salt.size()), static_cast<int>(iterations), EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1) {
        throw std::runtime_error("PKCS5_PBKDF2_HMAC failed");
    }
    return out;
}

// Padding is on by default in EVP, so nothing sets it here, unlike in ReferenceAES256CBC. OpenSSL
// sees bare pointers and reads 32 key bytes and 16 IV bytes whatever the spans' sizes.
inline TReferenceBytes ReferenceAES256CBCPadded(std::span<const std::uint8_t> key, std::span<const std::uint8_t> iv,
                                                std::span<const std::uint8_t> plaintext)
{
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // An upper bound, trimmed at the end: for 20 bytes of plaintext 36 are allocated, the update
    // writes 16, the final call 16 more, and 32 remain.
    TReferenceBytes ciphertext(plaintext.size() + 16);
    int written = 0, last = 0;
    // The order matters: the final call appends the padded last block at the offset that the
    // update stored in written.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), ciphertext.data(), &written, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), ciphertext.data() + written, &last) != 1) {
        throw std::runtime_error("EVP AES-256-CBC failed");
    }
    ciphertext.resize(static_cast<std::size_t>(written + last));
    return ciphertext;
}
#endif

// RFC 2104 over the reference SHA-256: H((K ^ opad) || H((K ^ ipad) || m)),
// a key longer than the 64-byte block hashed first.
inline TReferenceBytes ReferenceHMACSHA256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message)
{
    const auto text = [](std::span<const std::uint8_t> bytes) { return std::string(bytes.begin(), bytes.end()); };
    std::string block = text(key);
    if (block.size() > 64) {
        const TReferenceDigest digest = ReferenceSHA256(block);
        block.assign(digest.begin(), digest.end());
    }
    block.resize(64, '\0');
    std::string inner = block, outer = block;
    for (std::size_t i = 0; i < 64; ++i) {
        inner[i] = static_cast<char>(inner[i] ^ 0x36);
        outer[i] = static_cast<char>(outer[i] ^ 0x5c);
    }
    const TReferenceDigest innerDigest = ReferenceSHA256(inner + text(message));
    const TReferenceDigest digest = ReferenceSHA256(outer + std::string(innerDigest.begin(), innerDigest.end()));
    return TReferenceBytes(digest.begin(), digest.end());
}

// RFC 5869, 2.3: T(i) = HMAC(PRK, T(i-1) || info || i), the first length
// bytes of T(1) || T(2) || ...
inline TReferenceBytes ReferenceHKDFExpandSHA256(std::span<const std::uint8_t> prk, std::span<const std::uint8_t> info,
                                                 std::size_t length)
{
    TReferenceBytes okm, previous;
    for (std::uint8_t counter = 1; okm.size() < length; ++counter) {
        TReferenceBytes input = previous;
        input.insert(input.end(), info.begin(), info.end());
        input.push_back(counter);
        previous = ReferenceHMACSHA256(prk, input);
        okm.insert(okm.end(), previous.begin(), previous.end());
    }
    okm.resize(length);
    return okm;
}

} // namespace corvane::test
