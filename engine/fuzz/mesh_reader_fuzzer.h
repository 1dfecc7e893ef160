// What every fuzzer of a mesh reader checks: the reader neither crashes nor
// leaks nor runs away, a mesh it gives names only its own vertices, and the
// store takes it.
#pragma once

#include "formats/load.h"
#include "formats/polygons.h"
#include "store.h"

#include <cstdint>
#include <cstring>
#include <kelvra/platform.h>
#include <omp.h>

namespace mesh_fuzz {

inline int32_t swallow(const char*, const char*, uint32_t, void*) {
    return 1;
}

inline void set_up() {
    static const bool ready = [] {
        kelvra_set_message_box_hook(swallow, nullptr);
        engine::set_store_memory_cap(2u << 20);
        omp_set_num_threads(2);
        return true;
    }();
    (void)ready;
}

inline void check(engine::formats::Mesh& mesh) {
    const std::size_t vertices = mesh.vertex_count();
    if (mesh.xyz.size() % 3 != 0 || mesh.corners.size() % 3 != 0) __builtin_trap();
    for (uint32_t c : mesh.corners)
        if (c >= vertices) __builtin_trap();
    if (engine::formats::fill_store(engine::store(), mesh, {.gradient_dir = 2})) {
        const engine::Store& s = engine::store();
        for (int32_t t = 1; t <= s.triangle_count; ++t) {
            const TriangleRecord& r = s.triangles[t];
            if (r.P1 < 1 || r.P1 > s.point_count || r.P2 < 1 || r.P2 > s.point_count || r.P3 < 1 ||
                r.P3 > s.point_count)
                __builtin_trap();
        }
    }
}

// A text reader read in pieces of a size the input picks must give what one
// piece gives.
template <class Reader> void check_text_reader(const uint8_t* data, std::size_t size, Reader read) {
    set_up();
    const auto* text = reinterpret_cast<const char*>(data);
    engine::formats::set_text_piece_bytes(1 << 30);
    engine::formats::Mesh whole;
    const engine::formats::ReadResult one = read(text, size, whole);
    engine::formats::set_text_piece_bytes(1 + size % 61);
    engine::formats::Mesh pieces;
    const engine::formats::ReadResult many = read(text, size, pieces);
    if (one.status != many.status) __builtin_trap();
    // Bit for bit: a NaN the file holds is never equal to itself.
    if (one.ok() && (whole.xyz.size() != pieces.xyz.size() || whole.corners != pieces.corners ||
                     (!whole.xyz.empty() && std::memcmp(whole.xyz.data(), pieces.xyz.data(),
                                                        whole.xyz.size() * sizeof(float)) != 0)))
        __builtin_trap();
    if (one.ok()) check(whole);
}

} // namespace mesh_fuzz
