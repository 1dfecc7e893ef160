/*
 * Writes and reads number texts with functions that share no state. The writers let snprintf round
 * to the wanted digits and then lay those digits out by hand. The readers skip blanks, take the
 * longest number at the start and ignore what follows. The leading blank or minus that text_form
 * writes is accepted by leading_number, so a saved value can be read back.
 */
#include "settings/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace viewer {

std::string text_form(int32_t value) {
    std::string digits = std::to_string(value);
    return value < 0 ? digits : " " + digits;
}

std::string text_form(float value) {
    if (std::isnan(value)) return " NaN";
    // Beyond the single-precision range: a text that reads back as infinity.
    if (std::isinf(value)) return value < 0 ? "-1E+39" : " 1E+39";
    const std::string sign = std::signbit(value) && value != 0 ? "-" : " ";
    // Negative zero equals 0 as well and so comes out without a minus.
    if (value == 0) return " 0";

    // Seven significant digits of the single-precision value.
    char buf[32];
    // This form has one digit before the point and six after, already rounded: 0.02f gives
    // "2.000000e-02", so the digits are "2000000" and the exponent is -2.
    std::snprintf(buf, sizeof buf, "%.6e", static_cast<double>(std::fabs(value)));
    std::string digits;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') digits += *p;
    const int exponent = std::atoi(p + 1); // value = d.ddd x 10^exponent
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    const int n = static_cast<int>(digits.size());

    // Without its trailing zeros 0.02f has one digit, so before is -1 and after is 2: a point, one
    // zero and "2". For 1234.5 the digits "12345" and exponent 3 give 4 before and 1 after.
    const int before = exponent + 1; // digits before the point
    const int after = n - before;    // digits after it
    // 12345678 rounds to "1234568" with exponent 7; before is 8, so it is written " 1.234568E+7".
    if (before > 7 || after > 7) {
        std::string out = sign;
        out += digits[0];
        if (n > 1) out.append(".").append(digits, 1);
        out += exponent < 0 ? "E-" : "E+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    std::string out = sign;
    if (before > 0) {
        out.append(digits, 0, std::min(before, n));
        // Puts back zeros stripped above: 300 is the digit "3" with before 3, so two are added.
        if (n < before) out.append(before - n, '0');
        if (n > before) out.append(".").append(digits, before);
    } else {
        out.append(".").append(-before, '0').append(digits);
    }
    return out;
}

std::string format_mask(double value, std::string_view mask) {
    const auto point = mask.find('.');
    const std::string_view int_part = mask.substr(0, point);
    const int decimals =
        point == std::string_view::npos ? 0 : static_cast<int>(mask.size() - point - 1);
    // The minimum is the count of "0" left of the point. With none, as in "#.0", 0.5 gives ".5".
    int min_int_digits = 0;
    for (char c : int_part) min_int_digits += c == '0';
    const bool grouping = int_part.find(',') != std::string_view::npos;

    if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-Inf" : "Inf");

    // The largest double has 309 digits before the point, which leaves room for 89 decimals beside
    // the point and the null.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(value));
    std::string text = buf;
    std::string whole = text.substr(0, text.find('.'));
    const std::string fraction = decimals > 0 ? text.substr(text.find('.') + 1) : "";

    // Leading zeros beyond the mask's "0" positions are not significant.
    std::size_t lead = 0;
    while (lead < whole.size() && whole[lead] == '0') ++lead;
    // A value below 1 has no whole digits left here; the mask's "0" positions fill them in again.
    // The fill comes before the grouping, so that filled zeros are grouped too.
    whole = whole.substr(lead);
    if (static_cast<int>(whole.size()) < min_int_digits)
        whole.insert(0, min_int_digits - whole.size(), '0');
    if (grouping) {
        std::string grouped;
        for (std::size_t i = 0; i < whole.size(); ++i) {
            // A comma goes where a multiple of three digits remains: in "2640" that is before the
            // 6.
            if (i > 0 && (whole.size() - i) % 3 == 0) grouped.push_back(',');
            grouped.push_back(whole[i]);
        }
        whole.swap(grouped);
    }

    // The sign is decided on the rounded text: -0.004 with two decimals is "0.00" and gets no
    // minus.
    bool zero = true;
    for (char c : text) zero = zero && (c == '0' || c == '.');
    std::string out = value < 0 && !zero ? "-" : "";
    out.append(whole);
    if (decimals > 0) out.append(".").append(fraction);
    return out;
}

namespace {

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'z') return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    // Larger than any radix used here, so such a character ends the number.
    return 99;
}

