// SPDX-License-Identifier: MIT
// SHA-256 and AES-256-CBC from an implementation independent of ours:
// OpenSSL, or on Windows the system's CNG (bcrypt), which Debian's MinGW has
// where it has no OpenSSL.
#pragma once

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#ifdef _WIN32
#include <windows.h>
#include <bcrypt.h>
#else
#include <openssl/evp.h>
#include <openssl/sha.h>
#endif

namespace corvane::test {

using TReferenceDigest = std::array<unsigned char, 32>;
using TReferenceIV = std::array<unsigned char, 16>;

#ifdef _WIN32
namespace detail {

struct TCloseAlgorithm {
    void operator()(BCRYPT_ALG_HANDLE algorithm) const { ::BCryptCloseAlgorithmProvider(algorithm, 0); }
};
using TAlgorithm = std::unique_ptr<void, TCloseAlgorithm>;

inline TAlgorithm OpenAlgorithm(LPCWSTR name)
{
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (::BCryptOpenAlgorithmProvider(&algorithm, name, nullptr, 0) != 0) {
        throw std::runtime_error("CNG has no such algorithm");
    }
    return TAlgorithm(algorithm);
}

// CNG takes input buffers as non-const.
inline PUCHAR Bytes(std::string_view bytes)
{
    return reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data()));
}

} // namespace detail

inline TReferenceDigest ReferenceSHA256(std::string_view bytes)
{
    const detail::TAlgorithm sha256 = detail::OpenAlgorithm(BCRYPT_SHA256_ALGORITHM);
    TReferenceDigest digest{};
    if (::BCryptHash(sha256.get(), nullptr, 0, detail::Bytes(bytes), static_cast<ULONG>(bytes.size()), digest.data(),
                     static_cast<ULONG>(digest.size())) != 0) {
        throw std::runtime_error("BCryptHash failed");
    }
    return digest;
}

// No padding: data is a whole number of 16-byte blocks. A zero IV unless
// one is given.
inline std::string ReferenceAES256CBC(const TReferenceDigest& key, std::string_view data, TReferenceIV iv = {})
{
    const detail::TAlgorithm aes = detail::OpenAlgorithm(BCRYPT_AES_ALGORITHM);
    wchar_t mode[] = BCRYPT_CHAIN_MODE_CBC;
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    if (::BCryptSetProperty(aes.get(), BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode), sizeof mode, 0) != 0 ||
        ::BCryptGenerateSymmetricKey(aes.get(), &keyHandle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                     static_cast<ULONG>(key.size()), 0) != 0) {
        throw std::runtime_error("CNG refused the AES-256-CBC key");
    }
    std::string ciphertext(data.size(), '\0');
    ULONG written = 0;
    const NTSTATUS status =
        ::BCryptEncrypt(keyHandle, detail::Bytes(data), static_cast<ULONG>(data.size()), nullptr, iv.data(),
                        static_cast<ULONG>(iv.size()), reinterpret_cast<PUCHAR>(ciphertext.data()),
                        static_cast<ULONG>(ciphertext.size()), &written, 0);
    ::BCryptDestroyKey(keyHandle);
    if (status != 0 || written != data.size()) {
        throw std::runtime_error("BCryptEncrypt failed");
    }
    return ciphertext;
}
#else
inline TReferenceDigest ReferenceSHA256(std::string_view bytes)
{
    TReferenceDigest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest.data());
    return digest;
}

// No padding: data is a whole number of 16-byte blocks. A zero IV unless
// one is given.
inline std::string ReferenceAES256CBC(const TReferenceDigest& key, std::string_view data, TReferenceIV iv = {})
{
    std::string ciphertext(data.size(), '\0');
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    int written = 0;
    EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data());
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(ciphertext.data()), &written,
                      reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
    return ciphertext;
}
#endif

} // namespace corvane::test
