// SPDX-License-Identifier: MIT
// A message named by its file, trimmed without being held where it can be
// read in place.
#pragma once

#include "CorvaneError.h"
#include "Format.h"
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
std::unique_ptr<TMessageReader> OpenMessage(const std::string& path, std::uint64_t limit,
                                            const TCorvaneError& tooLarge);

// A sealed message's file read where it lies, as the payload Utf8Payload
// would give: bytes exactly, or a text checked as UTF-8, without a leading
// byte-order mark, trimmed. Nothing for standard input and for files that
// are not what their size says: they are read whole, once, by the caller.
// Throws TCorvaneError tooLarge past limit, notUtf8 for a text that is not
// UTF-8, and as OpenMessage does.
std::unique_ptr<TMessageReader> OpenUtf8MessageFile(const std::string& path, TPayloadKind kind, std::uint64_t limit,
                                                    const TCorvaneError& tooLarge, const TCorvaneError& notUtf8);

} // namespace corvane
