// Profile (INI) files, with the Windows profile semantics the settings file
// relies on: one key a call, or a whole section read and written at once.
//
//   profile_set(ini, "All", "Left", " 300");          // line "Left= 300"
//   int left = std::stoi(profile_get(ini, "All", "Left", "300"));
//
//   const ProfileSection all = profile_read_section(ini, "All");
//   int top = std::stoi(profile_get(all, "Top", "300"));
//   std::string why;
//   if (!profile_write(ini, "All", {{"Left", " 300"}, {"Top", " 20"}}, &why)) ...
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
//   through, a dangling one by creating its target. A file that is not
//   writable (read-only) is left alone, and so is anything that is not a
//   regular file. Temporary files of ours whose writer is no longer running
//   (killed during a write) are removed on the next write beside them.
// - A pipe, device or socket is never opened in a way that could block, and
//   never read: it reads as a file that cannot be read.
// - Reading a section and writing many keys each take time linear in the
//   file's size.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

// Every key of one section, read in one pass.
struct ProfileSection {
    bool readable = false; // the file exists and could be read
    // By key name in ASCII lower case: the value of the first line holding it.
    std::unordered_map<std::string, std::string> values;
};
ProfileSection profile_read_section(const std::string& path, std::string_view section);
// Several sections, in the order named, read in one pass.
std::vector<ProfileSection> profile_read_sections(const std::string& path,
                                                  std::span<const std::string_view> sections);

// profile_get on a section read before.
std::string profile_get(const ProfileSection& section, std::string_view key,
                        std::string_view fallback, std::size_t capacity = 260);

struct ProfileEntry {
    std::string_view key, value;
};

// Writes every entry as one profile_set each would, in order, but in one
// replacement of the file: all of them or, on any failure, none. Entries
// profile_set would refuse are left out. False on failure, with `why` (when
// given) saying what went wrong in a few words ("No space left on device").
bool profile_write(const std::string& path, std::string_view section,
                   std::span<const ProfileEntry> entries, std::string* why = nullptr);
// The entries of several sections, written in that order in one replacement.
struct ProfileSectionEntries {
    std::string_view section;
    std::span<const ProfileEntry> entries;
};
bool profile_write(const std::string& path, std::span<const ProfileSectionEntries> sections,
                   std::string* why = nullptr);
// The same, but only to a file that is missing, empty or holds a section
// named `own` already (written through a link as above): any other file is
// another program's, and refused ("it is not a settings file").
bool profile_write_own(const std::string& path, std::string_view own,
                       std::span<const ProfileSectionEntries> sections, std::string* why = nullptr);
inline bool profile_write(const std::string& path, std::string_view section,
                          std::initializer_list<ProfileEntry> entries, std::string* why = nullptr) {
    return profile_write(path, section,
                         std::span<const ProfileEntry>(entries.begin(), entries.size()), why);
}

} // namespace platform
