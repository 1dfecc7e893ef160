// Numbers written as text in model files.
#pragma once

#include <string_view>

namespace engine {

// The value of `text` as float32: leading spaces, tabs, CRs and LFs skipped,
// an optional sign, digits with at most one decimal point, an optional
// exponent (E, e, D or d, optional sign, digits). Reading stops at the first
// character that does not fit; no digits give 0. Only the first 18
// significant digits count. The decimal value is rounded to float32 once
// (nearest, ties to even), overflowing to infinity and underflowing through
// the denormals to zero.
float number_from_text(std::string_view text);

// The same reading, in place, of a field of a line: `p` is at the field's
// first character (not a space) and is left where reading stopped, at the
// latest at the field's end (a space, a line end or `end`). Bytes up to
// `readable_end` (at least `end`) may be looked at, several at a time.
float number_from_field(const char*& p, const char* end, const char* readable_end);

} // namespace engine
