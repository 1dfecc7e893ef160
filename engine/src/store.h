// The engine's one model store and the operations every model builder uses.
//
// A builder calls resize_store (the old model goes, UM_MODEL_CHANGED is
// sent), fills X, Y, Z of the points and P1, P2, P3 of the triangles, then
// calls finish_model. Record 0 of every array exists, is zero and is never
// used; corner indices are 1-based. What a build takes from outside the model
// (ModelInputs) is passed in; the exports say where it comes from.
#pragma once

#include "gradient.h"
#include "painted_frame.h"
#include "print_check.h"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <kelvra/kelvra.h>
#include <limits>
#include <vector>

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
    // The copy made by the last render that found a model. The render works
    // from it; only the exports read it otherwise.
    RenderSettings settings{};
    int32_t shading = KELVRA_SHADING_NONE; // kelvra_set_shading; outside the record's layout
    int32_t units = KELVRA_UNITS_UNSTATED; // kelvra_model_units: what the model's file states
    kelvra_section section{};              // kelvra_set_section; axis 0: none
    // Counts the changes of X0, Y0, Z0 (a build, stl_SetData), so that what is
    // worked out from them can tell it is still theirs.
    uint64_t built_serial = 0;
    // How X, Y, Z came from X0, Y0, Z0 (view.h); unknown without a model.
    kelvra_view view{};
    PrintCheck print_check; // kelvra_set_overhang, kelvra_show_faults

    // The frame (stl_ResizeImage) and the background picture (stl_LoadBGImage).
    uint32_t image_dc = 0;
    int32_t image_width = 0, image_height = 0;
    float center_x = 0, center_y = 0;
    uint32_t bg_dc = 0;
    uint32_t bg_width = 0, bg_height = 0;

    PaintedFrame painted; // the last frame, for picking points on it

    bool has_model() const { return point_count >= 0; }
};

// DrawPoints when it has been made for the current model (a points frame
// makes it on demand, and may have done so inside UM_MODEL_CHANGED), else
// null: whatever writes the points writes it too.
inline PointRecord* matching_draw_points(Store& s) {
    return s.draw_points.data() != nullptr && s.draw_points.size() == s.points.size()
               ? s.draw_points.data()
               : nullptr;
}

// The process-wide store behind the exports.
Store& store(); // only the export layer (exports.cpp, extensions.cpp) reaches it

// What building a model takes from outside it: the window told of the new
// store (0: none) and the direction the model is coloured in (outside 1..6:
// not coloured).
struct ModelInputs {
    uint32_t notify_window = 0;
    int32_t gradient_dir = 0;
};

// Discards the arrays and creates them anew, zero-filled, for the given counts,
// then sends UM_MODEL_CHANGED to `notify_window` (none when 0). Returns false,
// with the store left in the no-model state, when the arrays cannot be made
// (too large for the machine's memory, or an index beyond the signed 32-bit
// range); the caller reports "Out of memory".
bool resize_store(Store& s, int64_t point_count, int64_t triangle_count, uint32_t notify_window);

// Whether `bytes` more can be had from the machine's available memory (and
// within the cap below), so that memory the system would only promise is
// not taken.
bool fits_in_memory(uint64_t bytes);

// What the frame's buffers leave available to other programs: a tenth of
// the machine's memory, at most 2 GiB. A frame takes its slower paths,
// which need less, rather than go below it.
uint64_t memory_margin();

// Limits what resize_store may take, below what the machine has available;
// 0 lifts the limit. The fuzzer uses it to keep declared counts small.
void set_store_memory_cap(uint64_t bytes);

// Built coordinates, markers, far point, limits and both colourings (by
// `gradient_dir`), in order.
void finish_model(Store& s, int32_t gradient_dir);
void find_far_point(Store& s);
void set_triangle_high_low(Store& s);

// ---- Finishing in pieces ----
//
// The far point and the limits follow serial rules over finite items only
// (a point or a triangle's centre with a coordinate beyond the float range,
// or a NaN, is not drawn, and must not stretch the model's box or its reach
// to infinity): start from the first finite item (the far point from item 1
// at distance 0), and a value strictly greater (smaller) replaces the high
// (low); without a finite item the limits are 0. Pieces that
// each fold their own run of items in order, then folded together in order,
// give the serial result bit for bit, signed zeros included. A builder that knows the coordinates before they are
// in the store can fold them first and then write every field of every
// record, colours included, in one pass.

struct Extreme {
    float high = 0, low = 0;
    bool any = false; // a finite value was seen

    void widen(float v) {
        if (!std::isfinite(v)) return;
        if (!any) {
            high = low = v, any = true;
            return;
        }
        if (v > high) high = v;
        if (v < low) low = v;
    }
};

// The extremes of a run of items on each axis.
struct Extremes {
    Extreme x, y, z;

    // A point or centre with any coordinate not finite counts on no axis:
    // it is not drawn.
    void widen(float vx, float vy, float vz) {
        if (!finite(vx, vy, vz)) return;
        x.widen(vx), y.widen(vy), z.widen(vz);
    }
    static bool finite(float vx, float vy, float vz) {
        return std::isfinite(vx) && std::isfinite(vy) && std::isfinite(vz);
    }
};

