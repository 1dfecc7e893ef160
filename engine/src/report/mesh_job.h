// The mesh report (kelvra_measure_mesh and the kelvra_mesh_job exports):
// what a model is made of and whether it is a closed solid, made on any
// thread from arrays of its own (indexed_mesh.h).
//
// A job takes the model's corners at one moment (depth-sorted renders
// reorder the triangles) and reads the points they name in place when it
// runs; a new model stops every running job first. A job read from a file
// holds its mesh already.
#pragma once

#include "load_result.h"
#include "print_check.h"
#include "report/indexed_mesh.h"

#include <cstdint>
#include <kelvra/kelvra.h>
#include <memory>
#include <string_view>

namespace engine {

struct Store;

struct MeshJob {
    report::IndexedMesh mesh;            // corners: point numbers until the run indexes them
    const PointRecord* points = nullptr; // records 0..point_count, unless indexed
    int64_t point_count = 0;
    bool indexed = false; // the mesh holds vertex ids and positions
    // Of a job on the model: the corners' points as taken, and the faults
    // the run found on them, if it had the memory.
    report::Buffer<uint32_t> taken;
    std::shared_ptr<const FaultMarks> faults;
    uint64_t model = 0; // the model it began on, counted by stop_mesh_reports
    bool ran = false;
};

// Fills `job` with the current model's corners; false without a model, or
// when the model is too large or memory is short.
bool take_corners(const Store& s, MeshJob& job);

// Makes the run find the faults as well (print_check.h), from a copy of the
// corners as taken (12 bytes a facet); false for a job read from a file, one
// that has run, or when memory is short.
bool want_faults(MeshJob& job);

// Marks the job as begun on the current model.
void begin_job(MeshJob& job);

// Reads the binary STL file at `path` into `job`'s mesh, and says what it
// found as the model reader would.
LoadResult read_binary_job(std::string_view path, MeshJob& job);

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
