// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace corvane::ui {

// For failure messages: gtest finds these by the types' namespace.
void PrintTo(const TSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height;
}

void PrintTo(const TRect& rect, std::ostream* out)
{
    *out << "(" << rect.left << ", " << rect.top << ") " << rect.width << "x" << rect.height;
}

namespace {

// Where the design puts things: each label over its box, starting where the
// box starts; the two boxes on one line, the button centred on that line;
// left to right the message, the key, the button; a label as large as its
// text.
TEST(FormLayoutTest, LabelsOverTheirBoxesAndTheButtonOnTheirLine)
{
    const TFormLayout layout = LayOutForm(13, {40, 13}, {27, 13});
    EXPECT_EQ(layout.Label1.left, layout.txtMensaje.left);
    EXPECT_EQ(layout.Label2.left, layout.txtClave.left);
    EXPECT_LE(layout.Label1.top + layout.Label1.height, layout.txtMensaje.top);
    EXPECT_LE(layout.Label2.top + layout.Label2.height, layout.txtClave.top);
    EXPECT_EQ(layout.Label1.top, layout.Label2.top);
    EXPECT_EQ((TSize{layout.Label1.width, layout.Label1.height}), (TSize{40, 13}));
    EXPECT_EQ((TSize{layout.Label2.width, layout.Label2.height}), (TSize{27, 13}));

    EXPECT_EQ(layout.txtMensaje.top, layout.txtClave.top);
    EXPECT_EQ(layout.txtMensaje.height, layout.txtClave.height);
    EXPECT_EQ(2 * layout.btnCifrar.top + layout.btnCifrar.height, 2 * layout.txtClave.top + layout.txtClave.height)
        << "the button is not centred on the boxes' line";
    EXPECT_LT(layout.txtMensaje.left + layout.txtMensaje.width, layout.txtClave.left);
    EXPECT_LT(layout.txtClave.left + layout.txtClave.width, layout.btnCifrar.left);
}

// The design at the resolutions a user most often sets. The font is Tahoma
// at 11 pixels per 96 pixels per inch: 11, 14 and 17 pixels at 96, 120 and
// 144. Assumed: its text height is Tahoma's ascent plus descent (2049 and
// 423 of 2048 units per em) in whole pixels as Wine's GDI gives them, the
// ascent rounded and the descent's fraction dropped: 11 + 2, 14 + 2 and
// 17 + 3. Every place and size is the design's times that height over 13,
// worked out by hand to the nearest pixel: at 16, 394 * 16 / 13 = 484.92
// gives 485 and 32 * 16 / 13 = 39.38 gives 39. A label is as large as its
// text, here as Wine measures "Mensaje" and "Clave" at each height.
struct TDesignCase {
    const char* name;
    int textHeight;
    TSize label1Text;
    TSize label2Text;
    TSize client;
    TRect Label1;
    TRect Label2;
    TRect txtMensaje;
    TRect btnCifrar;
    TRect txtClave;
};

void PrintTo(const TDesignCase& c, std::ostream* out)
{
    *out << c.name;
}

class DesignAtDpiTest : public testing::TestWithParam<TDesignCase> {};

TEST_P(DesignAtDpiTest, EveryControlAtItsScaledPlace)
{
    const TDesignCase& c = GetParam();
    const TFormLayout layout = LayOutForm(c.textHeight, c.label1Text, c.label2Text);
    EXPECT_EQ(layout.client, c.client);
    EXPECT_EQ(layout.Label1, c.Label1);
    EXPECT_EQ(layout.Label2, c.Label2);
    EXPECT_EQ(layout.txtMensaje, c.txtMensaje);
    EXPECT_EQ(layout.btnCifrar, c.btnCifrar);
    EXPECT_EQ(layout.txtClave, c.txtClave);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Resolutions, DesignAtDpiTest,
    testing::Values(
        // Text height, the labels' texts as measured; then the client area,
        // Label1, Label2, txtMensaje, btnCifrar and txtClave.
        TDesignCase{"Dpi96", 13, {40, 13}, {27, 13}, {394, 75}, {16, 13, 40, 13}, {192, 13, 27, 13},
                    {16, 32, 161, 21}, {304, 30, 75, 25}, {192, 32, 97, 21}},
        TDesignCase{"Dpi120", 16, {59, 16}, {40, 16}, {485, 92}, {20, 16, 59, 16}, {236, 16, 40, 16},
                    {20, 39, 198, 26}, {374, 37, 92, 31}, {236, 39, 119, 26}},
        TDesignCase{"Dpi144", 20, {70, 20}, {47, 20}, {606, 115}, {25, 20, 70, 20}, {295, 20, 47, 20},
                    {25, 49, 248, 32}, {468, 46, 115, 38}, {295, 49, 149, 32}}),
    [](const testing::TestParamInfo<TDesignCase>& row) { return std::string(row.param.name); });
// clang-format on

struct TScaleCase {
    int value;
    int textHeight;
    int expected;
};

class ScaledTest : public testing::TestWithParam<TScaleCase> {};

TEST_P(ScaledTest, MultipliesByTextHeightOverThirteenToTheNearestPixel)
{
    EXPECT_EQ(Scaled(GetParam().value, GetParam().textHeight), GetParam().expected)
        << GetParam().value << " at text height " << GetParam().textHeight;
}

INSTANTIATE_TEST_SUITE_P(Values, ScaledTest,
                         testing::Values(TScaleCase{394, 13, 394}, TScaleCase{394, 26, 788},
                                         // 394 * 16 / 13 = 484.92 up, 75 * 16 / 13 = 92.31 down
                                         TScaleCase{394, 16, 485}, TScaleCase{75, 16, 92},
                                         // 161 * 10 / 13 = 123.85, 13 * 10 / 13 exact
                                         TScaleCase{161, 10, 124}, TScaleCase{13, 10, 10},
                                         // halves do not occur (13 is odd): 6.46 and 6.54
                                         TScaleCase{7, 12, 6}, TScaleCase{17, 5, 7},
                                         // negative offsets round away from zero, like MulDiv
                                         TScaleCase{-394, 16, -485}, TScaleCase{0, 40, 0}));

// At every text height a user's settings may give, the controls keep their
// places relative to each other: inside the client area, none overlapping,
// in the same order from left to right.
TEST(FormLayoutTest, EveryTextHeightKeepsControlsApartAndInside)
{
    for (int textHeight = 8; textHeight <= 64; ++textHeight) {
        SCOPED_TRACE("text height " + std::to_string(textHeight));
        // Labels about as wide as Tahoma draws them at this height.
        const TFormLayout layout =
            LayOutForm(textHeight, {40 * textHeight / 13, textHeight}, {27 * textHeight / 13, textHeight});
        const std::vector<TRect> controls{layout.Label1, layout.Label2, layout.txtMensaje, layout.btnCifrar,
                                          layout.txtClave};
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const TRect& a = controls[i];
            EXPECT_TRUE(a.left >= 0 && a.top >= 0 && a.left + a.width <= layout.client.width &&
                        a.top + a.height <= layout.client.height)
                << "control " << i;
            for (std::size_t j = i + 1; j < controls.size(); ++j) {
                const TRect& b = controls[j];
                const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                                   a.top + a.height <= b.top || b.top + b.height <= a.top;
                EXPECT_TRUE(apart) << "controls " << i << " and " << j;
            }
        }
        EXPECT_LT(layout.txtMensaje.left + layout.txtMensaje.width, layout.txtClave.left);
        EXPECT_LT(layout.txtClave.left + layout.txtClave.width, layout.btnCifrar.left);
    }
}