// Stops at the first character that is no digit of the radix; no digits give 0. Summing in a
// double keeps long texts from wrapping: "&H100000000" stays 4294967296.
double radix_number(std::string_view digits, int radix) {
    double value = 0;
    std::size_t i = 0;
    for (; i < digits.size() && digit_value(digits[i]) < radix; ++i)
        value = value * radix + digit_value(digits[i]);
    // The cast goes through uint32_t because converting 4294967295.0 straight to int32_t is
    // undefined.
    if (value <= 4294967295.0) {
        // A 32-bit pattern: "&HFFFFFFFF" is -1, as a colour written in hex expects.
        return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    return value;
}

} // namespace

// Checks only as far as the first digit, and has to accept the same beginnings as leading_number,
// or the two would disagree on what a number is.
bool has_leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    text.remove_prefix(i);
    if (text.empty()) return false;
    if (text[0] == '&') {
        if (text.size() < 2) return false;
        int radix = 8;
        std::size_t first = 2;
        switch (text[1]) {
        case 'h':
        case 'H':
            radix = 16;
            break;
        case 'b':
        case 'B':
            radix = 2;
            break;
        case 'o':
        case 'O':
        case 'q':
        case 'Q':
            break;
        default:
            // Without a radix letter the octal digits follow the "&" directly: "&17" is 15.
            first = 1;
            break;
        }
        return first < text.size() && digit_value(text[first]) < radix;
    }
    auto digit = [&](std::size_t j) { return j < text.size() && text[j] >= '0' && text[j] <= '9'; };
    const std::size_t j = text[0] == '+' || text[0] == '-' ? 1 : 0;
    // A point needs a digit after it when none comes before: "-.5" passes, "-." does not.
    return digit(j) || (j < text.size() && text[j] == '.' && digit(j + 1));
}

double leading_number(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_blank(text[i])) ++i;
    text.remove_prefix(i);
    if (text.empty()) return 0;

    if (text[0] == '&') {
        if (text.size() < 2) return 0;
        switch (text[1]) {
        case 'h':
        case 'H':
            return radix_number(text.substr(2), 16);
        case 'o':
        case 'O':
        case 'q':
        case 'Q':
            return radix_number(text.substr(2), 8);
        case 'b':
        case 'B':
            return radix_number(text.substr(2), 2);
        default:
            return radix_number(text.substr(1), 8);
        }
    }

    // Copy the longest prefix that forms a decimal number, D exponents as E.
    std::string number;
    std::size_t j = 0;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) number += text[j++];
    bool any_digit = false;
    while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
        number += text[j++];
        any_digit = true;
    }
    if (j < text.size() && text[j] == '.') {
        number += text[j++];
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            number += text[j++];
            any_digit = true;
        }
    }
    if (!any_digit) return 0;
    // The exponent is built apart and joined only if it has a digit: "2E+" reads as 2, "1.5D3" as
    // 1500.
    if (j < text.size() && (text[j] == 'e' || text[j] == 'E' || text[j] == 'd' || text[j] == 'D')) {
        std::size_t k = j + 1;
        std::string exponent = "e";
        if (k < text.size() && (text[k] == '+' || text[k] == '-')) exponent += text[k++];
        bool exp_digit = false;
        while (k < text.size() && text[k] >= '0' && text[k] <= '9') {
            exponent += text[k++];
            exp_digit = true;
        }
        if (exp_digit) number += exponent;
    }
    // strtod gets this copy because the view may lack a terminating null, and because on the raw
    // text it would also take "inf" or "0x1F".
    return std::strtod(number.c_str(), nullptr);
}

int32_t round_half_even(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value); // the default rounding mode: halves to even
    // The range is checked before the cast, since converting a double outside int32_t is
    // undefined; 3e9 gives 2147483647.
    if (r >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (r <= -2147483648.0) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

} // namespace viewer
