// SPDX-License-Identifier: MIT
// The toolkit-free rules of the main window that every shell follows: the
// layout at the design resolution and its scaling, and the first placement
// on the primary display.
#pragma once

namespace corvane::ui {

struct TPoint {
    int x = 0;
    int y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

struct TRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

// The design: a font whose text height (of "0") is 13 pixels, Tahoma at 11
// pixels on a 96 pixels-per-inch display.
inline constexpr int KDesignTextHeight = 13;
inline constexpr int KDesignFontPixels = 11;
inline constexpr int KDesignDpi = 96;

inline constexpr TSize KClientSize{394, 75};
inline constexpr TPoint KLabel1Pos{16, 13};
inline constexpr TPoint KLabel2Pos{192, 13};
inline constexpr TRect KTxtMensajeRect{16, 32, 161, 21};
inline constexpr TRect KBtnCifrarRect{304, 30, 75, 25};
inline constexpr TRect KTxtClaveRect{192, 32, 97, 21};

// The design font's height in pixels on a display of dpi pixels per inch,
// rounded to the nearest pixel and never below one.
int DesignFontPixels(double dpi);

// value * textHeight / 13 to the nearest pixel, halves away from zero.
int Scaled(int value, int textHeight);
TPoint Scaled(TPoint point, int textHeight);
TSize Scaled(TSize size, int textHeight);
TRect Scaled(const TRect& rect, int textHeight);

// Where every control goes, in client coordinates, for a font of the given
// text height; each label at its scaled place and as large as its text.
struct TFormLayout {
    TSize client;
    TRect Label1;
    TRect Label2;
    TRect txtMensaje;
    TRect btnCifrar;
    TRect txtClave;
};
TFormLayout LayOutForm(int textHeight, TSize label1Text, TSize label2Text);

// The top-left corner of a window of the given outer size (frame included)
// centred on the display, but never above or left of the desktop (the union
// of all displays), so that its title bar can always be reached.
TPoint CentredFramePos(TSize outer, const TRect& display, const TRect& desktop);

} // namespace corvane::ui
