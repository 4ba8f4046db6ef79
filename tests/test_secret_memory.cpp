// SPDX-License-Identifier: MIT
// Keys and messages in memory that wipes itself: whatever the secret types
// give back is all zeros by then, on every way out, and a short text kept
// inside the object is wiped with it.
#include "Secret.h"
#include "TestHex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::platform {
namespace {

// Memory that counts what it gives and checks what it is given back.
struct TCheckedMemory {
    static inline int given = 0;
    static inline int returned = 0;
    static inline int returnedUnwiped = 0;

    static void* Allocate(std::size_t size)
    {
        ++given;
        void* data = ::operator new(size);
        std::memset(data, 0xA5, size); // never zero by chance
        return data;
    }
    static void Free(void* data, std::size_t size) noexcept
    {
        ++returned;
        const auto* bytes = static_cast<const unsigned char*>(data);
        if (std::any_of(bytes, bytes + size, [](unsigned char b) { return b != 0; })) {
            ++returnedUnwiped;
        }
        ::operator delete(data);
    }
    static void Reset() noexcept { given = returned = returnedUnwiped = 0; }
};

using TCheckedString = TBasicSecretString<char, TCheckedMemory>;
using TCheckedBytes = std::vector<std::uint8_t, TSecretAllocator<std::uint8_t, TCheckedMemory>>;

const std::string LongKey(100, 'k');

// Every way a secret's buffer is given back: growth, shrinking, being
// assigned over, and the end of the object, by return or by exception.
TEST(SecretMemoryTest, EveryBufferGivenBackIsWiped)
{
    const struct {
        const char* name;
        std::function<void()> use;
    } cases[] = {
        {"a text growing a byte at a time",
         [] {
             TCheckedString text;
             for (int i = 0; i < 5000; ++i) {
                 text += static_cast<char>('a' + i % 26);
             }
         }},
        {"shrunk to fit",
         [] {
             TCheckedString text(LongKey);
             text.resize(20);
             text.shrink_to_fit();
         }},
        {"copied and assigned a longer text",
         [] {
             TCheckedString text(LongKey);
             TCheckedString copy = text;
             copy = TCheckedString(std::string(1000, 'm'));
         }},
        {"moved over another",
         [] {
             TCheckedString text(LongKey);
             TCheckedString other(std::string(300, 'o'));
             other = std::move(text);
         }},
        {"emptied by Wipe",
         [] {
             TCheckedString text(LongKey);
             text.Wipe();
             text.shrink_to_fit();
         }},
        {"left by an exception",
         [] {
             try {
                 TCheckedString text(LongKey);
                 text += LongKey;
                 throw std::runtime_error("the way out");
             } catch (const std::runtime_error&) {
             }
         }},
        {"bytes growing a byte at a time",
         [] {
             TCheckedBytes bytes;
             for (int i = 0; i < 5000; ++i) {
                 bytes.push_back(static_cast<std::uint8_t>(i | 1));
             }
         }},
        {"one object on pages of its own",
         [] {
             TSecret<std::array<std::uint32_t, 60>, TCheckedMemory> schedule;
             schedule->fill(0xDEADBEEF);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TCheckedMemory::Reset();
        c.use();
        EXPECT_GT(TCheckedMemory::given, 0) << "nothing was allocated: the case tests nothing";
        EXPECT_EQ(TCheckedMemory::returned, TCheckedMemory::given);
        EXPECT_EQ(TCheckedMemory::returnedUnwiped, 0) << "buffers given back holding bytes";
    }
}

// A short text lives inside the object, where no allocator sees it: gone
// from the object's bytes once it is destroyed, or once it is moved away.
TEST(SecretMemoryTest, AShortTextLeavesNothingInTheObject)
{
    constexpr std::string_view pin = "pin 4821";
    // Its digits: an emptied string zeroes its first byte alone.
    constexpr std::string_view digits = pin.substr(4);
    const auto holds = [&](const unsigned char* bytes, std::size_t size) {
        return std::search(bytes, bytes + size, digits.begin(), digits.end(),
                           [](unsigned char b, char c) { return b == static_cast<unsigned char>(c); }) != bytes + size;
    };
    alignas(TSecretString) unsigned char storage[sizeof(TSecretString)];
    auto* text = new (storage) TSecretString(pin);
    ASSERT_TRUE(holds(storage, sizeof storage)) << "the text is not kept inside the object: the test shows nothing";
    text->~TSecretString();
    EXPECT_FALSE(holds(storage, sizeof storage)) << "destroyed";

    text = new (storage) TSecretString(pin);
    TSecretString taken(std::move(*text));
    EXPECT_FALSE(holds(storage, sizeof storage)) << "moved from";
    EXPECT_EQ(taken, pin);
    text->~TSecretString();

    TSecretString other("x");
    text = new (storage) TSecretString(pin);
    other = std::move(*text);
    EXPECT_FALSE(holds(storage, sizeof storage)) << "moved over another";
    text->~TSecretString();
}

// A short text that shrank, as a message read into the string does when
// its byte-order mark is erased: the bytes it held past its new end are
// gone too once it is destroyed.
TEST(SecretMemoryTest, AShortTextThatShrankLeavesNothingPastItsEnd)
{
    const std::string read =
        "\xEF\xBB\xBF"
        "pin 4821";
    alignas(TSecretString) unsigned char storage[sizeof(TSecretString)];
    auto* text = new (storage) TSecretString(read);
    const auto* const first = reinterpret_cast<const unsigned char*>(text->data());
    ASSERT_TRUE(first >= storage && first + read.size() <= storage + sizeof storage)
        << "the text is not kept inside the object: the test shows nothing";
    text->erase(0, 3);
    ASSERT_EQ(*text, "pin 4821");
    text->~TSecretString();
    const std::vector<unsigned char> held(first, first + read.size());
    EXPECT_TRUE(std::all_of(held.begin(), held.end(), [](unsigned char b) { return b == 0; }))
        << "the text's bytes once destroyed: " << test::ToHex(held);
}

// The system's own pages: locked where it allows, wiped by WipeMemory,
// given back; a size of no whole page included.
TEST(SecretMemoryTest, SystemPagesHoldAndWipe)
{
    for (const std::size_t size : {std::size_t{1}, std::size_t{4095}, std::size_t{70000}}) {
        auto* bytes = static_cast<unsigned char*>(AllocateSecretPages(size));
        std::memset(bytes, 0x5A, size);
        WipeMemory(bytes, size);
        EXPECT_TRUE(std::all_of(bytes, bytes + size, [](unsigned char b) { return b == 0; })) << size << " bytes";
        FreeSecretPages(bytes, size);
    }
    TSecretString text(std::string(1 << 20, 's'));
    text += text;
    EXPECT_EQ(text.size(), std::size_t{2} << 20);
}

} // namespace
} // namespace corvane::platform
