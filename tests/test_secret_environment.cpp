// SPDX-License-Identifier: MIT
// A key given in the environment is taken out of it: the C library's copy of
// the value, which the program itself never reads again, is wiped where it
// lies, not merely dropped from the list.
#include "Text.h"

#include "TestHex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <cwchar>
#endif

namespace corvane::platform {
namespace {

using corvane::test::ToHex;

constexpr const char* Name = "CORVANE_TEST_TAKEN_KEY";
const std::string Key = "Q7-taken-key-zX4-9wVb";

#ifdef _WIN32
using TEnvironmentChar = wchar_t;

// Set through the C library, whose wide copy (_wgetenv's) is then made.
TEnvironmentChar* SetAndFind()
{
    const std::wstring name(Name, Name + std::strlen(Name));
    const std::wstring value(Key.begin(), Key.end());
    if (::_wputenv_s(name.c_str(), value.c_str()) != 0) {
        return nullptr;
    }
    return ::_wgetenv(name.c_str());
}
#else
using TEnvironmentChar = char;

TEnvironmentChar* SetAndFind()
{
    if (::setenv(Name, Key.c_str(), 1) != 0) {
        return nullptr;
    }
    return std::getenv(Name);
}
#endif

TEST(SecretEnvironmentTest, TheCLibrarysCopyIsWipedWhereItLay)
{
    TEnvironmentChar* copy = SetAndFind();
    ASSERT_NE(copy, nullptr) << "the variable could not be set";
    const std::size_t bytes = Key.size() * sizeof(TEnvironmentChar);
    const std::vector<unsigned char> before(reinterpret_cast<unsigned char*>(copy),
                                            reinterpret_cast<unsigned char*>(copy) + bytes);

    const std::optional<TSecretString> taken = TakeSecretEnvironmentVariable(Name);

    ASSERT_TRUE(taken.has_value());
    EXPECT_EQ(std::string(taken->data(), taken->size()), Key);
    const std::vector<unsigned char> after(reinterpret_cast<unsigned char*>(copy),
                                           reinterpret_cast<unsigned char*>(copy) + bytes);
    EXPECT_EQ(ToHex(after), ToHex(std::vector<unsigned char>(bytes, 0)))
        << "the value as it lay before: " << ToHex(before);
    EXPECT_EQ(std::getenv(Name), nullptr) << "the variable is still set";
    EXPECT_FALSE(TakeSecretEnvironmentVariable(Name).has_value());
}

} // namespace
} // namespace corvane::platform
