#include "number_text.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>

namespace engine {

namespace {

constexpr int kMaxDigits = 18;

// Powers of ten that double holds exactly.
constexpr double kDoublePowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

inline unsigned digit(char c) {
    return static_cast<unsigned>(c) - '0';
}

int digit_count(uint64_t w) {
    int n = 1;
    while (w >= 10) w /= 10, ++n;
    return n;
}

// Through a correct decimal-to-float32 conversion of the digits.
float scale_exactly(uint64_t w, int64_t e) {
    // The value lies in [10^(magnitude-1), 10^magnitude).
    const int64_t magnitude = digit_count(w) + e;
    if (magnitude > 39) return std::numeric_limits<float>::infinity();
    if (magnitude < -46) return 0.0f;
    char text[48];
    char* end = std::to_chars(text, text + 24, w).ptr;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof text, e).ptr;
    float value = 0.0f;
    if (std::from_chars(text, end, value).ec == std::errc::result_out_of_range)
        return magnitude > 0 ? std::numeric_limits<float>::infinity() : 0.0f;
    return value;
}

// 10^-k rounded to double.
constexpr double kDoubleInversePowers[] = {1e-0,  1e-1,  1e-2,  1e-3,  1e-4,  1e-5,  1e-6,  1e-7,
                                           1e-8,  1e-9,  1e-10, 1e-11, 1e-12, 1e-13, 1e-14, 1e-15,
                                           1e-16, 1e-17, 1e-18, 1e-19, 1e-20, 1e-21, 1e-22};

// w * 10^e rounded once to float32, for w >= 1.
inline float scale(uint64_t w, int64_t e) {
    // In double the product is within two units of its last place (one
    // rounding of 10^-k, one of the product; exact for e >= 0). Rounding it
    // to float gives the correctly rounded result unless a float midpoint
    // lies that close: the 29 bits float drops then sit near 1000...0.
    if (w <= (uint64_t{1} << 53) && e >= -22 && e <= 22) {
        const double d =
            static_cast<double>(w) * (e < 0 ? kDoubleInversePowers[-e] : kDoublePowers[e]);
        const uint64_t dropped = std::bit_cast<uint64_t>(d) & 0x1FFFFFFF;
        if (dropped - (0x10000000 - 4) > 8 && d >= 0x1p-126 &&
            d <= std::numeric_limits<float>::max())
            return static_cast<float>(d);
    }
    return scale_exactly(w, e);
}

uint64_t load8(const char* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

// How many of the 8 bytes at p, from the first on, are digits.
inline int leading_digits(uint64_t v) {
    // A digit byte becomes 0x33; a carry out of a non-digit byte can only
    // disturb the bytes after it.
    const uint64_t x =
        (v & 0xF0F0F0F0F0F0F0F0) | (((v + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) >> 4);
    const uint64_t differ = x ^ 0x3333333333333333;
    return differ == 0 ? 8 : __builtin_ctzll(differ) / 8;
}

// The value of the first n (1..8) digits of v.
inline uint64_t digits_value(uint64_t v, int n) {
    v <<= 8 * (8 - n); // zero bytes in front read as leading zeros
    v = (v & 0x0F0F0F0F0F0F0F0F) * 2561 >> 8;
    v = (v & 0x00FF00FF00FF00FF) * 6553601 >> 16;
    return (v & 0x0000FFFF0000FFFF) * 42949672960001 >> 32;
}

constexpr uint64_t kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// Adds the run of digits at p to w (at most 18 kept), eight at a time while
// eight bytes can be read; returns how many were kept. Digits beyond the
// 18th are passed over and counted in *dropped.
inline int take_digits(const char*& p, const char* end, const char* readable_end, uint64_t& w,
                       int kept, int64_t* dropped) {
    const int before = kept;
    while (readable_end - p >= 8) {
        int n = leading_digits(load8(p));
        if (n > end - p) n = static_cast<int>(end - p);
        if (n == 0 || kept + n > kMaxDigits) break;
        w = w * kPowers[n] + digits_value(load8(p), n);
        kept += n, p += n;
        if (n < 8) return kept - before;
    }
    for (; p < end && digit(*p) <= 9; ++p) {
        if (kept < kMaxDigits)
            w = w * 10 + digit(*p), ++kept;
        else
            ++*dropped;
    }
    return kept - before;
}

// The common shapes, as model writers print them: 1 to 7 digits, then
// optionally a point and 1 to 7 digits, then optionally an exponent of 1 to
// 7 digits. With at most 14 digits all of them are significant, so w and e
// come out as the general reading below makes them; but here the parts are
// measured all at once, without a loop or a branch per digit. False when
// the text at p has another shape (or lies within 32 bytes of
// `readable_end`); nothing is read then.
inline bool read_common_shape(const char* p, const char* end, const char* readable_end, uint64_t& w,
                              int64_t& e, const char** stop) {
    if (readable_end - p < 32) return false;
    const uint64_t whole = load8(p);
    const int k = leading_digits(whole);
    if (k == 0 || k == 8) return false;
    w = digits_value(whole, k);
    const char* q = p + k;
    e = 0;
    if (*q == '.') {
        const uint64_t fraction = load8(q + 1);
        const int f = leading_digits(fraction);
        if (f == 0 || f == 8) return false;
        w = w * kPowers[f] + digits_value(fraction, f);
        e = -f;
        q += 1 + f;
    }
    if ((*q | 0x20) == 'e' || (*q | 0x20) == 'd') {
        const char sign = q[1];
        const bool exponent_negative = sign == '-';
        const char* x = q + 1 + (exponent_negative | (sign == '+'));
        const uint64_t digits = load8(x);
        const int m = leading_digits(digits);
        if (m == 8) return false;
        if (m > 0) {
            const auto exponent = static_cast<int64_t>(digits_value(digits, m));
            e += exponent_negative ? -exponent : exponent;
            q = x + m;
        }
    }
    if (q > end) return false;
    *stop = q;
    return true;
}

// Sign, digits, point and exponent from p on; *stop is where reading ended.
inline float read_number(const char* p, const char* end, const char* readable_end,
                         const char** stop) {
    // Signs without branches: they are as likely one way as the other.
    const char first = p < end ? *p : '\0';
    const bool negative = first == '-';
    p += negative | (first == '+');

    {
        uint64_t w;
        int64_t e;
        if (read_common_shape(p, end, readable_end, w, e, stop)) {
            const float magnitude = w == 0 ? 0.0f : scale(w, e);
            return std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) | uint32_t{negative}
                                                                                 << 31);
        }
    }

    // The significant digits as an integer w, the value being w * 10^e.
    uint64_t w = 0;
    int64_t e = 0;
    const char* const digits = p;
    while (p < end && *p == '0') ++p;
    int64_t dropped = 0; // a dropped digit still counts for the magnitude
    int kept = take_digits(p, end, readable_end, w, 0, &dropped);
    e += dropped;
    bool any_digit = p != digits;
    if (p < end && *p == '.') {
        const char* const fraction = ++p;
        if (kept == 0) {
            while (p < end && *p == '0') ++p;
            e -= p - fraction;
        }
        int64_t ignored = 0;
        e -= take_digits(p, end, readable_end, w, kept, &ignored);
        any_digit = any_digit || p != fraction;
    }
    if (!any_digit) {
        *stop = p;
        return 0.0f;
    }

    if (p < end && (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd')) {
        const char* q = p + 1;
        const char sign = q < end ? *q : '\0';
        const bool exponent_negative = sign == '-';
        q += exponent_negative | (sign == '+');
        if (q < end && digit(*q) <= 9) {
            int64_t exponent = 0;
            for (; q < end && digit(*q) <= 9; ++q)
                if (exponent < 1'000'000) exponent = exponent * 10 + digit(*q);
            e += exponent_negative ? -exponent : exponent;
            p = q;
        }
    }

    *stop = p;
    const float magnitude = w == 0 ? 0.0f : scale(w, e);
    return std::bit_cast<float>(std::bit_cast<uint32_t>(magnitude) | uint32_t{negative} << 31);
}

} // namespace

float number_from_text(std::string_view text) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
    return read_number(p, end, end, &p);
}

float number_from_field(const char*& p, const char* end, const char* readable_end) {
    // A field holds no spaces, and a line no line ends: of the leading
    // characters skipped, only tabs remain.
    const char* q = p;
    while (q < end && *q == '\t') ++q;
    return read_number(q, end, readable_end, &p);
}

} // namespace engine
