// Profile (INI) files: one key a call, with the Windows profile semantics the
// settings file relies on.
//
// - A missing file, section or key gives the default; a key present with an
//   empty value gives the empty text.
// - Section and key names match without regard to ASCII case.
// - Writing replaces the first matching key's value in place, or appends the
//   key after the last key line of its section, or appends the section at the
//   end of the file. Other sections, unknown keys and comment lines (";" or
//   "#" first) stay as they are.
// - A write replaces the file atomically (a temporary file beside it, then a
//   rename), so a failed write leaves the old file whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of `key` in `section`, cut to at most capacity - 1 bytes (never
// inside a UTF-8 sequence), as a buffer of `capacity` bytes would hold it.
std::string profile_get(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, std::size_t capacity = 260);

// Writes one key; returns false when the file cannot be written.
bool profile_set(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);

} // namespace platform
