// SPDX-License-Identifier: MIT
// Every text the window shows of its own, for both windows: the caption, the
// labels and the button in Spanish, and in English the failures that are the
// window's and not the generator's. The error box adds the final ".".
#pragma once

#include <string>
#include <string_view>

namespace corvane::ui {

inline constexpr std::string_view KWindowCaption = "Corvane - https://corvane.example.org";
inline constexpr std::string_view KLblMensajeText = "Mensaje";
inline constexpr std::string_view KLblClaveText = "Clave";
inline constexpr std::string_view KBtnCifrarText = "Cifrar";

inline constexpr std::string_view KKeyHasLineBreakText = "The key has more than one line; give it as a single line";

// The system's save dialog failed for a reason other than being cancelled.
inline std::string SaveDialogFailedText(unsigned long error)
{
    return "The save dialog failed (error " + std::to_string(error) + ")";
}

} // namespace corvane::ui
