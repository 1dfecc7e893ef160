// Transforms, limits and colouring on a large model, each as a ratio to the
// memory-bandwidth floor measured in the same run: a parallel copy of the
// point array to another buffer.
//
//   engine_transforms_bench [facets]     (10 000 000 by default: 30 M points)
#include "data.h"
#include "gradient.h"
#include "store.h"
#include "transforms.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <omp.h>
#include <vector>

namespace {

using namespace engine;

// Best of `runs`, in milliseconds.
template <class F> double best_ms(F run, int runs) {
    // Starts above any real timing, so the first run always replaces it. Keeping the minimum drops
    // runs slowed by cold caches or other processes.
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

// Points spread over a cube of 1000, three to a facet, as a file load leaves them.
bool build(int64_t facets) {
    const int64_t n = 3 * facets;
    if (!resize_store(store(), n, facets, 0)) return false;
    Store& s = store();
#pragma omp parallel for schedule(static)
    for (int64_t i = 1; i <= n; ++i) {
        // The product wraps modulo 2^32 and depends on i alone, so the model is the same for any
        // number of threads. For i = 1, h is 2654435761 and the point becomes (261, -278, 31).
        const uint32_t h = static_cast<uint32_t>(i) * 2654435761u;
        // The cast comes before the subtraction so that it is done in float; in unsigned
        // arithmetic, remainders under 500 would wrap. The results run from -500 to 499.
        s.points[i].X = static_cast<float>(h % 1000) - 500;
        s.points[i].Y = static_cast<float>((h >> 10) % 1000) - 500;
        s.points[i].Z = static_cast<float>((h >> 20) % 1000) - 500;
    }
#pragma omp parallel for schedule(static)
    for (int64_t t = 1; t <= facets; ++t) {
        // Points and facets are numbered from 1: facet 1 takes points 1, 2, 3 and facet 2 takes 4,
        // 5, 6. The largest number, 3 * facets, has to fit in an int32_t.
        s.triangles[t].P1 = static_cast<int32_t>(3 * t - 2);
        s.triangles[t].P2 = static_cast<int32_t>(3 * t - 1);
        s.triangles[t].P3 = static_cast<int32_t>(3 * t);
    }
    finish_model(store(), 3);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const int64_t facets = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    // Text that is not a number reads as 0 and is turned away here before anything is built.
    if (facets < 1 || !build(facets)) {
        std::fprintf(stderr, "cannot build a model of %lld facets\n",
                     static_cast<long long>(facets));
        return 1;
    }
    Store& s = store();
    const std::size_t bytes = s.points.size() * sizeof(PointRecord);
    // Filling the buffer touches its pages now, so the timed copy does not pay for their first
    // use.
    std::vector<char> other(bytes, 1);
    const char* from = reinterpret_cast<const char*>(s.points.data());
    const double floor = best_ms(
        [&] {
#pragma omp parallel
            {
                const std::size_t t = omp_get_thread_num(), team = omp_get_num_threads();
                // Neighbouring threads compute their common border with the same formula, so the
                // slices leave no gap or overlap: 10 bytes among 4 threads split at 0, 2, 5, 7 and
                // 10.
                const std::size_t begin = bytes * t / team, end = bytes * (t + 1) / team;
                std::memcpy(other.data() + begin, from + begin, end - begin);
            }
        },
        5);
    std::printf("%lld facets, %lld points, %d threads\n", static_cast<long long>(facets),
                static_cast<long long>(s.point_count), omp_get_max_threads());
    std::printf("%-34s %9.1f ms  (floor)\n", "copy of the point array", floor);
    auto report = [floor](const char* name, double ms) {
        std::printf("%-34s %9.1f ms  %5.2f x floor\n", name, ms, ms / floor);
    };

    float step = 0;
    // All the rows work on the one store, so each run starts from the state the earlier calls
    // left.
    report("rotate_about_x", best_ms([&] { rotate_about_x(s, 0.02f); }, 5));
    report("rotate_about_y", best_ms([&] { rotate_about_y(s, 0.02f); }, 5));
    report("move_up", best_ms([&] { move_up(s, 1); }, 5));
    // The assignment inside the call sets step back to 0 for each run, whatever the previous one
    // left in it.
    report("change_size", best_ms([&] { change_size(s, step = 0); }, 5));
    report("set_point_high_low", best_ms([] { set_point_high_low(store()); }, 5));
    report("center_model", best_ms([&] { center_model(s); }, 5));
    report("reset", best_ms([&] { reset(s); }, 5));
    report("set_point_gradient_colors", best_ms([] { set_point_gradient_colors(store(), 3); }, 3));
    report("set_triangle_gradient_colors",
           best_ms([] { set_triangle_gradient_colors(store(), 3); }, 3));

    // Repeats two of the rows above with draw_points allocated, so it has to follow them; if the
    // allocation fails, both rows are left out.
    if (s.draw_points.allocate(s.points.size())) {
        report("change_size with DrawPoints", best_ms([&] { change_size(s, step = 0); }, 5));
        report("set_point_gradient_colors, Draw",
               best_ms([] { set_point_gradient_colors(store(), 3); }, 3));
    }
    std::vector<PointRecord> points(static_cast<std::size_t>(s.point_count));
    std::vector<TriangleRecord> triangles(static_cast<std::size_t>(s.triangle_count));
    ArrayDescriptor pd{}, td{};
    // The descriptors hold raw pointers into the two vectors, which must therefore outlive the
    // timed calls. The vectors are sized to the exact counts and zero-filled beforehand, so
    // allocation stays out of the timing.
    pd.data = points.data();
    pd.lowerBound = 1;
    td.data = triangles.data();
    td.lowerBound = 1;
    report("copy_to_client (points and triangles)", best_ms([&] { copy_to_client(s, pd, td); }, 3));
    return 0;
}
