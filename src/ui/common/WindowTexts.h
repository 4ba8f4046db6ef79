// SPDX-License-Identifier: MIT
// Every text the window shows of its own, for both windows: the caption, the
// labels and the button in Spanish, and in English the failures that are the
// window's and not the generator's. The error box adds the final ".".
#pragma once

#include "SourceGenerator.h"

#include <string>
#include <string_view>

namespace corvane::ui {

inline constexpr std::string_view KWindowCaption = "Corvane - https://corvane.example.org";
inline constexpr std::string_view KLabel1Text = "Mensaje";
inline constexpr std::string_view KLabel2Text = "Clave";
inline constexpr std::string_view KBtnCifrarText = "Cifrar";

// The generator's own text, which corvane-cli shows too.
inline constexpr std::string_view KKeyHasLineBreakText = KeyHasLineBreakText;

// The system's save dialog failed for a reason other than being cancelled.
inline std::string SaveDialogFailedText(unsigned long error)
{
    return "The save dialog failed (error " + std::to_string(error) + ")";
}

} // namespace corvane::ui
