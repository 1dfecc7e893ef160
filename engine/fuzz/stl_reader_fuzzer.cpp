// Any bytes as an STL file: the reader must neither crash nor leak, and what
// it puts in the store must be what a plain serial reading gives. The pieces
// the ASCII reader cuts the file into are made tiny, so that inputs of a few
// hundred bytes cross many piece borders.
#include "../tests/stl_reference.h"
#include "memory_file.h"
#include "stl/number_text.h"
#include "stl_reader.h"
#include "store.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <kelvra/platform.h>
#include <omp.h>
#include <vector>

namespace {

int32_t swallow(const char*, const char*, uint32_t, void*) {
    return 1;
}

// The same bits word for word, except that a NaN that arithmetic made equals
// any NaN: which operand's payload an addition keeps is the compiler's choice.
bool same_words(const void* a, const void* b, size_t bytes) {
    for (size_t at = 0; at < bytes; at += 4) {
        uint32_t x, y;
        std::memcpy(&x, static_cast<const char*>(a) + at, 4);
        std::memcpy(&y, static_cast<const char*>(b) + at, 4);
        const bool both_nan = (x & 0x7FFFFFFF) > 0x7F800000 && (y & 0x7FFFFFFF) > 0x7F800000;
        if (x != y && !both_nan) return false;
    }
    return true;
}

// `before`: the points the store held before the load.
void check_against_reference(const uint8_t* data, size_t size, int32_t gradient_dir,
                             const PointRecord* before) {
    const engine::Store& s = engine::store();
    const auto ref =
        stl_reference::read({reinterpret_cast<const char*>(data), size}, engine::number_from_text);
    // A text file leaves the store alone.
    if (ref.text_count) {
        if (s.points.data() != before) __builtin_trap();
        return;
    }
    if (s.point_count < 0) return; // out of memory (the cap below)
    if (s.point_count != 3 * ref.facets || s.triangle_count != ref.facets) __builtin_trap();
    for (int64_t i = 1; i <= s.point_count; ++i) {
        const PointRecord& p = s.points[i];
        if (std::memcmp(&p.X, &ref.points[i], 12) != 0) __builtin_trap();
        // Finished exactly when nothing went wrong.
        if (!ref.past_end && std::memcmp(&p.X0, &p.X, 12) != 0) __builtin_trap();
    }
    for (int64_t t = 1; t <= s.triangle_count; ++t) {
        const TriangleRecord& tr = s.triangles[t];
        if (tr.P1 != ref.corners[3 * t] || tr.P2 != ref.corners[3 * t + 1] ||
            tr.P3 != ref.corners[3 * t + 2])
            __builtin_trap();
    }
    if (ref.past_end) return;
    // The binary reader finishes the model in its own passes: finishing it
    // again must change nothing.
    const std::vector<PointRecord> points(s.points.data(), s.points.data() + s.points.size());
    const std::vector<TriangleRecord> triangles(s.triangles.data(),
                                                s.triangles.data() + s.triangles.size());
    const engine::Limits limits[2] = {s.point_limits, s.triangle_limits};
    const int32_t far_point = s.far_point;
    engine::finish_model(engine::store(), gradient_dir);
    if (!same_words(points.data(), s.points.data(), points.size() * sizeof(PointRecord)) ||
        !same_words(triangles.data(), s.triangles.data(),
                    triangles.size() * sizeof(TriangleRecord)) ||
        !same_words(&limits[0], &s.point_limits, sizeof(engine::Limits)) ||
        !same_words(&limits[1], &s.triangle_limits, sizeof(engine::Limits)) ||
        far_point != s.far_point)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = [] {
        kelvra_set_message_box_hook(swallow, nullptr);
        // Declared counts beyond ~13 000 facets fail as "Out of memory".
        engine::set_store_memory_cap(2u << 20);
        // Two threads still run the parallel paths; a full team per input
        // would spend the time starting and stopping.
        omp_set_num_threads(2);
        return true;
    }();
    (void)ready;
    engine::set_reader_chunk_bytes(1 + size % 61);
    const int32_t gradient_dir = static_cast<int32_t>(size % 7); // 0: no colours

    const MemoryFile file("stl", data, size);
    if (file) {
        const PointRecord* before = engine::store().points.data();
        engine::load_object_from_file(engine::store(), file.path(), {.gradient_dir = gradient_dir});
        check_against_reference(data, size, gradient_dir, before);
    }
    return 0;
}
