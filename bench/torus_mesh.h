// The benchmarks' torus as a mesh of shared vertices, written as OBJ, binary
// PLY or 3MF: the kinds beside STL that kelvra-info is timed on.
#pragma once

#include <cstdint>
#include <string>

namespace bench {

enum class MeshKind { obj, ply, three_mf };

// Writes a torus of about `facets` triangles on a grid of shared vertices.
// Returns the facets written, 0 when the file cannot be written.
int64_t write_torus_mesh(const std::string& path, int64_t facets, MeshKind kind);

} // namespace bench
