// How far a binary file's facet count can be trusted: no further than the
// file's size allows. A short file holds fewer facets than it announces (a
// save caught half way); a count of four text bytes in a file far shorter
// than it says is a text file, not a binary model.
#pragma once

#include "load_result.h"

#include <cstdint>
#include <string_view>

namespace engine::stl {

// What a binary file of `size` bytes holds against the count in its 84-byte
// `head` (bytes past the end read as zeros): OK, TRUNCATED with the facets
// held, or NOT_A_MODEL (a text count; an empty file or one that ends inside
// its header, which holds no facet). held and announced are set in each.
LoadResult judge_declared_count(uint64_t size, const unsigned char* head);

// The same for the file at `path`, read no further than its header and the
// store not touched; an ASCII file (its first word "solid") is OK here, as
// its size says nothing of its facets. FILE_ERROR when it cannot be read.
LoadResult probe_declared_count(std::string_view path);

struct File;

// Opens the file at `path` and reads its 84-byte header into `head`: OK, or
// FILE_ERROR with the reason (the file then closed).
LoadResult open_with_header(std::string_view path, File& file, unsigned char* head);

inline constexpr const char* kNotAnStlFile = "Not an STL file";

} // namespace engine::stl
