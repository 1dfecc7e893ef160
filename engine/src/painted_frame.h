// What the last frame painted, kept for picking points on it (pick.h): its
// mode and size and, while the client asks for it (kelvra_set_pick_record),
// the item painted at every pixel. A new model or a client's stl_SetData
// forgets it: nothing is left to pick until the next frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace engine {

enum class Painted { Nothing, Points, Lines, Surfaces };

struct PaintedFrame {
    bool record = false; // keep `items` from the next frame on

    Painted kind = Painted::Nothing;
    int32_t width = 0, height = 0;
    float center_x = 0, center_y = 0;

    // Row by row, what the frame left at each pixel: the Triangles record
    // (1-based) in lines and surfaces, the Points record in points mode, 0
    // for the background. Valid for the frame above when `has_items`.
    std::unique_ptr<uint32_t[]> items;
    std::size_t capacity = 0;
    bool has_items = false;

    // Room for a width x height record, or null when there is none.
    uint32_t* items_for(int32_t w, int32_t h) {
        const std::size_t n = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
        if (n > capacity) {
            items.reset(new (std::nothrow) uint32_t[n]);
            capacity = items ? n : 0;
        }
        return items.get();
    }
    void forget() {
        kind = Painted::Nothing;
        has_items = false;
    }
    void release() {
        items.reset();
        capacity = 0;
        has_items = false;
    }
};

} // namespace engine
