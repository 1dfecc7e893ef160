// Reading STL files into the store.
#pragma once

#include "load_result.h"
#include "store.h"

#include <cstddef>
#include <string_view>

namespace engine {

// Replaces the model with the facets of the file at `path` (ASCII or binary,
// decided by its first five bytes) and says what it found; shows nothing.
// The wait cursor is the caller's.
LoadResult load_object_from_file(Store& s, std::string_view path, const ModelInputs& inputs);

// What load_object_from_file would say of the file's size against the facet
// count it declares, from its header alone, the store not touched.
LoadResult probe_model_file(std::string_view path);

// The size of the pieces an ASCII file is cut into for the threads; 0 restores
// the default. Tests make it small so that every piece border gets crossed.
void set_reader_chunk_bytes(std::size_t bytes);

// Whether the ASCII sweep may use the wider vectors of the processor it runs
// on (the default); tests turn it off to check the baseline path.
void set_reader_wide_sweep(bool allowed);
// Whether this processor has those vectors: without them both settings take
// the baseline path.
bool reader_has_wide_sweep();

} // namespace engine
