/*
 * Runs the mesh report over one model at a time. A job copies the model's corners as point
 * numbers, and a run swaps these in place for vertex ids, measures the facets, counts the edges,
 * looks for faults if asked and fills the report. Taking the corners comes first, asking for
 * faults second and the run last, once. Running jobs read the model's points in place, so a shared
 * count of models tells them to stop and a count of runs lets the model's owner wait until they
 * have.
 */
#include "report/mesh_job.h"

#include "report/edges.h"
#include "report/measures.h"
#include "report/vertices.h"
#include "stl/file.h"
#include "stl_reader.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <omp.h>

namespace engine {

namespace report {

namespace {

// Models built so far: a job measures the one it began on, and stops when
// another is built.
std::atomic<uint64_t> models_built{0};

} // namespace

bool cancelled(const Stop& stop) {
    return (stop.flag != nullptr && __atomic_load_n(stop.flag, __ATOMIC_RELAXED) != 0) ||
           models_built.load() != stop.model;
}

} // namespace report

namespace {

using namespace report;

// Guards the count of runs and the step from testing for a stop to being counted. A stop raises
// the model count before it takes this lock, so a job either sees the new count and refuses, or is
// already counted and is waited for.
std::mutex running_mutex;
std::condition_variable none_running;
int running = 0;

// The corners' point numbers replaced by vertex ids, the points' positions
// taken into the mesh. False when memory is short.
bool index_points(MeshJob& job) {
    // Without the prefetch nearly each lookup in a large table would wait on memory.
    constexpr int64_t kAhead = 16; // corners between a slot's prefetch and its use
    IndexedMesh& mesh = job.mesh;
    const int64_t n = 3 * mesh.facets;
    VertexTable table;
    if (!table.start(n, omp_get_max_threads(), mesh)) return false;
    uint32_t* corners = mesh.corners.get();
    const PointRecord* points = job.points;
    // The bound is inclusive, since the records run from 0 to point_count. A negative index cast
    // to unsigned, such as -1 to 4294967295, falls beyond it.
    const uint64_t last = static_cast<uint64_t>(job.point_count);
#pragma omp parallel if (n >= kParallelMin)
    {
        VertexTable::Ids ids;
#pragma omp for schedule(monotonic : dynamic, 8192)
        for (int64_t i = 0; i < n; ++i) {
            if (i + kAhead < n) {
                const uint32_t a = corners[i + kAhead];
                // The bound is tested here too, because the key is made by reading the point
                // itself.
                if (a <= last) table.prefetch(key_of(points[a].X0, points[a].Y0, points[a].Z0));
            }
            const uint32_t c = corners[i];
            if (c > last) {
                corners[i] = kNone; // names no point
                continue;
            }
            const Key k = key_of(points[c].X0, points[c].Y0, points[c].Z0);
            corners[i] = finite_key(k) ? table.vertex_of(k, ids) : kNone;
        }
    }
    table.finish();
    // The corners now hold ids, so indexing them again would read ids as point numbers. The flag
    // prevents that.
    job.indexed = true;
    return true;
}

// Each stage may return early with partial figures when stopped and still report success, as
// measure does, so the stop is tested again after each before its figures are used.
int32_t run(MeshJob& job, kelvra_mesh_report& report, const Stop& stop) {
    report.facets = job.mesh.facets;
    if (!job.indexed && !index_points(job)) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(stop)) return KELVRA_REPORT_CANCELLED;

    Measures m;
    if (!measure(job.mesh, m, stop)) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(stop)) return KELVRA_REPORT_CANCELLED;

    Buffer<uint32_t> across(static_cast<std::size_t>(3 * job.mesh.facets));
    if (!across) return KELVRA_REPORT_NO_MEMORY;
    EdgeCounts e;
    if (!count_edges(job.mesh, across.get(), e, stop)) return KELVRA_REPORT_NO_MEMORY;
    if (cancelled(stop)) return KELVRA_REPORT_CANCELLED;
    across.reset();

    // Where the faults lie, when asked: a mesh the counts find sound has none.
    if (job.taken) {
        // An empty mesh passes this test but is not reported solid, which also needs at least one
        // edge.
        const bool sound = e.open == 0 && e.non_manifold == 0 && e.inconsistent == 0;
        job.faults = sound ? no_faults(job.model)
                           : report_faults(job.mesh.corners.get(), job.taken.get(),
                                           static_cast<std::size_t>(job.mesh.facets),
                                           static_cast<std::size_t>(job.mesh.vertex_ids),
                                           static_cast<std::size_t>(job.point_count), job.model);
        job.taken.reset();
        if (cancelled(stop)) return KELVRA_REPORT_CANCELLED;
    }

