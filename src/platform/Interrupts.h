// SPDX-License-Identifier: MIT
// What an interrupt must undo before the process ends: a terminal left
// without echo and the temporary file of an unfinished replacement. The
// file and console code register them; the handler reads them, so they are
// kept in fixed storage.
#pragma once

#include <string_view>

namespace corvane::platform {

// From now on an interrupt (SIGINT, SIGTERM, SIGHUP; Ctrl-C, Ctrl-Break and
// closing the console on Windows) first undoes what is registered below,
// then ends the process as the interrupt would have (on Windows with
// STATUS_CONTROL_C_EXIT, 0xC000013A). A signal that whoever started the
// process ignores stays ignored.
void InstallInterruptCleanup();

namespace detail {

// The temporary file of the one unfinished replacement; a path too long to
// keep is not registered.
void RegisterTemporaryFile(std::string_view path) noexcept;
void UnregisterTemporaryFile() noexcept;

// Puts the terminal back as it was; run by the handler, so it may only do
// what a signal handler (or the console's control thread) may.
using TTerminalRestore = void (*)() noexcept;
void RegisterTerminalRestore(TTerminalRestore restore) noexcept;
void UnregisterTerminalRestore() noexcept;

} // namespace detail
} // namespace corvane::platform
