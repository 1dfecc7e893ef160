// The readers of the formats beside STL: each takes the whole file's bytes
// and fills a mesh, or says what is wrong and where (a line, a byte, an
// element). None trusts a count beyond what the file's size can hold.
#pragma once

#include "mesh.h"

#include <cstddef>

namespace engine::formats {

// OBJ: "v" and "f" records; polygons cut into triangles; everything else
// (groups, materials, texture and normal records, lines, points) passed by.
ReadResult read_obj(const char* data, std::size_t size, Mesh& out);

// PLY: ASCII, binary little- and big-endian; the vertex element's x, y, z
// and the face element's vertex_indices (or vertex_index) lists.
ReadResult read_ply(const char* data, std::size_t size, Mesh& out);

// OFF, COFF, NOFF and the like: counts, vertices, polygons; comments.
ReadResult read_off(const char* data, std::size_t size, Mesh& out);

// Whether the first line opens with an OFF header word.
bool is_off_header(const char* data, const char* end);

// 3MF: the build's items, their objects' meshes and components, each under
// its transforms, in millimetres.
ReadResult read_3mf(const char* data, std::size_t size, Mesh& out);

} // namespace engine::formats
