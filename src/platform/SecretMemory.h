// SPDX-License-Identifier: MIT
// Memory for keys and messages: pages of their own, locked against being
// swapped out where the system allows it (a refusal is no error), and zeros
// written over them as the cryptography wipes its own (Wipe.h), by calls no
// compiler may drop.
#pragma once

#include <cstddef>

namespace corvane::platform {

// At least size bytes on pages no other allocation shares, so that
// unlocking them unlocks nothing else. Throws std::bad_alloc.
void* AllocateSecretPages(std::size_t size);
// Gives back what AllocateSecretPages gave for the same size; the caller
// has wiped it.
void FreeSecretPages(void* pages, std::size_t size) noexcept;

void WipeMemory(void* data, std::size_t size) noexcept;

// At start-up: on Linux the process writes no core dump and no other
// process of the user may attach to it or read its memory
// (PR_SET_DUMPABLE 0, a core limit of 0). Nothing on Windows, where no
// dump is written unless the user set one up.
void KeepMemoryPrivate() noexcept;

} // namespace corvane::platform
