// SPDX-License-Identifier: MIT
// What an interrupt must undo before the process ends, shared by the file
// and console code of this folder only. The interrupt handler reads it, so
// it is kept in fixed storage.
#pragma once

#include <string_view>

namespace corvane::platform::detail {

// The temporary file of the one unfinished replacement; a path too long
// to keep is not registered.
void RegisterTemporaryFile(std::string_view path) noexcept;
void UnregisterTemporaryFile() noexcept;

} // namespace corvane::platform::detail
