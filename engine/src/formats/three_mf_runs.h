// The long runs of vertices and triangles of a 3MF model part, read on every
// core: each run's inside is cut at element starts into pieces, and each
// piece is parsed by an expat parser of its own inside a wrapper element of
// the core namespace. The rest of the part is then read by one parser, fed
// the text without the runs' insides (PartReader::use_runs).
//
// Cutting at a '<' is safe only where every '<' opens markup and no name
// depends on what came before: a text with comments, CDATA, a document type,
// processing instructions past the declaration, or a namespace other than
// the core one declared as the default, is not cut, and neither is a run
// whose pieces do not all read (the part is then read whole, which says
// what is wrong and where).
#pragma once

#include "three_mf_model.h"

#include <cstddef>
#include <vector>

namespace engine::formats::three_mf {

// The runs of at least `least` bytes, read; false when the text cannot be
// cut (see above) or a piece does not read.
bool read_runs(const char* text, std::size_t size, std::vector<Run>& runs,
               std::size_t least = std::size_t{1} << 20);

} // namespace engine::formats::three_mf
