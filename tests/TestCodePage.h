// SPDX-License-Identifier: MIT
// Texts in the system's 8-bit encoding (the ANSI code page on Windows, UTF-8
// on Linux), and the locale a test runs under.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace corvane::test {

// The ctest entries that run the CodePage* tests under LANG=ja_JP.UTF-8 or
// tr_TR.UTF-8 name in CORVANE_TEST_CODE_PAGE the ANSI code page that Wine
// derives from it (932, 1254). Without the locale installed Wine quietly
// stays at 1252, and the run would test nothing new.
inline void ExpectTheCodePageThisRunAsksFor()
{
    const char* asked = std::getenv("CORVANE_TEST_CODE_PAGE");
    if (asked == nullptr) {
        return;
    }
    const char* lang = std::getenv("LC_ALL");
#ifdef _WIN32
    EXPECT_EQ(std::to_string(::GetACP()), asked)
        << "LC_ALL=" << (lang ? lang : "") << " gave another code page: is that locale generated on Linux?";
#else
    // Texts are UTF-8 under every locale here; the locale must exist all the same.
    EXPECT_NE(std::setlocale(LC_ALL, ""), nullptr) << "LC_ALL=" << (lang ? lang : "") << " is not installed";
    std::setlocale(LC_ALL, "C");
#endif
}

// The text (given in UTF-8) in the system's encoding; nothing when the ANSI
// code page has no form for one of its characters.
inline std::optional<std::string> InSystemEncoding(const std::string& utf8)
{
#ifdef _WIN32
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                                               wide.data(), static_cast<int>(wide.size()))));
    std::string ansi(4 * wide.size(), '\0');
    BOOL substituted = FALSE;
    ansi.resize(static_cast<std::size_t>(::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(),
                                                               static_cast<int>(wide.size()), ansi.data(),
                                                               static_cast<int>(ansi.size()), nullptr, &substituted)));
    if (substituted) {
        return std::nullopt;
    }
    return ansi;
#else
    return utf8;
#endif
}

// Switches the C library's locale to the first of the names it has, back to
// "C" at the end; false when it has none of them.
class TLocaleScope {
public:
    explicit TLocaleScope(std::initializer_list<const char*> names)
    {
        for (const char* name : names) {
            if (std::setlocale(LC_ALL, name) != nullptr) {
                name_ = name;
                return;
            }
        }
    }
    TLocaleScope(const TLocaleScope&) = delete;
    TLocaleScope& operator=(const TLocaleScope&) = delete;
    ~TLocaleScope() { std::setlocale(LC_ALL, "C"); }

    explicit operator bool() const { return name_ != nullptr; }
    const char* Name() const { return name_; }

private:
    const char* name_ = nullptr;
};

} // namespace corvane::test
