/*
 * Brings a model file from its path into the store. load_model_file looks at the kind first: STL
 * goes to the STL reader, and so does a file that will not open, so that its error is reported
 * there. The other formats are mapped into memory, parsed into an indexed Mesh and copied over by
 * fill_store. The store is touched only after the parse has succeeded, so a broken file of these
 * formats leaves the earlier model in place.
 */
#include "load.h"

#include "readers.h"
#include "stl/file.h"
#include "stl_reader.h"

#include <cerrno>
#include <new>
#include <omp.h>
#include <sys/mman.h>
#include <vector>

namespace engine::formats {

namespace {

// The file's bytes, mapped for reading.
class Mapped {
  public:
    ~Mapped() {
        if (data_ != nullptr) ::munmap(data_, size_);
    }
    bool map(int fd, std::size_t size) {
        // mmap refuses a length of 0, so an empty file counts as mapped without a mapping. data()
        // then gives an empty text instead of null, and the destructor has nothing to unmap.
        if (size == 0) return true;
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (p == MAP_FAILED) return false;
        data_ = p, size_ = size;
        return true;
    }
    const char* data() const { return data_ ? static_cast<const char*>(data_) : ""; }
    std::size_t size() const { return size_; }

  private:
    void* data_ = nullptr;
    std::size_t size_ = 0;
};

// Leaves out the vertices no triangle uses (an OBJ's lines and points, a
// PLY's stray vertices), so that they neither show as points nor stretch
// the model's reach.
void drop_unused_vertices(Mesh& mesh) {
    const std::size_t n = mesh.vertex_count();
    // Serves twice: first as a mark for each vertex in use, then as its new index. With four
    // vertices and the corners 0, 2, 3 the marks 1, 0, 1, 1 become 0, UINT32_MAX, 1, 2. The
    // corners must already be below n.
    std::vector<uint32_t> map(n, 0);
    for (uint32_t c : mesh.corners) map[c] = 1;
    std::size_t used = 0;
    for (uint32_t& m : map) m = m ? static_cast<uint32_t>(used++) : UINT32_MAX;
    if (used == n) return;
    // Moving the vertices within the same array works because a new index is never above the old
    // one. Going upwards, each write lands on a place already read.
    for (std::size_t i = 0; i < n; ++i)
        if (map[i] != UINT32_MAX)
            for (int c = 0; c < 3; ++c) mesh.xyz[3 * map[i] + c] = mesh.xyz[3 * i + c];
    mesh.xyz.resize(3 * used);
    for (uint32_t& c : mesh.corners) c = map[c];
}

} // namespace

// On failure open_error holds the message and the kind is none. A null open_error with none means
// that the file was read but not recognised, so callers must look at open_error first.
Kind kind_of_file(std::string_view path, const char*& open_error) {
    stl::File file;
    open_error = stl::open_model(path, file);
    if (open_error != nullptr) return Kind::none;
    std::vector<unsigned char> head(
        static_cast<std::size_t>(std::min<uint64_t>(file.size, kHeadBytes)));
    if (!stl::read_at(file.fd, head.data(), head.size(), 0)) {
        open_error = stl::kDeviceError;
        return Kind::none;
    }
    return kind_of(reinterpret_cast<const char*>(head.data()), head.size(), file.size, path);
}

ReadResult read_mesh(Kind kind, const char* data, std::size_t size, Mesh& out) {
    switch (kind) {
    case Kind::obj:
        return read_obj(data, size, out);
    case Kind::ply:
        return read_ply(data, size, out);
    case Kind::off:
        return read_off(data, size, out);
    case Kind::three_mf:
        return read_3mf(data, size, out);
    // load_model_file deals with these two before a mesh is read. The answer below is for a caller
    // that passes them all the same.
    case Kind::stl:
    case Kind::none:
        break;
    }
    return broken("no reader for this kind");
}

bool fill_store(Store& s, Mesh& mesh, const ModelInputs& inputs) {
    drop_unused_vertices(mesh);
    const auto points = static_cast<int64_t>(mesh.vertex_count());
    const auto triangles = static_cast<int64_t>(mesh.triangle_count());
    if (!resize_store(s, points, triangles, inputs.notify_window)) return false;
    // A window procedure that built another model inside UM_MODEL_CHANGED
    // keeps it.
    if (s.point_count != points || s.triangle_count != triangles) return true;
    // Set after resize_store, once it is certain that the store holds this model. A mesh that is
    // not in millimetres leaves the units as they stand here.
    if (mesh.millimetres) s.units = KELVRA_UNITS_MILLIMETRES;
    PointRecord* p = s.points.data();
    TriangleRecord* t = s.triangles.data();
    const float* xyz = mesh.xyz.data();
    const uint32_t* corners = mesh.corners.data();
#pragma omp parallel for schedule(static) if (points > (1 << 16))
    // Mesh vertices count from 0 and the store's records from 1, so vertex 0 goes into record 1.
    // Each turn writes a record of its own, which lets the threads work without locks.
    for (int64_t i = 0; i < points; ++i)
        p[i + 1].X = xyz[3 * i], p[i + 1].Y = xyz[3 * i + 1], p[i + 1].Z = xyz[3 * i + 2];
#pragma omp parallel for schedule(static) if (triangles > (1 << 16))
    for (int64_t i = 0; i < triangles; ++i) {
        // The corners shift by one along with the points: 0, 1, 2 become 1, 2, 3.
        t[i + 1].P1 = static_cast<int32_t>(corners[3 * i] + 1);
        t[i + 1].P2 = static_cast<int32_t>(corners[3 * i + 1] + 1);
        t[i + 1].P3 = static_cast<int32_t>(corners[3 * i + 2] + 1);
    }
    // Comes after both loops, when all coordinates and corners are in place.
    finish_model(s, inputs.gradient_dir);
    return true;
}

LoadResult load_mesh_file(Store& s, std::string_view path, Kind kind, const ModelInputs& inputs) {
    stl::File file;
    if (const char* error = stl::open_model(path, file))
        return failed(KELVRA_LOAD_FILE_ERROR, {}, error);
    Mapped bytes;
    // errno is read straight after the failed mmap, before another call can change it, to tell
    // lack of memory from a file error.
    if (!bytes.map(file.fd, static_cast<std::size_t>(file.size)))
        return errno == ENOMEM ? failed(KELVRA_LOAD_NO_MEMORY, {}, stl::kOutOfMemory)
                               : failed(KELVRA_LOAD_FILE_ERROR, {}, stl::kDeviceError);
    // The mapping outlives the descriptor, so the file need not stay open during the parse.
    file.close();
    // The mesh's vectors grow with the file, and running out of memory there must end in the same
    // result as a reader's own no_memory.
    try {
        Mesh mesh;
        const ReadResult read = read_mesh(kind, bytes.data(), bytes.size(), mesh);
        if (read.status == ReadStatus::no_memory)
            return failed(KELVRA_LOAD_NO_MEMORY, {}, stl::kOutOfMemory);
        if (!read.ok()) return failed(KELVRA_LOAD_BROKEN, {}, read.message);
        if (!fill_store(s, mesh, inputs))
            return failed(KELVRA_LOAD_NO_MEMORY, {}, stl::kOutOfMemory);
        // The count is that of the mesh just read, even when fill_store has left another model in
        // place.
        return loaded(static_cast<int64_t>(mesh.triangle_count()));
    } catch (const std::bad_alloc&) {
        return failed(KELVRA_LOAD_NO_MEMORY, {}, stl::kOutOfMemory);
    }
}

LoadResult probe_model_file(std::string_view path) {
    const char* open_error = nullptr;
    const Kind kind = kind_of_file(path, open_error);
    // The engine:: prefix matters: without it the name would find this same function, which would
    // call itself without end.
    if (open_error != nullptr || kind == Kind::stl) return engine::probe_model_file(path);
    if (kind == Kind::none) return failed(KELVRA_LOAD_NOT_A_MODEL, {}, kNotAModel);
    // Only the beginning has been looked at, so no triangles are counted, and a file damaged
    // further on still passes the probe.
    return loaded(0);
}

LoadResult load_model_file(Store& s, std::string_view path, const ModelInputs& inputs) {
    const char* open_error = nullptr;
    const Kind kind = kind_of_file(path, open_error);
    if (open_error != nullptr || kind == Kind::stl) return load_object_from_file(s, path, inputs);
    if (kind == Kind::none) return failed(KELVRA_LOAD_NOT_A_MODEL, {}, kNotAModel);
    return load_mesh_file(s, path, kind, inputs);
}

} // namespace engine::formats
