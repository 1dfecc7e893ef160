#include <cstring>
#include <platform/text_field.h>

namespace platform {

namespace {

bool is_continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// How many continuation bytes a lead byte announces; 0 for ASCII and for
// bytes that cannot start a sequence (those stand alone).
int continuations_announced(unsigned char byte) {
    if (byte >= 0xC2 && byte <= 0xDF) return 1;
    if (byte >= 0xE0 && byte <= 0xEF) return 2;
    if (byte >= 0xF0 && byte <= 0xF4) return 3;
    return 0;
}

} // namespace

std::size_t utf8_prefix_length(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) return text.size();
    // Every byte that is not a continuation byte starts a character, so only
    // a lead byte within three bytes before the cut can have its sequence
    // cut; the sequence is its lead plus the continuation bytes actually
    // following, up to the number the lead announces.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    for (std::size_t back = 1; back <= 3 && back <= max_bytes; ++back) {
        const std::size_t lead = max_bytes - back;
        if (is_continuation(byte(lead))) continue;
        const int announced = continuations_announced(byte(lead));
        std::size_t length = 1;
        while (length <= std::size_t(announced) && lead + length < text.size() &&
               is_continuation(byte(lead + length)))
            ++length;
        return lead + length > max_bytes ? lead : max_bytes;
    }
    return max_bytes;
}

void copy_to_field(char* field, std::size_t size, std::string_view text) {
    if (size == 0) return;
    const std::size_t length = utf8_prefix_length(text, size - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, size - length);
}

std::string_view field_text(const char* field, std::size_t size) {
    return std::string_view(field, strnlen(field, size));
}

} // namespace platform
