// Closed, consistently wound test models: a torus cut into a grid of quads,
// two facets each, every facet turning counter-clockwise seen from outside.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

// Writes a torus of about `facets` facets (exactly 2 * around * across, the
// grid chosen near `facets`) as binary or ASCII STL. Returns the facet count
// written, 0 when the file cannot be written.
int64_t write_torus(const std::string& path, int64_t facets, bool ascii);

} // namespace bench
