// Which kind of model a file holds, from its first bytes, its size and, when
// they do not tell, its name's extension.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace engine::formats {

enum class Kind { none, stl, three_mf, obj, ply, off };

// In this order: a zip archive is 3MF; what the STL reader takes as STL (it
// begins with "solid", or its size is 84 + 50 n for the count n at byte 80)
// is STL; then a first line "ply"; an OFF header; lines of OBJ records with
// a vertex among them; then the extension. `head` is the file's beginning
// (its first 64 KiB or all of it), `size` the whole file's.
Kind kind_of(const char* head, std::size_t head_size, uint64_t size, std::string_view path);

// How much of the beginning kind_of wants to see.
inline constexpr std::size_t kHeadBytes = 64 * 1024;

// The kind an extension names (".stl", ".3mf", ... in any case), or none.
Kind kind_of_extension(std::string_view path);

// "STL", "3MF", "OBJ", "PLY", "OFF".
const char* kind_name(Kind kind);

} // namespace engine::formats
