// The ASCII form: "solid", then seven lines a facet ("facet", "outer loop",
// three "vertex" lines, "endloop", "endfacet").
#pragma once

#include "load_result.h"
#include "store.h"

#include <string_view>

namespace engine::stl {

// Replaces the model with the facets of the ASCII file at `path`; failures
// carry kAsciiPrefix. A file that turns out to be binary after all goes to
// the binary reader.
LoadResult read_ascii(Store& s, std::string_view path, const ModelInputs& inputs);

} // namespace engine::stl
