// Fixed-size text fields (260 bytes in the records) holding UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

inline constexpr std::size_t kTextFieldSize = 260;

// The longest prefix of `text` of at most `max_bytes` bytes that does not end
// inside a UTF-8 sequence. A sequence is a lead byte and the continuation
// bytes that follow it, up to as many as the lead announces; any other byte
// (invalid, or a stray continuation byte) is a character of its own.
std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes);

// Copies `text` into a field of `size` bytes: at most size - 1 bytes, never
// cut inside a UTF-8 sequence, NUL-terminated, the rest zeroed.
void copy_to_field(char* field, std::size_t size, std::string_view text);

template <std::size_t N> void copy_to_field(char (&field)[N], std::string_view text) {
    copy_to_field(field, N, text);
}

// The text of a field: up to its first NUL, or all `size` bytes.
std::string_view field_text(const char* field, std::size_t size);

template <std::size_t N> std::string_view field_text(const char (&field)[N]) {
    return field_text(field, N);
}

} // namespace platform