    report.vertices = m.vertices;
    report.nan_corners = m.nan_corners;
    report.nan_facets = m.nan_facets;
    report.shells = e.shells;
    report.edges = e.edges;
    report.open_edges = e.open;
    report.non_manifold_edges = e.non_manifold;
    report.inconsistent_edges = e.inconsistent;
    report.degenerate_facets = m.degenerate;
    report.duplicate_facets = e.duplicates;
    report.area = m.area;
    report.solid = e.edges > 0 && e.open == 0 && e.non_manifold == 0 && e.inconsistent == 0;
    if (report.solid) {
        // Each facet's tetrahedron has its centre at a quarter of the sum of its corners, the
        // fourth being the origin, hence the 4. Corners (1,0,0), (0,1,0) and (0,0,1) from the
        // origin give a sixfold volume of 1 and a moment of 1 on each axis, so the centre is 0.25
        // along each.
        report.volume = m.volume6 / 6;
        // With no net volume the division has no meaning, and the centre stays at the zeros the
        // report began with.
        if (m.volume6 != 0)
            for (int a = 0; a < 3; ++a)
                report.center[a] = m.origin[a] + m.moment[a] / (4 * m.volume6);
    } else {
        const double* o = m.origin;
        const double* n = m.normal;
        // A lone right triangle with legs of 1 in the plane z = 5 has volume6 0 from its box's
        // centre and a normal of (0, 0, 1) when it faces up, so the result is 5 / 6.
        report.volume = (m.volume6 + o[0] * n[0] + o[1] * n[1] + o[2] * n[2]) / 6;
    }
    report.has_box = m.any;
    for (int a = 0; a < 3; ++a) {
        // + 0 turns a -0 into +0.
        report.min[a] = m.low[a] + 0.0f;
        report.max[a] = m.high[a] + 0.0f;
        report.size[a] = static_cast<double>(m.high[a]) - m.low[a];
    }
    return KELVRA_REPORT_DONE;
}

} // namespace

// The new array is had before the job is touched, so a false return leaves the job as it was. The
// points are only pointed to, and must stay in place until the run ends.
bool take_corners(const Store& s, MeshJob& job) {
    if (!s.has_model()) return false;
    const int64_t facets = s.triangle_count;
    if (facets > kMostFacets) return false;
    Buffer<uint32_t> c(static_cast<std::size_t>(3 * facets));
    if (!c) return false;
    // Facets start at record 1.
    const TriangleRecord* t = s.triangles.data() + 1;
#pragma omp parallel for schedule(static) if (facets >= kParallelMin)
    for (int64_t f = 0; f < facets; ++f) {
        // A negative index names no point, as one beyond the last does.
        c[3 * f] = static_cast<uint32_t>(t[f].P1);
        c[3 * f + 1] = static_cast<uint32_t>(t[f].P2);
        c[3 * f + 2] = static_cast<uint32_t>(t[f].P3);
    }
    job.mesh.corners = std::move(c);
    job.taken.reset();
    job.faults.reset();
    job.mesh.positions.reset();
    job.mesh.facets = facets;
    job.mesh.vertex_ids = 0;
    job.indexed = false;
    job.points = s.points.data();
    job.point_count = s.point_count;
    begin_job(job);
    return true;
}

// Has to come after take_corners and before the run, which overwrites the corners. If the copy
// cannot be had, the run still measures and just skips the faults.
bool want_faults(MeshJob& job) {
    if (job.indexed || job.ran || !job.mesh.corners) return false;
    const std::size_t n = static_cast<std::size_t>(3 * job.mesh.facets);
    if (!job.taken.allocate(n)) return false;
    std::memcpy(job.taken.get(), job.mesh.corners.get(),
                std::max<std::size_t>(n, 1) * sizeof(uint32_t));
    return true;
}

void begin_job(MeshJob& job) {
    job.model = models_built.load();
    job.ran = false;
}

uint64_t model_serial() {
    return models_built.load();
}

// The count must rise before the wait, or the running jobs would have no reason to end.
void stop_mesh_reports() {
    ++models_built;
    std::unique_lock lock(running_mutex);
    none_running.wait(lock, [] { return running == 0; });
}

int32_t run_mesh_report(MeshJob& job, kelvra_mesh_report& report, const int32_t* cancel) {
    report = {};
    const Stop stop{cancel, job.model};
    {
        std::lock_guard lock(running_mutex);
        if (job.ran || cancelled(stop)) return KELVRA_REPORT_CANCELLED;
        job.ran = true;
        ++running;
    }
    const int32_t status = run(job, report, stop);
    {
        std::lock_guard lock(running_mutex);
        --running;
    }
    // All waiters are woken, as more than one thread may be stopping reports; each tests the count
    // again under the lock.
    none_running.notify_all();
    // A run that ended early may have set some fields, so the caller gets zeros instead.
    if (status != KELVRA_REPORT_DONE) report = {};
    return status;
}

} // namespace engine
