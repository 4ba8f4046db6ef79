// SPDX-License-Identifier: MIT
#pragma once

#include "ReferenceCrypto.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace corvane::test {

// The classic declaration as an independent implementation would produce
// it: the trimming, padding and layout written out plainly over OpenSSL's
// SHA-256 and AES-256-CBC (CNG's on Windows), its lines ended by lineBreak.
inline std::string ReferenceDeclaration(std::string message, std::string key, std::string_view lineBreak)
{
    const auto trim = [](std::string& text) {
        while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
            text.pop_back();
        }
        while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
            text.erase(0, 1);
        }
    };
    trim(message);
    trim(key);
    message.resize((message.size() + 15) / 16 * 16, '\0');
    const std::string ciphertext = ReferenceAES256CBC(ReferenceSHA256(key), message);

    const std::size_t blocks = ciphertext.size() / 16;
    std::string text = "T: array[0.." + std::to_string(blocks - 1) + "] of TAESState = (" + std::string(lineBreak);
    for (std::size_t b = 0; b < blocks; ++b) {
        text += "(";
        for (std::size_t g = 0; g < 4; ++g) {
            text += "(";
            for (std::size_t r = 0; r < 4; ++r) {
                text += std::to_string(static_cast<unsigned char>(ciphertext[16 * b + 4 * g + r]));
                text += r < 3 ? "," : ")";
            }
            text += g < 3 ? "," : ")";
        }
        text += b + 1 < blocks ? "," + std::string(lineBreak) : std::string(");");
    }
    return text;
}

} // namespace corvane::test
