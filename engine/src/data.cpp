#include "data.h"

#include "point_loops.h"
#include "report/mesh_job.h"

#include <cstring>

namespace engine {
namespace {

// The client's element i.
template <class Record> char* element(const ArrayDescriptor& d, int64_t i) {
    // With lowerBound 0, record 1 lies one record past `data`; with lowerBound 1 it lies at `data`
    // itself. The 64-bit arithmetic keeps large offsets from overflowing.
    return static_cast<char*>(d.data) +
           (i - static_cast<int64_t>(d.lowerBound)) * static_cast<int64_t>(sizeof(Record));
}

// Engine records start at index 1, so slot 0 is never copied. Each iteration writes only its own
// element, which lets the threads run without ordering.
template <class Record>
void copy_to_client(const Record* from, int64_t n, const ArrayDescriptor& to) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (int64_t i = 1; i <= n; ++i) std::memcpy(element<Record>(to, i), &from[i], sizeof(Record));
}

template <class Record> void copy_from_client(const ArrayDescriptor& from, int64_t n, Record* to) {
#pragma omp parallel for schedule(static) if (n >= kParallelMin)
    for (int64_t i = 1; i <= n; ++i) std::memcpy(&to[i], element<Record>(from, i), sizeof(Record));
}

} // namespace

void copy_to_client(const Store& s, const ArrayDescriptor& points,
                    const ArrayDescriptor& triangles) {
    if (!s.has_model()) return;
    copy_to_client(s.points.data(), s.point_count, points);
    copy_to_client(s.triangles.data(), s.triangle_count, triangles);
}

void copy_from_client(Store& s, const ArrayDescriptor& points, const ArrayDescriptor& triangles) {
    if (!s.has_model()) return;
    stop_mesh_reports(); // they read the points about to change
    s.painted.forget();  // its triangles may no longer be the ones drawn
    ++s.built_serial;
    copy_from_client(points, s.point_count, s.points.data());
    copy_from_client(triangles, s.triangle_count, s.triangles.data());
    // The points are the client's now, under no view the record knows.
    s.view.known = 0;
}

} // namespace engine
