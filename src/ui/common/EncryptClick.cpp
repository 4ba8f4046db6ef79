// SPDX-License-Identifier: MIT
#include "EncryptClick.h"

#include "CorvaneError.h"
#include "WindowTexts.h"

#include <optional>
#include <string_view>

namespace corvane::ui {

namespace {

// What the window says of a command that ended without writing; nothing
// for an empty box or a cancelled question, which the user caused and sees.
std::optional<std::string_view> StatusText(TGenerationStatus status) noexcept
{
    switch (status) {
    case TGenerationStatus::KeyHasLineBreak:
        return KKeyHasLineBreakText;
    default:
        return std::nullopt;
    }
}

} // namespace

void EncryptClick(const TEncryptClick& click)
{
    TGenerationRequest request;
    request.payload = TUserText::Typed(click.message);
    request.key = [&click] { return TUserText::Typed(click.key()); };
    request.output = TSourceFileOutput{click.templatePath, click.askSavePath};
    TGenerationStatus status = TGenerationStatus::Written;
    try {
        status = GenerateSource(request, click.engines).status;
    } catch (const TCorvaneError& error) {
        if (error.Failure().kind == TFailureKind::Worded) {
            throw;
        }
        throw TCorvaneError(FailureText(error.Failure()));
    }
    if (const std::optional<std::string_view> text = StatusText(status)) {
        throw TCorvaneError(std::string(*text));
    }
}

} // namespace corvane::ui
