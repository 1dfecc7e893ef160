#include "shapes.h"

#include "store.h"
#include "transforms.h"

#include <cmath>
#include <cstddef>

namespace engine {
namespace {

void set_point(PointRecord& p, float x, float y, float z) {
    p.X = x;
    p.Y = y;
    p.Z = z;
}

void set_triangle(TriangleRecord& t, int32_t p1, int32_t p2, int32_t p3) {
    t.P1 = p1;
    t.P2 = p2;
    t.P3 = p3;
}

} // namespace

void create_cube(Store& s, const ModelInputs& inputs) {
    if (!resize_store(s, 8, 12, inputs.notify_window)) return;
    const float h = 50;
    constexpr float corners[8][3] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                                     {-1, -1, 1},  {-1, 1, 1},  {1, 1, 1},  {1, -1, 1}};
    for (std::size_t i = 0; i < 8; ++i)
        set_point(s.points[i + 1], corners[i][0] * h, corners[i][1] * h, corners[i][2] * h);
    constexpr int32_t faces[12][3] = {{1, 3, 4}, {1, 2, 3}, {5, 2, 1}, {5, 6, 2},
                                      {8, 6, 5}, {8, 7, 6}, {4, 7, 8}, {4, 3, 7},
                                      {3, 6, 7}, {3, 2, 6}, {4, 5, 1}, {4, 8, 5}};
    for (std::size_t t = 0; t < 12; ++t)
        set_triangle(s.triangles[t + 1], faces[t][0], faces[t][1], faces[t][2]);
    finish_model(s, inputs.gradient_dir);
    // The float nearest pi/2; the built coordinates stay unturned.
    rotate_about_x(s, 1.5707963705062866f);
}

void create_sphere(Store& s, const ModelInputs& inputs) {
    constexpr int32_t rings = 20, per_ring = 20;
    constexpr int32_t point_count = rings * per_ring + 2;
    constexpr int32_t triangle_count = 2 * per_ring * rings;
    if (!resize_store(s, point_count, triangle_count, inputs.notify_window)) return;

    // Every quantity is computed in double from float inputs and rounded to
    // float once. The step is 6.28 / 20, not 2 pi / 20, so each ring's last gap
    // is a little wider than the others.
    const float radius = 100;
    const float dphi = static_cast<float>(static_cast<double>(6.28f) / per_ring);
    const float dz = static_cast<float>(2.0 * radius / (rings + 1));
    set_point(s.points[1], 0, 0, radius);
    set_point(s.points[point_count], 0, 0, -radius);
    std::size_t next = 2;
    for (int32_t i = 1; i <= rings; ++i) {
        const float z = static_cast<float>(radius - i * static_cast<double>(dz));
        const float r = static_cast<float>(
            std::sqrt(static_cast<double>(radius) * radius - static_cast<double>(z) * z));
        for (int32_t k = 0; k < per_ring; ++k) {
            const double phi = k * static_cast<double>(dphi);
            set_point(s.points[next++], static_cast<float>(std::sin(phi) * r),
                      static_cast<float>(std::cos(phi) * r), z);
        }
    }

    std::size_t t = 1;
    auto add = [&](int32_t p1, int32_t p2, int32_t p3) {
        set_triangle(s.triangles[t++], p1, p2, p3);
    };
    // Caps: the north pole with ring 1, the south pole with ring 20.
    for (int32_t i = 2; i <= 20; ++i) add(1, i + 1, i);
    add(1, 2, 21);
    for (int32_t i = 382; i <= 400; ++i) add(point_count, i, i + 1);
    add(point_count, 401, 382);
    // Bands: ring i holds points b + 1 .. b + 20, ring i + 1 the next twenty.
    for (int32_t i = 1; i < rings; ++i) {
        const int32_t b = per_ring * (i - 1) + 1;
        for (int32_t j = 1; j < per_ring; ++j) {
            add(b + j, b + j + 21, b + j + 20);
            add(b + j, b + j + 1, b + j + 21);
        }
        add(b + 20, b + 21, b + 40);
        add(b + 20, b + 1, b + 21);
    }
    finish_model(s, inputs.gradient_dir);
}

} // namespace engine
