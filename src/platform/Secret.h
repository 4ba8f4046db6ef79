// SPDX-License-Identifier: MIT
// Keys and messages in memory that wipes itself: every buffer the types
// below give back, when they grow, shrink to nothing or go (by return or by
// exception), is wiped first, and their pages are locked where the system
// allows. A string's short text, kept inside the object, is wiped with it.
#pragma once

#include "SecretMemory.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace corvane::platform {

// Where the types take their pages from: the system's, or a test's that
// looks at what is given back.
struct TSystemSecretMemory {
    static void* Allocate(std::size_t size) { return AllocateSecretPages(size); }
    static void Free(void* pages, std::size_t size) noexcept { FreeSecretPages(pages, size); }
};

template <class T, class Memory = TSystemSecretMemory>
struct TSecretAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = TSecretAllocator<U, Memory>;
    };

    TSecretAllocator() noexcept = default;
    template <class U>
    TSecretAllocator(const TSecretAllocator<U, Memory>&) noexcept
    {}

    T* allocate(std::size_t count) { return static_cast<T*>(Memory::Allocate(count * sizeof(T))); }
    void deallocate(T* data, std::size_t count) noexcept
    {
        WipeMemory(data, count * sizeof(T));
        Memory::Free(data, count * sizeof(T));
    }

    template <class U>
    bool operator==(const TSecretAllocator<U, Memory>&) const noexcept
    {
        return true;
    }
};

template <class Char, class Memory = TSystemSecretMemory>
class TBasicSecretString : public std::basic_string<Char, std::char_traits<Char>, TSecretAllocator<Char, Memory>> {
    using TBase = std::basic_string<Char, std::char_traits<Char>, TSecretAllocator<Char, Memory>>;

public:
    using TBase::TBase;
    TBasicSecretString() noexcept = default;
    explicit TBasicSecretString(std::basic_string_view<Char> text) : TBase(text.data(), text.size()) {}
    TBasicSecretString(const TBasicSecretString&) = default;
    TBasicSecretString(TBasicSecretString&& other) noexcept : TBase(std::move(other)) { other.WipeUnused(); }
    TBasicSecretString& operator=(const TBasicSecretString&) = default;
    TBasicSecretString& operator=(TBasicSecretString&& other) noexcept
    {
        WipeUnused();
        TBase::operator=(std::move(other));
        other.WipeUnused();
        return *this;
    }
    ~TBasicSecretString() { WipeMemory(this->data(), (this->capacity() + 1) * sizeof(Char)); }

    // Zeros everything past the text, the room a shorter text left.
    void WipeUnused() noexcept
    {
        WipeMemory(this->data() + this->size(), (this->capacity() + 1 - this->size()) * sizeof(Char));
    }
    // Empties it, wiping what it held.
    void Wipe() noexcept
    {
        WipeMemory(this->data(), this->size() * sizeof(Char));
        this->clear();
    }
};

// One object (a digest, a key schedule, the state of a keyed hash) on
// pages of its own, wiped and given back when it goes. Never copied or
// moved: a copy would be one more to wipe.
template <class T, class Memory = TSystemSecretMemory>
class TSecret {
public:
    template <class... TArguments>
    explicit TSecret(TArguments&&... arguments)
    {
        void* pages = Memory::Allocate(sizeof(T));
        try {
            FValue = new (pages) T{std::forward<TArguments>(arguments)...};
        } catch (...) {
            Memory::Free(pages, sizeof(T));
            throw;
        }
    }
    TSecret(const TSecret&) = delete;
    TSecret& operator=(const TSecret&) = delete;
    ~TSecret()
    {
        FValue->~T();
        WipeMemory(FValue, sizeof(T));
        Memory::Free(FValue, sizeof(T));
    }

    T& operator*() noexcept { return *FValue; }
    const T& operator*() const noexcept { return *FValue; }
    T* operator->() noexcept { return FValue; }
    const T* operator->() const noexcept { return FValue; }

private:
    T* FValue = nullptr;
};

using TSecretString = TBasicSecretString<char>;
using TSecretWideString = TBasicSecretString<wchar_t>;
using TSecretBytes = std::vector<std::uint8_t, TSecretAllocator<std::uint8_t>>;

} // namespace corvane::platform
