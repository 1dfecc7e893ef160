// Loading a model file of any kind the engine reads (kelvra_load_file): STL
// through the STL reader, exactly; the other kinds mapped, read by their
// reader, and put into the store and finished as the STL reader finishes its
// models. Shows no message box.
#pragma once

#include "kind.h"
#include "load_result.h"
#include "mesh.h"
#include "store.h"

#include <string>
#include <string_view>

namespace engine::formats {

// What a file of no kind the engine reads is told.
inline constexpr const char* kNotAModel =
    "not a 3D model Kelvra can read (STL, 3MF, OBJ, PLY, OFF)";

// The model in the file at `path`, whatever its kind; a file that cannot be
// opened goes to the STL reader, which says why as it always has.
LoadResult load_model_file(Store& s, std::string_view path, const ModelInputs& inputs);

// The kind of the file at `path`; none with `open_error` set when it cannot
// be opened or read (the STL reader's descriptions: "File not found", ...).
Kind kind_of_file(std::string_view path, const char*& open_error);

// What kelvra_probe_file tells of the file without touching the store: the
// STL reader's judgement of an STL file's size against its count; a file of
// another kind is OK here (its size says nothing of its facets), one of no
// kind is not a model.
LoadResult probe_model_file(std::string_view path);

// Reads the file (of `kind`, not STL) and, when it is whole, replaces the
// model with its mesh; otherwise the store is left as it was.
LoadResult load_mesh_file(Store& s, std::string_view path, Kind kind, const ModelInputs& inputs);

// Replaces the model with the mesh: its vertices become the points (those no
// triangle uses are left out), its triangles the triangles, and the model is
// finished. False when the store cannot be made ("Out of memory").
bool fill_store(Store& s, Mesh& mesh, const ModelInputs& inputs);

// The reader of a kind, on the bytes of a whole file.
ReadResult read_mesh(Kind kind, const char* data, std::size_t size, Mesh& out);

} // namespace engine::formats