// The limits the serial scan of items 1..n finds (seeded from the first finite
// item, then replaced only by strictly greater or smaller values of finite
// items, so that the first of equal extremes wins), from item 1's
// coordinates and the extremes of consecutive pieces of the items, in order.
template <class Piece, class Of>
Limits fold_limits(float x, float y, float z, const Piece* pieces, std::size_t count, Of of) {
    struct Axis {
        Extreme folded;
        explicit Axis(float first) { folded.widen(first); }
        void widen(const Extreme& e) {
            if (!e.any) return;
            if (!folded.any) {
                folded = e;
                return;
            }
            if (e.high > folded.high) folded.high = e.high;
            if (e.low < folded.low) folded.low = e.low;
        }
    };
    const bool first = Extremes::finite(x, y, z);
    const float none = std::numeric_limits<float>::quiet_NaN();
    Axis ax(first ? x : none), ay(first ? y : none), az(first ? z : none);
    for (std::size_t k = 0; k < count; ++k) {
        const Extremes& e = of(pieces[k]);
        ax.widen(e.x), ay.widen(e.y), az.widen(e.z);
    }
    return Limits{ax.folded.high, ax.folded.low,  ay.folded.high,
                  ay.folded.low,  az.folded.high, az.folded.low};
}

struct FinishPiece {
    float far_distance = 0;
    int32_t far_point = 0; // 0: no point farther than the origin
    double far_square = 0; // no square up to this one gives a farther point
    Extremes points;       // of the points
    Extremes mids;         // of the triangles' centres

    void add_point(float px, float py, float pz, int32_t index) {
        const double dx = px, dy = py, dz = pz;
        const double square = dx * dx + dy * dy + dz * dz;
        // The distance only grows with the square: a square no greater than
        // one seen cannot give a strictly greater distance. Finite
        // coordinates always give a finite square.
        if (square > far_square && std::isfinite(square)) {
            const auto d = static_cast<float>(std::sqrt(square));
            if (d > far_distance) far_distance = d, far_point = index;
            far_square = square;
        }
        points.widen(px, py, pz);
    }
    void add_triangle(float mx, float my, float mz) { mids.widen(mx, my, mz); }
};

// MidX, MidY, MidZ from the corners a = P1, b = P2, c = P3. A centre that is
// not a number is the one quiet NaN: which corner's NaN a sum carries
// depends on the order the compiler gives its additions, and every builder
// must give the same record.
inline float mid_of(float a, float b, float c) {
    const double sum = static_cast<double>(b) + a + c;
    if (sum != sum) return std::numeric_limits<float>::quiet_NaN();
    return static_cast<float>(sum / 3);
}
inline void set_mid(TriangleRecord& t, const PointRecord& a, const PointRecord& b,
                    const PointRecord& c) {
    t.MidX = mid_of(a.X, b.X, c.X), t.MidY = mid_of(a.Y, b.Y, c.Y), t.MidZ = mid_of(a.Z, b.Z, c.Z);
}

// Sets FarPoint and the point and triangle limits from `count` pieces folded
// in order over points 1..N and triangles 1..M. `first_point` and
// `first_mid` are the coordinates of point 1 and the centre of triangle 1,
// where the serial rule starts (ignored without points or triangles).
void settle_extremes(Store& s, const FinishPiece* pieces, std::size_t count,
                     const float first_point[3], const float first_mid[3]);

// Marker -1 on point 1, then +1 on point N.
void set_markers(Store& s);

// The limits of a direction's axis (1..6 as GradientDir; (d - 1) % 3 is the
// axis) in gradient_color's order (h, l): 1..3 put blue at the low end, 4..6
// at the high end.
struct GradientEnds {
    float h, l;
};
GradientEnds gradient_ends(const Limits& limits, int32_t direction);

// The colours of a direction against a model's settled limits, as gradient.h
// colours them. Remembers recent values, so keep one per thread.
class ModelColors {
  public:
    ModelColors(int32_t direction, const Limits& point_limits, const Limits& triangle_limits);
    // False for a GradientDir outside 1..6, which leaves colours as they are.
    bool active() const { return axis_ >= 0; }
    static bool active_for(int32_t direction) { return direction >= 1 && direction <= 6; }
    int32_t of_point(float x0, float y0, float z0) { return points_.color(pick(x0, y0, z0)); }
    int32_t of_triangle(float mx, float my, float mz) { return triangles_.color(pick(mx, my, mz)); }

  private:
    float pick(float x, float y, float z) const { return axis_ == 0 ? x : axis_ == 1 ? y : z; }
    int axis_ = -1;
    GradientMemo points_, triangles_;
};

// The rest of finish_model once X0, Y0, Z0 hold X, Y, Z in Points (and
// DrawPoints, when present), every centre is set, and `pieces` were folded
// over points 1..N and triangles 1..M in order: markers, far point, limits and
// colours (by `gradient_dir`).
void finish_filled_model(Store& s, const FinishPiece* pieces, std::size_t count,
                         int32_t gradient_dir);

} // namespace engine
