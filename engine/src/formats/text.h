// Words and numbers of the text formats (OBJ, ASCII PLY, OFF): blanks are
// spaces, tabs and the other ASCII white space; a line ends at LF or CR.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace engine::formats {

inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\f' || c == '\v';
}
inline bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}
inline bool is_space(char c) {
    return is_blank(c) || is_line_end(c);
}

inline const char* skip_blanks(const char* p, const char* end) {
    while (p < end && is_blank(*p)) ++p;
    return p;
}

inline const char* line_end(const char* p, const char* end) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* stop = lf ? static_cast<const char*>(lf) : end;
    // A CR ends a line too (old Mac files); CR LF is one end.
    const void* cr = std::memchr(p, '\r', static_cast<std::size_t>(stop - p));
    return cr ? static_cast<const char*>(cr) : stop;
}

// Where the line after the line end at e starts.
inline const char* after_line_end(const char* e, const char* end) {
    if (e == end) return end;
    return *e == '\r' && e + 1 < end && e[1] == '\n' ? e + 2 : e + 1;
}

inline const char* next_line(const char* p, const char* end) {
    return after_line_end(line_end(p, end), end);
}

// A number at p (after blanks), as float: a leading '+' is taken, as is
// everything from_chars reads. Null when there is none; otherwise where it
// stopped, which must be a blank, a line end or `end`.
template <class T> inline const char* read_number(const char* p, const char* end, T& out) {
    p = skip_blanks(p, end);
    if (p < end && *p == '+') ++p;
    auto [stop, error] = std::from_chars(p, end, out);
    if (error == std::errc::result_out_of_range) {
        // Beyond the type's range: what a wider type rounds to (infinite, or
        // zero), rather than the unchanged value from_chars leaves.
        long double wide;
        const auto [wide_stop, wide_error] = std::from_chars(p, end, wide);
        if (wide_error != std::errc()) return nullptr;
        out = static_cast<T>(wide), stop = wide_stop;
    } else if (error != std::errc()) {
        return nullptr;
    }
    if (stop < end && !is_space(*stop)) return nullptr;
    return stop;
}

// A whole number at p (after blanks), with an optional sign.
inline const char* read_integer(const char* p, const char* end, int64_t& out) {
    p = skip_blanks(p, end);
    if (p < end && *p == '+') ++p;
    const auto [stop, error] = std::from_chars(p, end, out);
    if (error != std::errc()) return nullptr;
    return stop;
}

// "line N" of the byte at `at`, counting from 1.
inline std::string line_of(const char* begin, const char* at) {
    std::size_t line = 1;
    for (const char* p = begin; p < at; ++p)
        if (*p == '\n' || (*p == '\r' && (p + 1 == at || p[1] != '\n'))) ++line;
    return "line " + std::to_string(line);
}

} // namespace engine::formats
