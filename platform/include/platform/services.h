// The platform services the engine and the viewer call on, for C++ code.
// Clients outside this project use the C interface in <kelvra/platform.h>.
#pragma once

#include <cstdint>
#include <kelvra/platform.h>
#include <string>
#include <string_view>

namespace platform {

// Shows a message box through the installed hook (an empty caption reaches
// it as NULL), or writes `text` and a newline to standard error when none is
// installed. Returns the button pressed (1 = OK).
int message_box(std::string_view text, std::string_view caption, uint32_t flags);

enum class Cursor : int32_t { None = KELVRA_CURSOR_NONE, Wait = KELVRA_CURSOR_WAIT };
// Asks the host to change the mouse cursor; ignored without a hook.
void set_cursor(Cursor cursor);

// High-resolution monotonic counter (CLOCK_MONOTONIC in nanoseconds) and its
// ticks per second (1e9).
int64_t counter_now();
int64_t counter_frequency();

} // namespace platform
