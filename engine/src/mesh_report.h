// The mesh report: what a model is made of and whether it is a closed solid
// (kelvra_measure_mesh and the kelvra_mesh_job exports).
//
// The figures come from the points' built positions (X0, Y0, Z0) and the
// corner indices of the triangles. Corners are one vertex when their
// positions are equal bit for bit, -0 and +0 alike; edges join two vertices.
// Both are found through buckets small enough for a core's cache: corners
// by a cell of the box, half-edges by a range of their lower vertex, so that
// a bucket's items lie near each other in a file. A parallel counting sort
// lists the items bucket by bucket, then each bucket is settled on its own
// with a small hash table, so no two threads ever touch the same item.
// Shells are joined afterwards, in facet order, by a lock-free union-find.
#pragma once

#include "print_check.h"

#include <cstdint>
#include <kelvra/kelvra.h>
#include <memory>

namespace engine {

struct Store;

// A report being made: the corners of every facet as point indices, taken
// from the triangles at one moment (depth-sorted renders reorder them), and
// the points they name, read in place.
struct MeshJob {
    const PointRecord* points = nullptr; // records 0..point_count
    int64_t point_count = 0;
    int64_t facets = 0;
    uint32_t* corners = nullptr;              // 3 a facet; overwritten by the run
    uint32_t* taken = nullptr;                // the corners as taken, kept for the faults
    std::shared_ptr<const FaultMarks> faults; // what the run found, if it had the memory
    uint64_t model = 0;                       // the model it began on, counted by stop_mesh_reports
    bool ran = false;

    MeshJob() = default;
    MeshJob(const MeshJob&) = delete;
    MeshJob& operator=(const MeshJob&) = delete;
    ~MeshJob();
};

// Fills `job` with the current model's corners; false without a model, or
// when the model is too large or memory is short.
bool take_corners(const Store& s, MeshJob& job);

// Measures the job's model into `report`, which starts zeroed; a job runs
// once. A nonzero *cancel (may be null), read as the run goes, or a new
// model ends it early. Returns a KELVRA_REPORT_* status.
int32_t run_mesh_report(MeshJob& job, kelvra_mesh_report& report, const int32_t* cancel);

// Before the points or triangles change (a new model, stl_SetData): makes
// every running report stop and waits until it has, a few milliseconds.
void stop_mesh_reports();

// Counts the models built (and stl_SetData calls): what was found for one
// model is stale once this moves on.
uint64_t model_serial();

} // namespace engine
