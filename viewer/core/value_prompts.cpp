/*
 * Asks for a number in an input box and stores it only if the answer holds one. The integer and
 * float prompts both go through value_prompt, which limits the texts, places the box and calls the
 * user interface. An empty answer stands for a cancelled box or an absent callback.
 */
#include "core/value_prompts.h"

#include "settings/number_format.h"
#include "settings/settings.h"

#include <algorithm>
#include <platform/text_field.h>

namespace viewer {
namespace {

constexpr int32_t kOffset = 100;
constexpr std::size_t kTitleLimit = 60, kDefaultLimit = 256, kAnswerLimit = 255;

// Limits count bytes, so the cut ends where utf8_prefix_length says rather than inside a
// character.
std::string cut(std::string text, std::size_t limit) {
    text.resize(platform::utf8_prefix_length(text, limit));
    return text;
}

} // namespace

std::optional<Point> prompt_position(Rect window) {
    // The sum is 64-bit because a coordinate near the int32_t maximum would overflow. A window at
    // 32667 still gives 32767; at 32668 the box is centred.
    const int64_t x = int64_t{window.x} + kOffset, y = int64_t{window.y} + kOffset;
    if (x < 0 || x > 32767 || y < 0 || y > 32767) return std::nullopt;
    return Point{static_cast<int32_t>(x), static_cast<int32_t>(y)};
}

std::string value_prompt(Viewer& v, std::string title, std::string prompt, std::string default_text,
                         std::function<bool(const std::string&)> accepts) {
    if (!v.ui.value_prompt) return {};
    PromptRequest request;
    request.title = cut(std::move(title), kTitleLimit);
    request.prompt = cut(std::move(prompt), kDefaultLimit);
    request.default_text = cut(std::move(default_text), kDefaultLimit);
    if (accepts)
        request.accepts = std::move(accepts);
    else
        request.accepts = [](const std::string& text) { return has_leading_number(text); };
    // Without a window_rect callback the empty rectangle puts the box at 100, 100.
    request.position = prompt_position(v.ui.window_rect ? v.ui.window_rect() : Rect{});
    return cut(v.ui.value_prompt(request), kAnswerLimit);
}

bool prompt_integer(Viewer& v, std::string title, std::string_view unit, int32_t& value,
                    int32_t lowest) {
    const std::string prompt = std::string(unit) + ", " + std::to_string(lowest) + " or more";
    const std::string answer = value_prompt(v, std::move(title), prompt, text_form(value));
    if (!has_leading_number(answer)) return false;
    // With a lowest of 1, an answer of 0 is stored as 1 rather than refused.
    value = std::max(setting_int(answer), lowest);
    return true;
}

bool prompt_float(Viewer& v, std::string title, float& value) {
    const std::string answer =
        value_prompt(v, std::move(title), "Radians, any number", text_form(value));
    if (!has_leading_number(answer)) return false;
    value = setting_float(answer);
    return true;
}

} // namespace viewer
