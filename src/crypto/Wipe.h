// SPDX-License-Identifier: MIT
// Zeros written over keys, digests and states once they are done with, by
// calls no compiler may drop as dead stores (explicit_bzero,
// SecureZeroMemory).
#pragma once

#include <cstddef>
#include <span>
#include <type_traits>

namespace corvane {

void WipeBytes(std::span<std::byte> bytes) noexcept;

// Any object of plain bytes and words: an array of words, a key schedule.
template <class T>
requires std::is_trivially_copyable_v<T>
void Wipe(T& object) noexcept
{
    WipeBytes(std::as_writable_bytes(std::span(&object, 1)));
}

// An object of plain bytes and words (a key schedule, a derived key) that
// wipes itself however its scope is left. Never copied: a copy would be one
// more to wipe.
template <class T>
requires std::is_trivially_copyable_v<T>
struct TWiped {
    T value{};

    TWiped() = default;
    explicit TWiped(const T& initial) noexcept : value(initial) {}
    TWiped(const TWiped&) = delete;
    TWiped& operator=(const TWiped&) = delete;
    ~TWiped() { Wipe(value); }
};

// Wipes the bytes it is given when its scope is left, by return or by
// exception: a buffer the caller allocated itself.
class TWipeOnExit {
public:
    explicit TWipeOnExit(std::span<std::byte> bytes) noexcept : FBytes(bytes) {}
    TWipeOnExit(const TWipeOnExit&) = delete;
    TWipeOnExit& operator=(const TWipeOnExit&) = delete;
    ~TWipeOnExit() { WipeBytes(FBytes); }

private:
    std::span<std::byte> FBytes;
};

// Zeros the stack below the caller's frame, where the rounds of SHA-256 and
// AES left their working variables, message schedules and round keys:
// cheaper than wiping each of them at every block.
void WipeStack() noexcept;

// Wipes the stack when the scope it guards is left, by return or by
// exception.
class TStackWipe {
public:
    TStackWipe() = default;
    TStackWipe(const TStackWipe&) = delete;
    TStackWipe& operator=(const TStackWipe&) = delete;
    ~TStackWipe() { WipeStack(); }
};

} // namespace corvane
