// Picking a point on a 10 M-facet model at 1280 x 800, beside the frame it
// picks from: a pick with the per-pixel record (kelvra_set_pick_record), one
// without it, and what the record costs a frame.
//
//   pick_bench [FOLDER]
//
// The model is the 10 M-facet binary torus that load_bench writes into FOLDER
// (default /tmp/kelvra-bench), loaded and fitted as the viewer shows it and
// turned a little. Picks snap to corners within 8 pixels, as the viewer's,
// at positions spread over the frame. Target: with the record, no pick over
// 10 ms. Exit status 3 when it is missed.
#include "frames.h"
#include "measure.h"
#include "torus.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1280, kHeight = 800;

struct Spread {
    double median, worst;
};

Spread spread_of(std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Each position picked once, timed alone.
Spread picks(const std::vector<std::pair<float, float>>& at, int& found) {
    std::vector<double> ms;
    found = 0;
    for (const auto& [x, y] : at) {
        kelvra_pick p;
        const double start = bench::now_seconds();
        found += kelvra_pick_at(x, y, 8, &p);
        ms.push_back((bench::now_seconds() - start) * 1e3);
    }
    return spread_of(ms);
}

Spread frames(RenderSettings& s, int count) {
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        float angle = 0.01f;
        stl_RotateAboutYAxis(&angle);
        const double start = bench::now_seconds();
        stl_Render(&s);
        ms.push_back((bench::now_seconds() - start) * 1e3);
    }
    return spread_of(ms);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/kelvra-bench";
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/torus-10000000.stlb"; // shared with load_bench
    if (bench::file_size(path) == 0 && bench::write_torus(path, 10'000'000, false) == 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const int64_t facets = bench::load_stl(path);
    if (facets < 1) {
        std::fprintf(stderr, "%s did not load\n", path.c_str());
        return 1;
    }
    bench::fit_and_tilt(kWidth, kHeight, 0.6f);

    const uint32_t dc = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = bench::viewer_frame(dc);

    std::mt19937 random(1);
    std::uniform_real_distribution<float> across(0, kWidth), down(0, kHeight);
    std::vector<std::pair<float, float>> at(200);
    for (auto& p : at) p = {across(random), down(random)};

    std::printf("pick_bench: %lld facets at %d x %d, %d cores; medians and worst of 200 picks, "
                "of 7 frames\n\n",
                static_cast<long long>(facets), kWidth, kHeight, omp_get_max_threads());
    stl_Render(&s); // the frame's buffers made
    const Spread off = frames(s, 7);
    kelvra_set_pick_record(1);
    const Spread on = frames(s, 7);
    int found_with = 0, found_without = 0;
    const Spread with = picks(at, found_with);
    kelvra_set_pick_record(0);
    stl_Render(&s);
    const Spread without = picks(at, found_without);

    const bool met = with.worst <= 10;
    std::printf("frame, record off   %8.2f ms (worst %.2f)\n", off.median, off.worst);
    std::printf("frame, record on    %8.2f ms (worst %.2f)   %.2f x the frame without\n", on.median,
                on.worst, on.median / off.median);
    std::printf("pick, record on     %8.3f ms (worst %.3f)   %.4f x the frame   target worst "
                "<= 10 ms: %s\n",
                with.median, with.worst, with.median / on.median, met ? "met" : "MISSED");
    std::printf("pick, record off    %8.3f ms (worst %.3f)   %.4f x the frame\n", without.median,
                without.worst, without.median / off.median);
    std::printf("picks that found a point: %d with the record, %d without\n", found_with,
                found_without);
    kelvra_dc_destroy(dc);
    return met ? 0 : 3;
}
