// The engine's one model store and the operations every model builder uses.
//
// A builder calls resize_store (the old model goes, UM_MODEL_CHANGED is
// sent), fills X, Y, Z of the points and P1, P2, P3 of the triangles, then
// calls finish_model. Record 0 of every array exists, is zero and is never
// used; corner indices are 1-based.
#pragma once

#include <cstddef>
#include <cstdint>
#include <kelvra/kelvra.h>

namespace engine {

// An array of zero-filled records from one allocation, with its pages zeroed
// by the system rather than by a clearing loop.
template <class T> class ZeroedArray {
  public:
    ZeroedArray() = default;
    ~ZeroedArray() { reset(); }
    ZeroedArray(const ZeroedArray&) = delete;
    ZeroedArray& operator=(const ZeroedArray&) = delete;

    // Replaces the contents by `count` zero records; false when memory runs out
    // (the array is then empty).
    bool allocate(std::size_t count);
    void reset();
    T* data() const { return data_; }
    std::size_t size() const { return size_; }
    T& operator[](std::size_t i) const { return data_[i]; }

  private:
    T* data_ = nullptr;
    std::size_t size_ = 0;
};

struct Limits {
    float high_x, low_x, high_y, low_y, high_z, low_z;
};

struct Store {
    ZeroedArray<PointRecord> points; // 0..point_count
    ZeroedArray<PointRecord>
        draw_points; // points' drawing order; made when a points frame needs it
    ZeroedArray<TriangleRecord> triangles; // 0..triangle_count
    int32_t point_count = -1;              // -1: no model
    int32_t triangle_count = -1;
    int32_t far_point = 0;
    Limits point_limits{};
    Limits triangle_limits{};
    RenderSettings settings{}; // the copy made by the last render that found a model

    // The frame (stl_ResizeImage) and the background picture (stl_LoadBGImage).
    uint32_t image_dc = 0;
    int32_t image_width = 0, image_height = 0;
    float center_x = 0, center_y = 0;
    uint32_t bg_dc = 0;
    uint32_t bg_width = 0, bg_height = 0;

    bool has_model() const { return point_count >= 0; }
};

// The process-wide store behind the exports.
Store& store();

// Discards the arrays and creates them anew, zero-filled, for the given counts,
// then sends UM_MODEL_CHANGED to the settings' TargetWindow. Returns false, with
// the store left in the no-model state, when the arrays cannot be made (too
// large for the machine's memory, or an index beyond the signed 32-bit range);
// the caller reports "Out of memory".
bool resize_store(int64_t point_count, int64_t triangle_count);

// Limits what resize_store may take, below what the machine has available;
// 0 lifts the limit. The fuzzer uses it to keep declared counts small.
void set_store_memory_cap(uint64_t bytes);

// Built coordinates, markers, far point, limits and both colourings, in order.
void finish_model();
void find_far_point();
void set_triangle_high_low();

} // namespace engine
