// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <algorithm>
#include <cmath>

namespace corvane::ui {

int DesignFontPixels(double dpi)
{
    // The double dpi keeps the division fractional: 144 dpi gives 16.5, rounded to 17. The lower
    // bound covers a dpi near or at zero.
    return std::max(1, static_cast<int>(std::lround(KDesignFontPixels * dpi / KDesignDpi)));
}

int Scaled(int value, int textHeight)
{
    // Rounded as Windows' MulDiv rounds, so that both shells agree.
    const long long product = static_cast<long long>(value) * textHeight;
    // Integer division truncates towards zero, so the half takes the product's sign: 16 at text
    // height 16 is (256 + 6) / 13 = 20, and -16 gives -20.
    const long long half = KDesignTextHeight / 2;
    return static_cast<int>(product >= 0 ? (product + half) / KDesignTextHeight : (product - half) / KDesignTextHeight);
}

TPoint Scaled(TPoint point, int textHeight)
{
    return {Scaled(point.x, textHeight), Scaled(point.y, textHeight)};
}

TSize Scaled(TSize size, int textHeight)
{
    return {Scaled(size.width, textHeight), Scaled(size.height, textHeight)};
}

// Width is scaled by itself, so the right edge can differ by a pixel from a scaled one: at height
// 16, left 192 and width 97 end at 236 + 119 = 355, while 289 scales to 356.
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

// A 2000-pixel window on a 1920-pixel display at 0 centres at -40; that becomes 0 unless the
// desktop extends further left.
TPoint CentredFramePos(TSize outer, const TRect& display, const TRect& desktop)
{
    return {std::max(desktop.left, display.left + (display.width - outer.width) / 2),
            std::max(desktop.top, display.top + (display.height - outer.height) / 2)};
}

} // namespace corvane::ui
