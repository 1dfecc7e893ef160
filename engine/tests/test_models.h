// Small models built straight into the store, for the engine's unit tests.
#pragma once

#include "store.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace engine::testing {

struct Xyz {
    float x, y, z;
};
using Corners = std::array<int32_t, 3>;

// Replaces the model by these points and triangles (1-based corners) and
// finishes it as every builder does.
inline void build_model(const std::vector<Xyz>& points, const std::vector<Corners>& triangles = {},
                        const ModelInputs& inputs = {}) {
    ASSERT_TRUE(resize_store(store(), static_cast<int64_t>(points.size()),
                             static_cast<int64_t>(triangles.size()), inputs.notify_window));
    Store& s = store();
    for (std::size_t i = 0; i < points.size(); ++i) {
        s.points[i + 1].X = points[i].x;
        s.points[i + 1].Y = points[i].y;
        s.points[i + 1].Z = points[i].z;
    }
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        s.triangles[t + 1].P1 = triangles[t][0];
        s.triangles[t + 1].P2 = triangles[t][1];
        s.triangles[t + 1].P3 = triangles[t][2];
    }
    finish_model(store(), inputs.gradient_dir);
}

// `count` points spread over [-range, range] on every axis, the same every run.
inline std::vector<Xyz> random_points(std::size_t count, float range = 1000, unsigned seed = 7) {
    std::mt19937 gen(seed);
    std::uniform_real_distribution<float> u(-range, range);
    std::vector<Xyz> points(count);
    for (Xyz& p : points) p = {u(gen), u(gen), u(gen)};
    return points;
}

// Gives the model a DrawPoints array, as a points render does, whose
// coordinates no transform would produce, so that a write shows.
inline void make_draw_points() {
    Store& s = store();
    ASSERT_TRUE(s.draw_points.allocate(s.points.size()));
    for (std::size_t i = 1; i < s.points.size(); ++i) {
        s.draw_points[i] = s.points[i];
        s.draw_points[i].X = s.draw_points[i].Y = s.draw_points[i].Z = -12345.0f;
    }
}

inline uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Raw copies of the arrays, for comparing whole stores bit for bit.
template <class Record> std::vector<Record> snapshot(const ZeroedArray<Record>& a) {
    return std::vector<Record>(a.data(), a.data() + a.size());
}
template <class Record>
bool same_bytes(const std::vector<Record>& a, const std::vector<Record>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Record)) == 0;
}

// Fails the test at the first record of `want` that `got` does not hold
// byte for byte, naming it.
template <class T>
void expect_same_records(const T* got, const std::vector<T>& want, const char* what) {
    for (std::size_t i = 0; i < want.size(); ++i)
        if (std::memcmp(&got[i], &want[i], sizeof(T)) != 0) {
            ADD_FAILURE() << what << " record " << i << " differs";
            return;
        }
}

// The limits over items 1..count whose coordinates are all finite, seeded from the first (0
// without): `value(i, x, y, z)` gives item i.
inline Limits serial_limits(int64_t count, auto value) {
    float high[3] = {}, low[3] = {};
    bool seeded = false;
    for (int64_t i = 1; i <= count; ++i) {
        float v[3];
        value(i, v[0], v[1], v[2]);
        if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
        for (int a = 0; a < 3; ++a) {
            if (!seeded) high[a] = low[a] = v[a];
            if (v[a] > high[a]) high[a] = v[a];
            if (v[a] < low[a]) low[a] = v[a];
        }
        seeded = true;
    }
    return {high[0], low[0], high[1], low[1], high[2], low[2]};
}

} // namespace engine::testing
