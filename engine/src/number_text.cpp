#include "number_text.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace engine {

namespace {

constexpr int kMaxDigits = 18;

// Powers of ten that float32 holds exactly.
constexpr float kExactPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                  1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

int digit_count(uint64_t w) {
    int n = 1;
    while (w >= 10) w /= 10, ++n;
    return n;
}

// w * 10^e rounded once to float32, for w >= 1.
float scale(uint64_t w, int64_t e) {
    // Both operands exact and one IEEE operation: correctly rounded.
    if (w <= (uint64_t{1} << 24) && e >= -10 && e <= 10)
        return e < 0 ? static_cast<float>(w) / kExactPowers[-e]
                     : static_cast<float>(w) * kExactPowers[e];

    // The value lies in [10^(magnitude-1), 10^magnitude).
    const int64_t magnitude = digit_count(w) + e;
    if (magnitude > 39) return std::numeric_limits<float>::infinity();
    if (magnitude < -46) return 0.0f;

    // Everything else goes through a correct decimal-to-float32 conversion;
    // going through double would round twice.
    char text[48];
    char* end = std::to_chars(text, text + 24, w).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, e).ptr;
    float value = 0.0f;
    if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range)
        return magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return value;
}

} // namespace

float number_from_text(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;

    bool negative = false;
    if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // The significant digits as an integer w, the value being w * 10^e.
    uint64_t w = 0;
    int kept = 0;
    int64_t e = 0;
    bool any_digit = false;
    bool after_point = false;
    for (; p < end; ++p) {
        if (is_digit(*p)) {
            any_digit = true;
            const int d = *p - '0';
            if (kept == 0 && d == 0) {
                if (after_point) --e;
            } else if (kept < kMaxDigits) {
                w = w * 10 + d;
                ++kept;
                if (after_point) --e;
            } else if (!after_point) {
                ++e; // a dropped digit still counts for the magnitude
            }
        } else if (*p == '.' && !after_point) {
            after_point = true;
        } else {
            break;
        }
    }
    if (!any_digit) return 0.0f;

    if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
        const char* q = p + 1;
        bool exponent_negative = false;
        if (q < end && (*q == '+' || *q == '-')) exponent_negative = *q++ == '-';
        int64_t exponent = 0;
        for (; q < end && is_digit(*q); ++q)
            if (exponent < 1'000'000) exponent = exponent * 10 + (*q - '0');
        e += exponent_negative ? -exponent : exponent;
    }

    const float magnitude = w == 0 ? 0.0f : scale(w, e);
    return negative ? -magnitude : magnitude;
}

} // namespace engine