struct TFontCase {
    double dpi;
    int pixels;
};

class DesignFontPixelsTest : public testing::TestWithParam<TFontCase> {};

TEST_P(DesignFontPixelsTest, ElevenPixelsAtNinetySixScaledToTheDisplay)
{
    EXPECT_EQ(DesignFontPixels(GetParam().dpi), GetParam().pixels) << "at " << GetParam().dpi << " dpi";
}

// 11 * dpi / 96: 13.75, 16.5 (a half, up), 8.25, 0.11 (kept at one pixel).
INSTANTIATE_TEST_SUITE_P(Values, DesignFontPixelsTest,
                         testing::Values(TFontCase{96, 11}, TFontCase{120, 14}, TFontCase{144, 17}, TFontCase{192, 22},
                                         TFontCase{72, 8}, TFontCase{1, 1}));

struct TCentreCase {
    const char* name;
    TSize outer;
    TRect display;
    TRect desktop;
    TPoint expected;
};

class CentredFramePosTest : public testing::TestWithParam<TCentreCase> {};

TEST_P(CentredFramePosTest, CentresOnTheDisplayWithinTheDesktopsTopLeft)
{
    const TCentreCase& c = GetParam();
    const TPoint actual = CentredFramePos(c.outer, c.display, c.desktop);
    EXPECT_EQ(actual, c.expected) << "got (" << actual.x << ", " << actual.y << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CentredFramePosTest,
    testing::Values(
        // 400 x 104 on 1024 x 768: (1024 - 400) / 2, (768 - 104) / 2
        TCentreCase{"OneDisplay", {400, 104}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {312, 332}},
        // an odd difference drops its half pixel
        TCentreCase{"OddDifference", {401, 105}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {311, 331}},
        TCentreCase{"LargerThanTheDisplay", {1200, 900}, {0, 0, 1024, 768}, {0, 0, 1024, 768}, {0, 0}},
        // a second display left of and above the primary one leaves room
        TCentreCase{"DesktopReachesLeftAndUp", {1200, 900}, {0, 0, 1024, 768}, {-1280, -200, 2304, 1024}, {-88, -66}},
        TCentreCase{"PrimaryNotAtTheOrigin", {400, 104}, {1920, 0, 1280, 1024}, {0, 0, 3200, 1080}, {2360, 460}}),
    [](const testing::TestParamInfo<TCentreCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace corvane::ui
