// The value prompt's input box, built at its final layout in pixels: a box
// 200 pixels wide with the edit field at the left, the prompt text (the unit
// and range) above it, and OK and Cancel stacked at the right. OK is
// unavailable while the request does not accept the text.
//
// The box has no owner and is not modal: while it waits for its answer in a
// local event loop, the main window, its timer and its commands go on, and a
// second prompt may open over the first.
#pragma once

#include "core/ui.h"

#include <string>

namespace viewer_qt {

inline constexpr const char* kValuePromptName = "valuePrompt";

// OK or Enter: the edit field's text, at most 255 characters; Cancel,
// Escape, the close box or the application ending: the empty text.
std::string ask_value(const viewer::PromptRequest& request);

} // namespace viewer_qt
