// Decimal text to float32: the reading rules and correct rounding.
#include "stl/number_text.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <gtest/gtest.h>
#include <locale.h>
#include <random>
#include <string>

namespace {

using engine::number_from_field;
using engine::number_from_text;

uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

struct Case {
    const char* text;
    float value;
};

TEST(NumberText, ReadsTheLongestValidBeginning) {
    const Case cases[] = {
        {"1.5e+01", 15},
        {"-2", -2},
        {"3.25", 3.25f},
        {"+.5", 0.5f},
        {"7.", 7},
        {"1,5", 1},
        {"1.2.3", 1.2f},
        {"1e", 1},
        {"1e+", 1},
        {"2E-1x", 0.2f},
        {"1d3", 1000},
        {"1D-3", 0.001f},
        {"\t \r\n 42", 42},
        {"4 2", 4},
        {"0012.50", 12.5f},
        {".000125e3", 0.125f},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {".", 0},
        {"e5", 0},
        {"+-1", 0},
        {"1e0010", 1e10f},
        {"12e-1", 1.2f},
        {"0x10", 0},
        {"inf", 0},
        {"nan", 0},
        {"1_000", 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(number_from_text(c.text)), bits(c.value)) << '"' << c.text << '"';
    EXPECT_TRUE(std::signbit(number_from_text("-0")));
    EXPECT_TRUE(std::signbit(number_from_text("-0.0e7")));
    EXPECT_FALSE(std::signbit(number_from_text("-")));
}

TEST(NumberText, RoundsOnceToFloat) {
    const Case cases[] = {
        // Just below and above float midpoints; rounding to double first would
        // land on the midpoint and then go the wrong way.
        {"1.00000017881393432", 1.00000011920928955078125f},
        {"1.00000005960464478", 1.00000011920928955078125f},
        {"1.00000005960464477", 1.0f},
        // The largest float, the midpoint above it and beyond.
        {"3.4028235e38", 3.40282347e38f},
        {"3.40282356779733661e38", 3.40282347e38f},
        {"3.40282356779733662e38", INFINITY},
        {"1e39", INFINITY},
        {"-1e39", -INFINITY},
        {"1e999999999999", INFINITY},
        // Denormals and the underflow to zero; 2^-150 ties to even (zero).
        {"1e-40", std::bit_cast<float>(0x000116C2u)},
        {"1.4e-45", std::bit_cast<float>(1u)},
        {"7.00649232162408535e-46", 0.0f},
        {"7.00649232162408536e-46", std::bit_cast<float>(1u)},
        {"-1e-50", -0.0f},
        {"1e-999999999999", 0.0f},
        {"1.17549435e-38", std::bit_cast<float>(0x00800000u)},
        // Long digit strings: only 18 significant digits count.
        {"123456789012345678901234567890", 1.23456789e29f},
        {"0.000000000000000000000000000000000000001", 1e-39f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bits(number_from_text(c.text)), bits(c.value)) << '"' << c.text << '"';
}

TEST(NumberText, OnlyEighteenSignificantDigitsCount) {
    // The exact midpoint between 1 and the next float needs 25 digits; cut to
    // 18 it is below the midpoint and rounds down, where a full reading
    // rounds the digits after it up.
    EXPECT_EQ(number_from_text("1.0000000596046447753906250000001"), 1.0f);
    EXPECT_EQ(number_from_text("1000000059604644775390625000001e-30"), 1.0f);
    // Leading zeros are not significant digits.
    EXPECT_EQ(number_from_text("0.000000100000005960464477539"),
              number_from_text("1.00000005960464477e-7"));
}

// Against the C library's correctly rounded reading, on random texts of up to
// 18 digits in every form the rule allows.
TEST(NumberText, AgreesWithACorrectConversion) {
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", nullptr);
    std::mt19937_64 random(7);
    for (int i = 0; i < 200000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        const int digits = 1 + random() % 18;
        const int point = random() % (digits + 1);
        for (int d = 0; d < digits; ++d) {
            if (d == point) text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        if (random() % 3) {
            text += 'e';
            text += std::to_string(static_cast<int>(random() % 100) - 60);
        }
        const float expected = strtof_l(text.c_str(), nullptr, c_locale);
        ASSERT_EQ(bits(number_from_text(text)), bits(expected)) << text;
        // Near float midpoints: the value of a float plus half an ulp, cut.
        const float f = std::bit_cast<float>(static_cast<uint32_t>(random() % 0x7F000000u));
        char near[64];
        std::snprintf(near, sizeof near, "%.17e",
                      (static_cast<double>(f) + std::nextafter(f, INFINITY)) / 2);
        ASSERT_EQ(bits(number_from_text(near)), bits(strtof_l(near, nullptr, c_locale))) << near;
    }
    freelocale(c_locale);
}

// A field read in a line with bytes to spare after it takes shortcuts for the
// common shapes; it must read what the plain reading reads, and stop where it
// stops, whatever follows the field's end.
TEST(NumberText, FieldsReadAsTheWholeTextDoes) {
    std::mt19937_64 random(11);
    auto digits = [&](int n) {
        std::string d;
        for (int i = 0; i < n; ++i) d += static_cast<char>('0' + random() % 10);
        return d;
    };
    const char* const signs[] = {"", "-", "+"};
    const char* const marks[] = {"e", "E", "d", "D", "e+", "e-", "E-"};
    const char* const after[] = {" ", "\r", "\n", "7", ".", "e5", "\t"};
    for (int i = 0; i < 100000; ++i) {
        // Whole and fraction parts of 0 to 9 digits and exponents of 0 to 9,
        // around the shortcut's limits of 7.
        std::string text = signs[random() % 3] + digits(random() % 10);
        if (random() % 4) text += '.' + digits(random() % 10);
        if (random() % 3) text += marks[random() % 7] + digits(random() % 10);
        const std::string line = text + after[random() % 7] + std::string(40, '7');

        const char* whole = text.data();
        const float plain =
            number_from_field(whole, text.data() + text.size(), text.data() + text.size());
        const char* field = line.data();
        const float read =
            number_from_field(field, line.data() + text.size(), line.data() + line.size());
        ASSERT_EQ(bits(read), bits(plain)) << '"' << text << '"';
        ASSERT_EQ(field - line.data(), whole - text.data()) << '"' << text << '"';
        ASSERT_EQ(bits(plain), bits(number_from_text(text))) << '"' << text << '"';
    }
}

} // namespace
