// Handle numbers shared by windows and device contexts.
#pragma once

#include <cstdint>

namespace platform::detail {

// The next handle number: never 0, and one number is handed out once per
// 2^32 calls, so a destroyed handle stays unknown for a long time. Windows and
// contexts draw from the same counter, so a handle of one kind is never
// mistaken for the other. Callers still skip numbers their own table holds.
__attribute__((visibility("hidden"))) uint32_t next_handle();

} // namespace platform::detail
