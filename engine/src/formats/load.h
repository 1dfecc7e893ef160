// Loading a file of a kind beside STL into the store: the file mapped, its
// reader run, the mesh put into the store and finished as the STL reader
// finishes its models. Shows no message box.
#pragma once

#include "kind.h"
#include "mesh.h"
#include "store.h"

#include <string>
#include <string_view>

namespace engine::formats {

struct Loaded {
    ReadStatus status = ReadStatus::ok;
    bool file_error = false; // the file could not be opened or read
    std::string message;     // what and where, without the path
    int64_t facets = 0;      // in the store now
};

// The kind of the file at `path`; none with `open_error` set when it cannot
// be opened or read (the STL reader's descriptions: "File not found", ...).
Kind kind_of_file(std::string_view path, const char*& open_error);

// Reads the file (of `kind`, not STL) and, when it is whole, replaces the
// model with its mesh; otherwise the store is left as it was.
Loaded load_mesh_file(Store& s, std::string_view path, Kind kind, const ModelInputs& inputs);

// Replaces the model with the mesh: its vertices become the points (those no
// triangle uses are left out), its triangles the triangles, and the model is
// finished. False when the store cannot be made ("Out of memory").
bool fill_store(Store& s, Mesh& mesh, const ModelInputs& inputs);

// The reader of a kind, on the bytes of a whole file.
ReadResult read_mesh(Kind kind, const char* data, std::size_t size, Mesh& out);

} // namespace engine::formats
