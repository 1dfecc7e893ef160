// The number texts of the viewer: the settings file's text form and reading
// rule, and the display masks of captions, titles and lists.
//
//   text_form(300)          -> " 300"      text_form(0.02f) -> " .02"
//   format_mask(2640, "###,###,##0") -> "2,640"
//   leading_number("&HFF")  -> 255         round_half_even(2.5) -> 2
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace viewer {

// Decimal, one leading blank when not negative: " 300", " 0", "-8".
std::string text_form(int32_t value);
// At most 7 significant digits, no zero before the point, the same leading
// blank or minus; the exponent form (" 1.5E-8", " 1E+8") when the plain form
// would need more than 7 digits before or after the point.
std::string text_form(float value);

// A number written through a mask: "0" a digit always shown, "#" a digit shown
// only when significant, "." the decimal point, "," grouping by three. The
// value is rounded to the mask's decimals; a negative value that rounds to
// zero loses its minus sign.
std::string format_mask(double value, std::string_view mask);

// The value of the number a text begins with, 0 when it begins with none:
// leading blanks, tabs, CR and LF skipped; a sign, digits, a decimal point
// and an E or D exponent; or "&H" hex, "&O" / "&Q" / "&" octal, "&B" binary,
// taken as a 32-bit pattern when it fits one ("&HFFFFFFFF" is -1).
double leading_number(std::string_view text);
// Whether the text begins with such a number at all ("abc", "&H", "-" do
// not: leading_number reads them as 0).
bool has_leading_number(std::string_view text);

// Nearest integer, halves to the even neighbour, held to the int32 range
// (NaN gives 0).
int32_t round_half_even(double value);

} // namespace viewer
