// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <algorithm>
#include <cmath>

namespace corvane::ui {

int DesignFontPixels(double dpi)
{
    return std::max(1, static_cast<int>(std::lround(KDesignFontPixels * dpi / KDesignDpi)));
}

int Scaled(int value, int textHeight)
{
    // Rounded as Windows' MulDiv rounds, so that both shells agree.
    const long long product = static_cast<long long>(value) * textHeight;
    const long long half = KDesignTextHeight / 2;
    return static_cast<int>(product >= 0 ? (product + half) / KDesignTextHeight
                                         : (product - half) / KDesignTextHeight);
}

TPoint Scaled(TPoint point, int textHeight)
{
    return {Scaled(point.x, textHeight), Scaled(point.y, textHeight)};
}

TSize Scaled(TSize size, int textHeight)
{
    return {Scaled(size.width, textHeight), Scaled(size.height, textHeight)};
}

TRect Scaled(const TRect& rect, int textHeight)
{
    return {Scaled(rect.left, textHeight), Scaled(rect.top, textHeight), Scaled(rect.width, textHeight),
            Scaled(rect.height, textHeight)};
}

TFormLayout LayOutForm(int textHeight, TSize label1Text, TSize label2Text)
{
    const TPoint label1 = Scaled(KLabel1Pos, textHeight);
    const TPoint label2 = Scaled(KLabel2Pos, textHeight);
    return {Scaled(KClientSize, textHeight),
            {label1.x, label1.y, label1Text.width, label1Text.height},
            {label2.x, label2.y, label2Text.width, label2Text.height},
            Scaled(KTxtMensajeRect, textHeight),
            Scaled(KBtnCifrarRect, textHeight),
            Scaled(KTxtClaveRect, textHeight)};
}

TPoint CentredFramePos(TSize outer, const TRect& display, const TRect& desktop)
{
    return {std::max(desktop.left, display.left + (display.width - outer.width) / 2),
            std::max(desktop.top, display.top + (display.height - outer.height) / 2)};
}

std::string ApplicationTitleFor(std::string_view executablePath, const TPathEncoding& encoding)
{
    // Walked character by character: in a double-byte code page the second
    // byte of a character can be 0x5C, which is no backslash there.
    std::size_t nameStart = 0;
    std::size_t nameEnd = std::string_view::npos;
    std::size_t firstLength = 0;
    for (std::size_t offset = 0; offset < executablePath.size();) {
        const std::size_t length =
            std::clamp<std::size_t>(encoding.characterLength(executablePath, offset), 1,
                                    executablePath.size() - offset);
        const std::string_view character = executablePath.substr(offset, length);
        if (length == 1 && encoding.separators.find(character.front()) != std::string_view::npos) {
            nameStart = offset + 1;
            nameEnd = std::string_view::npos;
            firstLength = 0;
        } else if (nameEnd == std::string_view::npos) {
            if (length == 1 && character.front() == '.') {
                nameEnd = offset;
            } else if (offset == nameStart) {
                firstLength = length;
            }
        }
        offset += length;
    }
    const std::string_view name =
        executablePath.substr(nameStart, nameEnd == std::string_view::npos ? std::string_view::npos
                                                                           : nameEnd - nameStart);
    if (name.empty()) {
        return {};
    }
    return std::string(name.substr(0, firstLength)) + encoding.lowerCase(name.substr(firstLength));
}

} // namespace corvane::ui
