// SPDX-License-Identifier: MIT
// The click of "Cifrar", the same in every window: the texts of the two
// boxes handed to the generator, and its answer turned into what the user
// sees.
#pragma once

#include "SourceGenerator.h"

#include <functional>
#include <string>

namespace corvane::ui {

struct TEncryptClick {
    // The message box's text, in UTF-8.
    platform::TSecretString message;
    // The key box's text, in UTF-8; read only once the message is known not
    // to be empty.
    std::function<platform::TSecretString()> key;
    // Read anew on every click.
    std::string templatePath;
    TAskSavePath askSavePath;
    TCryptoEngines engines;
};

// An empty box, once trimmed, ends the click without a word, as does a
// question answered with no path. Throws TCorvaneError with the text of the
// error box for a key of more than one line; lets through whatever the
// generator and the question throw. A window shows both in its error box
// from its event dispatch, and leaves its boxes as they are.
void EncryptClick(const TEncryptClick& click);

} // namespace corvane::ui
