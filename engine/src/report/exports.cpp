// The mesh report's exports. No exception crosses the library's edge: a
// shortage of memory is a status.
#include "report/mesh_job.h"

#include "stl/file.h"
#include "stl_reader.h"
#include "store.h"

#include <new>
#include <string_view>

extern "C" {

// Wraps the C++ job so that C callers hold only a pointer to it.
struct kelvra_mesh_job {
    engine::MeshJob job;
};

// The caller owns the job and ends it with kelvra_mesh_job_free. Null means that the store's
// corners could not be taken or that something was thrown.
kelvra_mesh_job* kelvra_mesh_job_begin(void) {
    try {
        auto* handle = new kelvra_mesh_job;
        if (!engine::take_corners(engine::store(), handle->job)) {
            delete handle;
            return nullptr;
        }
        return handle;
    } catch (...) {
        return nullptr;
    }
}

kelvra_mesh_job* kelvra_mesh_job_read(const char* path) {
    try {
        // A string_view must not be built from a null pointer, so a null path becomes an empty
        // name.
        const std::string_view name = path != nullptr ? path : "";
        auto* handle = new kelvra_mesh_job;
        const bool read = engine::stl::starts_with_solid(name)
                              ? (engine::load_object_from_file(name, {}),
                                 engine::take_corners(engine::store(), handle->job))
                              : engine::read_binary_job(name, handle->job);
        if (!read) {
            delete handle;
            return nullptr;
        }
        return handle;
    } catch (...) {
        return nullptr;
    }
}

int32_t kelvra_mesh_job_run(kelvra_mesh_job* job, kelvra_mesh_report* report,
                            const int32_t* cancel) {
    try {
        return engine::run_mesh_report(job->job, *report, cancel);
    } catch (...) {
        *report = {};
        // Every exception ends as this status, with the report cleared so that no half-filled
        // counts reach the caller.
        return KELVRA_REPORT_NO_MEMORY;
    }
}

// A null job is allowed, since delete ignores it.
void kelvra_mesh_job_free(kelvra_mesh_job* job) {
    delete job;
}

int32_t kelvra_measure_mesh(kelvra_mesh_report* report) {
    *report = {};
    // Asked first, so that a null job below can be reported as a shortage of memory rather than a
    // missing model.
    if (!engine::store().has_model()) return KELVRA_REPORT_NO_MODEL;
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    if (job == nullptr) return KELVRA_REPORT_NO_MEMORY;
    const int32_t status = kelvra_mesh_job_run(job, report, nullptr);
    kelvra_mesh_job_free(job);
    return status;
}

} // extern "C"
