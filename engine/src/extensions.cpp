// The extension exports (kelvra_*): settings and services beyond the 28
// stl_* functions, each kept outside RenderSettings so that its layout and
// the stl_* behaviour stay as they are. Like the stl_* exports, each finds
// the store and hands over to an engine function, guarded so that no
// exception reaches the caller.
#include "formats/load.h"
#include "guarded.h"
#include "pick.h"
#include "render/frame.h"
#include "report/mesh_job.h"
#include "section/report.h"
#include "stl/file.h"
#include "stl_reader.h"
#include "store.h"
#include "transforms.h"

#include <kelvra/kelvra.h>
#include <memory>
#include <new>

using engine::guarded;
using engine::guarded_or;
using engine::store;

extern "C" {

// C callers hold only a pointer to this. The engine's job sits inside by value, so deleting the
// handle destroys the job with it.
struct kelvra_mesh_job {
    engine::MeshJob job;
};

KELVRA_API int32_t kelvra_set_shading(int32_t mode) {
    return guarded_or(0, [&] {
        // An unknown mode leaves the current shading as it was and returns 0, the same answer an
        // exception gives.
        if (mode != KELVRA_SHADING_NONE && mode != KELVRA_SHADING_LIT) return 0;
        store().shading = mode;
        return 1;
    });
}

KELVRA_API void kelvra_move(float dx, float dy) {
    guarded([&] { engine::move_by(store(), dx, dy); });
}

KELVRA_API int32_t kelvra_background_size(int32_t* width, int32_t* height) {
    return guarded_or(0, [&] {
        const engine::Store& st = store();
        // A non-zero bg_dc is the sign that a picture is loaded. Without one both sizes are
        // reported as 0, whatever the store's fields hold, and either pointer may be null.
        const bool loaded = st.bg_dc != 0;
        if (width) *width = loaded ? static_cast<int32_t>(st.bg_width) : 0;
        if (height) *height = loaded ? static_cast<int32_t>(st.bg_height) : 0;
        return loaded ? 1 : 0;
    });
}

KELVRA_API int32_t kelvra_model_units(void) {
    return guarded_or(int32_t{KELVRA_UNITS_UNSTATED}, [&] { return store().units; });
}

KELVRA_API kelvra_mesh_job* kelvra_mesh_job_begin(void) {
    return guarded_or(static_cast<kelvra_mesh_job*>(nullptr), [&] {
        auto* handle = new (std::nothrow) kelvra_mesh_job;
        // When take_corners refuses, the handle is freed here and the caller gets null, so a
        // non-null job has its corners.
        if (handle != nullptr && !engine::take_corners(store(), handle->job)) {
            delete handle;
            return static_cast<kelvra_mesh_job*>(nullptr);
        }
        return handle;
    });
}

KELVRA_API kelvra_mesh_job* kelvra_mesh_job_read(const char* path, kelvra_load_result* result) {
    // Starts as the out-of-memory result, so an allocation that throws before a reader has
    // answered is still reported to the caller.
    engine::LoadResult r = engine::failed(KELVRA_LOAD_NO_MEMORY, {}, "Out of memory");
    kelvra_mesh_job* job = guarded_or(static_cast<kelvra_mesh_job*>(nullptr), [&] {
        const std::string_view name = path != nullptr ? path : "";
        auto handle = std::make_unique<kelvra_mesh_job>();
        const char* open_error = nullptr;
        // A file that cannot be opened fails the first test below whatever its kind, and the STL
        // paths then produce the error result.
        const engine::formats::Kind kind = engine::formats::kind_of_file(name, open_error);
        // The kinds beside STL, and ASCII STL, go through the model, as their
        // readers build it; a file of no kind is named as kelvra_load_file
        // names it.
        if (open_error == nullptr && kind != engine::formats::Kind::stl) {
            // This makes the file the store's model, so the job's corners are taken from the store
            // afterwards.
            r = engine::formats::load_model_file(store(), name, {});
            if (r.status == KELVRA_LOAD_OK && !engine::take_corners(store(), handle->job))
                r = engine::failed(KELVRA_LOAD_NO_MEMORY, {}, "Out of memory");
        } else if (engine::stl::starts_with_solid(name)) {
            r = engine::load_object_from_file(store(), name, {});
            // A truncated file counts as read: the triangles that arrived are still handed to the
            // job.
            if (r.status == KELVRA_LOAD_OK || r.status == KELVRA_LOAD_TRUNCATED)
                if (!engine::take_corners(store(), handle->job))
                    r = engine::failed(KELVRA_LOAD_NO_MEMORY, {}, "Out of memory");
        } else {
            // Binary STL goes straight into the job. The reader is not given the store, so the
            // model there stays, and only the units change.
            r = engine::read_binary_job(name, handle->job);
            store().units = KELVRA_UNITS_UNSTATED; // of the file read last
        }
        // Only a successful read gives the handle away. In every other case the unique_ptr deletes
        // it on return, and the caller learns the reason from the result record.
        const bool read = r.status == KELVRA_LOAD_OK || r.status == KELVRA_LOAD_TRUNCATED;
        return read ? handle.release() : nullptr;
    });
    if (result != nullptr) engine::fill_load_record(r, *result);
    return job;
}

KELVRA_API int32_t kelvra_mesh_job_run(kelvra_mesh_job* job, kelvra_mesh_report* report,
                                       const int32_t* cancel) {
    // The job and the report must not be null. An exception during the run comes back as
    // KELVRA_REPORT_NO_MEMORY.
    const int32_t status = guarded_or(int32_t{KELVRA_REPORT_NO_MEMORY}, [&] {
        return engine::run_mesh_report(job->job, *report, cancel);
    });
    // Clears whatever the run had filled in before memory ran out, so that partial figures are not
    // taken for results.
    if (status == KELVRA_REPORT_NO_MEMORY) *report = {};
    return status;
}

KELVRA_API void kelvra_mesh_job_free(kelvra_mesh_job* job) {
    // Deleting null does nothing, so a failed begin or read needs no special case in the caller.
    delete job;
}

KELVRA_API int32_t kelvra_mesh_job_find_faults(kelvra_mesh_job* job) {
    return guarded_or(0, [&] { return job != nullptr && engine::want_faults(job->job) ? 1 : 0; });
}

KELVRA_API int32_t kelvra_mesh_job_keep_faults(kelvra_mesh_job* job) {
    return guarded_or(0, [&] {
        // Faults belong to the model they were found on. Once the model serial has moved on, they
        // no longer describe what the store holds and are refused, as is a job without any.
        if (job == nullptr || !job->job.faults || job->job.faults->model != engine::model_serial())
            return 0;
        store().print_check.faults = job->job.faults;
        return 1;
    });
}

KELVRA_API int32_t kelvra_measure_mesh(kelvra_mesh_report* report) {
    *report = {};
    // Asked before the job is begun, because kelvra_mesh_job_begin answers null without saying
    // why. After this test a null job is reported as lack of memory.
    if (!store().has_model()) return KELVRA_REPORT_NO_MODEL;
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    if (job == nullptr) return KELVRA_REPORT_NO_MEMORY;
    // The null cancel pointer means that the caller has no way to stop this run. It returns only
    // when the report is finished or has failed.
    const int32_t status = kelvra_mesh_job_run(job, report, nullptr);
    kelvra_mesh_job_free(job);
    return status;
}

KELVRA_API int32_t kelvra_view_get(kelvra_view* view) {
    return guarded_or(0, [&] {
        const engine::Store& st = store();
        *view = st.view;
        // Only the caller's copy is marked unknown. The store's own view record is left as it is.
        if (!st.has_model()) view->known = 0;
        return view->known;
    });
}

KELVRA_API int32_t kelvra_view_set(const kelvra_view* view) {
    return guarded_or(0, [&] { return engine::set_view(store(), *view) ? 1 : 0; });
}

KELVRA_API void kelvra_reflect_y(void) {
    guarded([&] { engine::reflect_y(store()); });
}

KELVRA_API void kelvra_scale_to_fit(void) {
    guarded([&] { engine::scale_to_fit_whole(store()); });
}

KELVRA_API int32_t kelvra_set_section(const kelvra_section* section) {
    return guarded_or(0, [&] {
        // A null or invalid section returns 0 and leaves the one set earlier in force.
        if (!section || !engine::section::valid_section(*section)) return 0;
        store().section = *section;
        return 1;
    });
}

KELVRA_API int32_t kelvra_measure_section(int32_t axis, double at,
                                          kelvra_section_figures* figures) {
    // Measured into a local, so the caller's figures are written once, at the end: the result when
    // the status is KELVRA_REPORT_DONE, zeros otherwise. A null figures pointer still gets the
    // status.
    kelvra_section_figures out{};
    const int32_t status = guarded_or(int32_t{KELVRA_REPORT_NO_MEMORY}, [&] {
        return engine::section::measure_section(store(), axis, at, out);
    });
    if (figures) *figures = status == KELVRA_REPORT_DONE ? out : kelvra_section_figures{};
    return status;
}

KELVRA_API int32_t kelvra_set_pick_record(int32_t on) {
    return guarded_or(0, [&] {
        engine::PaintedFrame& painted = store().painted;
        painted.record = on != 0;
        // Switching the record off gives up what it holds at once, instead of waiting for the next
        // frame.
        if (!painted.record) painted.release();
        return 1;
    });
}

KELVRA_API int32_t kelvra_project(double x, double y, double z, float* fx, float* fy) {
    const double p[3] = {x, y, z};
    float px = 0, py = 0;
    bool known = false;
    engine::guarded([&] { known = engine::project(engine::store(), p, px, py); });
    // When the point cannot be projected, fx and fy keep what the caller had in them.
    // kelvra_pick_at differs: it overwrites its output with zeros when nothing is found.
    if (!known) return 0;
    if (fx) *fx = px;
    if (fy) *fy = py;
    return 1;
}

KELVRA_API int32_t kelvra_pick_at(float x, float y, float snap, kelvra_pick* out) {
    kelvra_pick pick{};
    bool found = false;
    engine::guarded([&] { found = engine::pick_at(engine::store(), x, y, snap, pick); });
    // Wipes anything pick_at wrote before it gave up or threw, so a result of 0 comes with an
    // empty pick.
    if (!found) pick = {};
    if (out) *out = pick;
    return found ? 1 : 0;
}

KELVRA_API void kelvra_set_turning(int32_t turning) {
    guarded([&] { engine::set_turning(turning != 0); });
}

} // extern "C"
