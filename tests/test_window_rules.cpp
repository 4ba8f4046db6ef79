// SPDX-License-Identifier: MIT
#include "WindowRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace corvane::ui {
namespace {

// The design table of the window, in client coordinates at text height 13.
TEST(FormLayoutTest, DesignTextHeightGivesTheDesignTable)
{
    const TFormLayout layout = LayOutForm(13, {40, 13}, {27, 13});
    EXPECT_EQ(layout.client, (TSize{394, 75}));
    EXPECT_EQ(layout.label1, (TRect{16, 13, 40, 13}));
    EXPECT_EQ(layout.label2, (TRect{192, 13, 27, 13}));
    EXPECT_EQ(layout.txtMensaje, (TRect{16, 32, 161, 21}));
    EXPECT_EQ(layout.btnCifrar, (TRect{304, 30, 75, 25}));
    EXPECT_EQ(layout.txtClave, (TRect{192, 32, 97, 21}));
}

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
            LayOutForm(textHeight, {Scaled(40, textHeight), textHeight}, {Scaled(27, textHeight), textHeight});
        const std::vector<TRect> controls{layout.label1, layout.label2, layout.txtMensaje, layout.btnCifrar,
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
                         testing::Values(TFontCase{96, 11}, TFontCase{120, 14}, TFontCase{144, 17},
                                         TFontCase{192, 22}, TFontCase{72, 8}, TFontCase{1, 1}));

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
        TCentreCase{"DesktopReachesLeftAndUp", {1200, 900}, {0, 0, 1024, 768}, {-1280, -200, 2304, 1024},
                    {-88, -66}},
        TCentreCase{"PrimaryNotAtTheOrigin", {400, 104}, {1920, 0, 1280, 1024}, {0, 0, 3200, 1080}, {2360, 460}}),
    [](const testing::TestParamInfo<TCentreCase>& row) { return std::string(row.param.name); });

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return lower;
}

// A double-byte code page shaped like Shift-JIS (932): lead bytes 0x81..0x9F
// and 0xE0..0xFC, whose trail byte may be 0x5C, the backslash's code.
std::size_t DoubleByteLength(std::string_view text, std::size_t offset)
{
    const auto lead = static_cast<unsigned char>(text[offset]);
    return (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC) ? 2 : 1;
}

std::size_t SingleByteLength(std::string_view, std::size_t)
{
    return 1;
}

const TPathEncoding KWindowsSingleByte{"\\", SingleByteLength, AsciiLower};
const TPathEncoding KWindowsDoubleByte{"\\", DoubleByteLength, AsciiLower};
const TPathEncoding KPosix{"/", SingleByteLength, AsciiLower};

struct TTitleCase {
    const char* name;
    const TPathEncoding* encoding;
    std::string path;
    std::string title;
};

class ApplicationTitleTest : public testing::TestWithParam<TTitleCase> {};

TEST_P(ApplicationTitleTest, NameUpToFirstDotWithTheTailLowered)
{
    EXPECT_EQ(ApplicationTitleFor(GetParam().path, *GetParam().encoding), GetParam().title)
        << "path: " << GetParam().path;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplicationTitleTest,
    testing::Values(
        TTitleCase{"WindowsExecutable", &KWindowsSingleByte, "C:\\Program Files\\Corvane\\MyTool.exe", "Mytool"},
        TTitleCase{"FirstCharacterKeepsItsCase", &KWindowsSingleByte, "C:\\x\\myTOOL.EXE", "mytool"},
        TTitleCase{"CutAtTheFirstDot", &KWindowsSingleByte, "C:\\x\\My.Tool.exe", "My"},
        TTitleCase{"DotInAFolderIsNotTheNames", &KWindowsSingleByte, "C:\\a.b\\CORVANE", "Corvane"},
        TTitleCase{"SlashIsNoSeparatorOnWindows", &KWindowsSingleByte, "C:\\x\\A/B.exe", "A/b"},
        TTitleCase{"BackslashIsNoSeparatorOnPosix", &KPosix, "/opt/A\\B", "A\\b"},
        TTitleCase{"BareName", &KWindowsSingleByte, "Tool.exe", "Tool"},
        TTitleCase{"NameStartingWithItsDot", &KWindowsSingleByte, "C:\\x\\.hidden", ""},
        TTitleCase{"EndingInASeparator", &KWindowsSingleByte, "C:\\x\\", ""},
        TTitleCase{"Empty", &KWindowsSingleByte, "", ""},
        // 0x95 0x5C is one character, not a backslash after 0x95.
        TTitleCase{"TrailByteLikeABackslash", &KWindowsDoubleByte, "C:\\\x95\x5CTOOL.exe", "\x95\x5Ctool"},
        TTitleCase{"DoubleByteFirstCharacterKeptWhole", &KWindowsDoubleByte, "C:\\x\\\x83\x41" "AB.exe",
                   "\x83\x41" "ab"},
        TTitleCase{"LeadByteCutShortAtTheEnd", &KWindowsDoubleByte, "C:\\x\\A\x95", "A\x95"}),
    [](const testing::TestParamInfo<TTitleCase>& row) { return std::string(row.param.name); });

} // namespace
} // namespace corvane::ui
