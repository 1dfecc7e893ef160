// A binary STL file read straight into the report's arrays, never into the
// model store: the points and triangles a viewer keeps take 156 bytes a
// facet, the report's mesh 12 and 12 a vertex.
#include "report/mesh_job.h"

#include "report/edges.h"
#include "report/vertices.h"
#include "stl/binary.h"
#include "stl/declared_count.h"
#include "stl/file.h"

#include <atomic>
#include <cstring>
#include <omp.h>
#include <vector>

namespace engine {

namespace {

using namespace report;

constexpr int64_t kPieceFacets = 8192;
constexpr int64_t kAhead = 6; // facets between a slot's prefetch and its use

// Every facet record's corners into the mesh, in parallel pieces, each read
// into its thread's buffer (bytes beyond the end of the file read as
// zeros, as the model reader has them). False on a read error.
bool read_corners(const stl::File& file, IndexedMesh& mesh, VertexTable& table) {
    const int64_t n = mesh.facets;
    const int64_t pieces = (n + kPieceFacets - 1) / kPieceFacets;
    uint32_t* corners = mesh.corners.get();
    std::atomic<bool> failed{false};
#pragma omp parallel if (pieces > 1)
    {
        std::vector<unsigned char> records(stl::kRecordBytes * kPieceFacets);
        VertexTable::Ids ids;
#pragma omp for schedule(monotonic : dynamic, 1)
        for (int64_t k = 0; k < pieces; ++k) {
            const int64_t first = k * kPieceFacets, last = std::min(n, first + kPieceFacets);
            const uint64_t begin =
                stl::kHeaderBytes + stl::kRecordBytes * static_cast<uint64_t>(first);
            const auto length = static_cast<std::size_t>(stl::kRecordBytes * (last - first));
            if (begin >= file.size)
                std::memset(records.data(), 0, length);
            else if (!stl::read_at(file.fd, records.data(), length, begin))
                failed.store(true, std::memory_order_relaxed);
            auto corners_of = [&](int64_t f, float(&v)[9]) {
                std::memcpy(v, records.data() + stl::kRecordBytes * (f - first) + 12, sizeof v);
            };
            for (int64_t f = first; f < last; ++f) {
                float v[9];
                // The table's slots of a facet a few ahead, asked for now.
                if (f + kAhead < last) {
                    corners_of(f + kAhead, v);
                    for (int c = 0; c < 3; ++c)
                        table.prefetch(key_of(v[3 * c], v[3 * c + 1], v[3 * c + 2]));
                }
                corners_of(f, v);
                for (int c = 0; c < 3; ++c) {
                    const Key key = key_of(v[3 * c], v[3 * c + 1], v[3 * c + 2]);
                    corners[3 * f + c] = finite_key(key) ? table.vertex_of(key, ids) : kNone;
                }
            }
        }
    }
    return !failed.load();
}

} // namespace

LoadResult read_binary_job(std::string_view path, MeshJob& job) {
    using namespace stl;
    File file;
    unsigned char head[kHeaderBytes];
    if (LoadResult opened = open_with_header(path, file, head); opened.status != KELVRA_LOAD_OK)
        return opened;
    // What the file holds, whatever its count says.
    const LoadResult judged = stl::judge_declared_count(file.size, head);
    if (judged.status == KELVRA_LOAD_NOT_A_MODEL) return file.close(), judged;
    const int64_t n = judged.held;
    IndexedMesh& mesh = job.mesh;
    mesh.facets = n;
    VertexTable table;
    if (n > kMostFacets || !mesh.corners.allocate(static_cast<std::size_t>(3 * n)) ||
        !table.start(3 * n, omp_get_max_threads(), mesh)) {
        mesh = {};
        return fail(file, KELVRA_LOAD_NO_MEMORY, kBinaryPrefix, kOutOfMemory);
    }
    const bool read = read_corners(file, mesh, table);
    table.finish();
    file.close();
    if (!read) {
        mesh = {};
        return failed(KELVRA_LOAD_FILE_ERROR, kBinaryPrefix, kDeviceError);
    }
    job.indexed = true;
    job.points = nullptr;
    job.point_count = 0;
    begin_job(job);
    return judged;
}

} // namespace engine
