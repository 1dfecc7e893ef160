/*
 * Pins down the text forms of numbers: how they are written to settings, read back from
 * hand-edited text, formatted by a mask and rounded to integers. The functions are called directly
 * with tables of values and need no fixture or order of calls. Two tests join the writing and the
 * reading side, since a setting must stay the same through repeated saves.
 */
#include "settings/number_format.h"
#include "settings/settings.h"

#include <cmath>
#include <gtest/gtest.h>
#include <string>

namespace {

using viewer::format_mask;
using viewer::leading_number;
using viewer::round_half_even;
using viewer::text_form;

// The blank stands where the minus sign would. INT32_MIN is the edge case, because its magnitude
// does not fit an int32_t and so it cannot simply be negated.
TEST(TextForm, IntegersCarryABlankUnlessNegative) {
    EXPECT_EQ(text_form(300), " 300");
    EXPECT_EQ(text_form(0), " 0");
    EXPECT_EQ(text_form(-8), "-8");
    EXPECT_EQ(text_form(INT32_MIN), "-2147483648");
}

// At most seven significant digits are kept, and the zero before the point is dropped. 1234567
// stays plain, while the eight digits of 12345678 become 1.234568E+7. For small values, 1e-7 still
// fits seven decimals but 1e-8 does not and takes an exponent, written without padding.
TEST(TextForm, SinglePrecisionPlainAndExponentForms) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.02f, " .02"},
        {1.5f, " 1.5"},
        {-0.05f, "-.05"},
        {0.0f, " 0"},
        {10.0f, " 10"},
        {1234567.0f, " 1234567"},
        {0.1234567f, " .1234567"},
        {1e-7f, " .0000001"},
        {0.000000015f, " 1.5E-8"},
        {1e-8f, " 1E-8"},
        {100000000.0f, " 1E+8"},
        {12345678.0f, " 1.234568E+7"},
        {3.1415927f, " 3.141593"},
        {-250.0f, "-250"},
    };
    for (const auto& c : cases) EXPECT_EQ(text_form(c.value), c.text) << c.value;
}

// Seven digits cannot name every single-precision value: near a power of ten
// a value is saved as the text of its neighbour. What is read back must then
// stay put, so that saving again and again never walks the setting.
TEST(TextForm, AValueReadBackFromItsTextIsSavedAndReadAsItself) {
    for (const float f :
         {1.00000006e28f, 9.99999944e27f, 1.0000001e-10f, 3.1415927f, 16777217.0f}) {
        const float back = viewer::setting_float(text_form(f));
        // Rounding to seven digits is off by at most 5 parts in 10 million, and the conversion to
        // single precision adds a little. 16777217.0f is held as 16777216 and comes back as
        // 16777220.
        EXPECT_NEAR(back, f, std::fabs(f) * 6e-7) << text_form(f);
        // Exact equality is meant: after the first round trip nothing may move any more.
        EXPECT_EQ(viewer::setting_float(text_form(back)), back) << text_form(back);
    }
}

// A hand-edited angle beyond the single-precision range reads as infinity; a
// save must keep it so.
TEST(TextForm, InfinityIsWrittenAsATextThatReadsBackAsInfinity) {
    for (const float f : {INFINITY, -INFINITY})
        EXPECT_EQ(viewer::setting_float(text_form(f)), f) << text_form(f);
}

// Decimals after the point are fixed and rounded; # shows no needless zero, so .01234 has none in
// front. The places before the point set no upper limit: 1234.5 keeps its four digits. A value
// that rounds to zero loses its sign, as -0.04 does.
TEST(FormatMask, MasksOfCaptionsTitlesAndLists) {
    const struct {
        double value;
        const char* mask;
        const char* text;
    } cases[] = {
        {2, "0", "2"},
        {2.4, "0", "2"},
        {0.02f, "0.0", "0.0"},
        {50, "0.0", "50.0"},
        {12.34, "0.0", "12.3"},
        {-7.06, "0.0", "-7.1"},
        {1234.5, "0.0", "1234.5"},
        {-0.04, "0.0", "0.0"},
        {0.01234, "###.00000", ".01234"},
        {1.5, "###.00000", "1.50000"},
        {1234.5, "###.00000", "1234.50000"},
        {0, "###,###,##0", "0"},
        {2640, "###,###,##0", "2,640"},
        {1234567, "###,###,##0", "1,234,567"},
        {-1, "###,###,##0", "-1"},
        {123, "###,###,##0", "123"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(format_mask(c.value, c.mask), c.text) << c.value << " " << c.mask;
}

// Reading stops at the first character that does not fit, and an exponent without digits is
// ignored, so "2.5e" is 2.5. D works like E. &O, &Q and a bare & mean octal: 17 is 8 + 7 = 15.
// Hexadecimal is taken as a signed 32-bit value, hence -1 for eight Fs.
TEST(LeadingNumber, ReadsTheNumberATextBeginsWith) {
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {" 300", 300},
        {"\t\r\n 12", 12},
        {"12abc", 12},
        {"-8", -8},
        {"+4", 4},
        {".02", 0.02},
        {" 1.5E-8", 1.5e-8},
        {"1d3", 1000},
        {"2.5e", 2.5},
        {"1E+", 1},
        {"&HFF", 255},
        {"&hff", 255},
        {"&O17", 15},
        {"&Q17", 15},
        {"&17", 15},
        {"&B101", 5},
        {"&HFFFFFFFF", -1},
        {"&H", 0},
        {"&", 0},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"- 5", 0},
        {"1 2", 1},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(leading_number(c.text), c.value) << c.text;
        // Every text here that reads as 0 holds no number at all.
        EXPECT_EQ(viewer::has_leading_number(c.text), c.value != 0) << c.text;
    }
    // A result of 0 from leading_number cannot tell a written zero from no number, which is why
    // has_leading_number exists.
    for (const char* zero : {"0", " 0.0", "&H0", "-.5", "+0x", "&B0"})
        EXPECT_TRUE(viewer::has_leading_number(zero)) << zero;
    // A prefix or sign alone is not enough: a digit valid in its base must follow, and 8 is none
    // in octal.
    for (const char* none : {"&HZ", "&B2", "&8", "+", "+.", "x1"})
        EXPECT_FALSE(viewer::has_leading_number(none)) << none;
}

// Results beyond the int32_t range are held at its ends and NaN gives 0. Converting such values
// directly would be undefined behaviour in C++.
TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
    EXPECT_EQ(round_half_even(2.5), 2);
    EXPECT_EQ(round_half_even(3.5), 4);
    EXPECT_EQ(round_half_even(-2.5), -2);
    EXPECT_EQ(round_half_even(2.6), 3);
    EXPECT_EQ(round_half_even(1e12), INT32_MAX);
    EXPECT_EQ(round_half_even(-1e12), INT32_MIN);
    EXPECT_EQ(round_half_even(std::nan("")), 0);
}

} // namespace
