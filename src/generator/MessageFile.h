// SPDX-License-Identifier: MIT
// A message named by its file, trimmed without being held where it can be
// read in place.
#pragma once

#include "MessageReader.h"

#include <cstdint>
#include <memory>
#include <string>

namespace corvane {

// The message in a file ("-": standard input) without its leading and
// trailing bytes 0x00..0x20; Size() is 0 when nothing else is left. A
// regular file whose content matches its size is not held in memory: its
// bounds are found from both ends and its bytes read when wanted. Standard
// input, other streams and files that are not what their size says (those
// of /proc and /sys) are read whole, once. A message of more than limit
// bytes, trimmed or not, is refused with tooLarge. Throws TCorvaneError as
// ReadFileBytes does.
std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit, const std::string& tooLarge);

} // namespace corvane
