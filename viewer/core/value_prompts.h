// The value prompts of commands 535 to 538: the narrow input box placed
// beside the main window, its answer read by the settings file's number rule.
#pragma once

#include "core/viewer.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace viewer {

// Where the box's top-left corner goes for a main window whose outer
// rectangle is `window`: 100, 100 from its corner when both coordinates then
// lie in 0..32767; nothing (centred on the screen) otherwise.
std::optional<Point> prompt_position(Rect window);

// The answer, at most 255 bytes; empty when cancelled or answered with
// nothing. `prompt` says what the box takes; OK takes only a text that holds
// a number.
std::string value_prompt(Viewer& v, std::string title, std::string prompt, std::string default_text,
                         std::function<bool(const std::string&)> accepts = {});

// An integer setting: its text form as the default; the answer's leading
// number rounded (halves to even) and raised to `lowest`. False, and `value`
// unchanged, when the answer is empty or holds no number. `unit` names what
// the number counts ("Pixels").
bool prompt_integer(Viewer& v, std::string title, std::string_view unit, int32_t& value,
                    int32_t lowest);
// A single-precision angle in radians, kept as answered.
bool prompt_float(Viewer& v, std::string title, float& value);

} // namespace viewer
