/*
 * Keeps a 3x3 map, stored row by row, and an offset in step with the points. Each step acts on the
 * map's result, so it changes rows and offset as it changes X, Y, Z. Each then ends in settle,
 * which may clear `known`.
 */
#include "view.h"

#include <cmath>

namespace engine {
namespace {

// The map is known while it can be undone.
void settle(kelvra_view& v) {
    const double* m = v.linear;
    const double det = m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
                       m[2] * (m[3] * m[7] - m[4] * m[6]);
    // Only ever clears: after change_z by 0 row 2 is zero, det is 0, and no later step brings
    // `known` back.
    if (!finite_view(v) || det == 0) v.known = 0;
}

} // namespace

kelvra_view identity_view() {
    kelvra_view v{};
    v.linear[0] = v.linear[4] = v.linear[8] = 1;
    v.known = 1;
    return v;
}

bool finite_view(const kelvra_view& v) {
    for (double e : v.linear)
        if (!std::isfinite(e)) return false;
    for (double e : v.offset)
        if (!std::isfinite(e)) return false;
    return true;
}

void then_move(kelvra_view& v, double dx, double dy, double dz) {
    v.offset[0] += dx, v.offset[1] += dy, v.offset[2] += dz;
    settle(v);
}

void then_scale(kelvra_view& v, double factor) {
    for (double& e : v.linear) e *= factor;
    // The offset scales too: moved by 10, then doubled, gives 20.
    for (double& e : v.offset) e *= factor;
    settle(v);
}

void then_scale_row(kelvra_view& v, int row, double factor) {
    for (int col = 0; col < 3; ++col) v.linear[3 * row + col] *= factor;
    v.offset[row] *= factor;
    settle(v);
}

// The order of a and b sets the turn's sense: rotate_about_y passes 2, 0, so z becomes c z - n x.
void then_turn(kelvra_view& v, int a, int b, double c, double n) {
    for (int col = 0; col < 3; ++col) {
        // Both old entries are read first, since each new one needs both.
        const double ea = v.linear[3 * a + col], eb = v.linear[3 * b + col];
        v.linear[3 * a + col] = c * ea - n * eb;
        v.linear[3 * b + col] = n * ea + c * eb;
    }
    const double ta = v.offset[a], tb = v.offset[b];
    v.offset[a] = c * ta - n * tb;
    v.offset[b] = n * ta + c * tb;
    settle(v);
}

} // namespace engine
