// Profile (INI) files: one key a call, with the Windows profile semantics the
// settings file relies on.
//
//   profile_set(ini, "All", "Left", " 300");          // line "Left= 300"
//   int left = std::stoi(profile_get(ini, "All", "Left", "300"));
//
// - A missing file, section or key gives the default; a key present with an
//   empty value gives the empty text.
// - Section and key names match without regard to ASCII case. Keys and values
//   are read trimmed of surrounding blanks and tabs; "\n" and "\r\n" line ends
//   both work. Lines before the first section header belong to no section.
//   When a section appears more than once, the first line holding the key wins.
// - Writing puts the line "key=value" exactly as given: in place of the first
//   matching key line, or else after the last key line of the section's first
//   header (before any blank or comment lines that end the section), or else
//   in a new section at the end of the file. New lines take the line end the
//   file already uses. Other sections, unknown keys and comment lines (";" or
//   "#" first) stay as they are.
// - A write replaces the file atomically (a temporary file beside it, then a
//   rename) and keeps its permission bits, so a failed write leaves the old
//   file whole and no temporary file behind. A symbolic link is written
//   through. A file that is not writable (read-only) is left alone.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The value of `key` in `section`, cut to at most capacity - 1 bytes (never
// inside a UTF-8 sequence), as a buffer of `capacity` bytes would hold it.
// The default is cut the same way.
std::string profile_get(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view fallback, std::size_t capacity = 260);

// Writes one key; returns false when the file cannot be read or written, and
// for names or values that would break the file's lines: a line break in any
// of them, an empty section or key, "]" in the section, "=" in the key, or a
// key beginning with "[", ";" or "#". The file is then unchanged.
bool profile_set(const std::string& path, std::string_view section, std::string_view key,
                 std::string_view value);

} // namespace platform
