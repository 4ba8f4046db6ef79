// SPDX-License-Identifier: MIT
// The layout of the Pascal typed-constant arrays every format declares its
// data in, shared by the writer (PascalWriter.h) and the reader
// (PascalReader.h):
//   Name: array[0..N] of Byte = (n,...);
//   T: array[0..N] of TAESState = (<br>((n,n,n,n),(...),(...),(...)),<br>...);
#pragma once

#include <cstddef>

namespace corvane {

// The longest line break the writers take (CR LF).
inline constexpr std::size_t MaxLineBreakSize = 2;

namespace pascal_layout {
// A TAESState: one 16-byte block, four groups of four numbers.
inline constexpr std::size_t BlockSize = 16;
inline constexpr std::size_t NumbersPerGroup = 4;
inline constexpr std::size_t GroupsPerBlock = 4;
} // namespace pascal_layout

} // namespace corvane
