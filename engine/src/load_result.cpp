/*
 * Turns one finished load result into either message-box text or a fixed-size C record; the two
 * paths share no state.
 */
#include "load_result.h"

#include <algorithm>
#include <cstring>
#include <platform/services.h>
#include <platform/text_field.h>

namespace engine {

std::string box_text(const LoadResult& result, std::string_view path) {
    if (result.box_prefix.empty()) return {};
    std::string text;
    // The 4 counts the two CR LF pairs, so the appends fit without reallocating.
    text.reserve(result.box_prefix.size() + result.message.size() + path.size() + 4);
    text.append(result.box_prefix).append("\r\n").append(result.message).append("\r\n");
    return text.append(path);
}

void show_load_box(const LoadResult& result, std::string_view path) {
    constexpr uint32_t kFlags = KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND;
    // Empty text means no box: box_text gives that only for an empty prefix.
    if (const std::string text = box_text(result, path); !text.empty())
        platform::message_box(text, {}, kFlags);
}

void fill_load_record(const LoadResult& result, kelvra_load_result& record) {
    // These zeros also terminate the message, since the copy below adds no NUL.
    std::memset(&record, 0, sizeof record);
    record.status = result.status;
    record.facets_held = result.held;
    record.facets_announced = result.announced;
    // One byte is held back for that terminator.
    const std::size_t length =
        platform::utf8_prefix_length(result.message, sizeof record.message - 1);
    std::memcpy(record.message, result.message.data(), length);
}

} // namespace engine
