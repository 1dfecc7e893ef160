// section_bench [FOLDER [FACETS]]: frames of a 10 M-facet torus (binary, as
// a file load leaves it: three points to a facet) while a section's plane
// moves, beside the same frames without a section, at 1280 x 800 with the
// viewer's defaults.
//
// Two pairs, each in interleaved rounds so that both sides meet the machine
// in the same state, medians of every frame:
//   - the plane moved by a hundredth of the model each frame (Page Up) on a
//     model that stands still, beside frames of the model standing still;
//   - the same while the model turns a little each frame (a drag with a
//     section), beside turning frames.
// Then the section's figures (what the viewer's readout measures after a
// move). The target: a moving plane within 1.5 x its plain frame.
#include "frames.h"
#include "measure.h"
#include "torus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <string>
#include <vector>

namespace {

constexpr int32_t kWidth = 1280, kHeight = 800;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

struct Plane {
    double low, high, at;
    void step() {
        at += (high - low) / 100;
        if (at > high) at = low + (high - low) / 100;
    }
};

// `frames` renders; with `plane`, its section moved before each.
void frames_into(RenderSettings& s, int frames, bool turning, Plane* plane,
                 std::vector<double>& out) {
    float step = 0.013f;
    kelvra_set_turning(turning ? 1 : 0);
    for (int i = 0; i < frames; ++i) {
        if (turning) stl_RotateAboutYAxis(&step);
        if (plane) {
            plane->step();
            const kelvra_section cut{KELVRA_SECTION_Z, KELVRA_KEEP_BELOW, plane->at, 33023, 0};
            kelvra_set_section(&cut);
        }
        const auto start = std::chrono::steady_clock::now();
        stl_Render(&s);
        out.push_back(ms_since(start));
        if (plane) {
            const kelvra_section off{};
            kelvra_set_section(&off);
        }
    }
    kelvra_set_turning(0);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/kelvra-bench";
    const int64_t size = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
    const std::string path = folder + "/torus-" + std::to_string(size) + ".stlb";
    std::string mkdir = "mkdir -p '" + folder + "'";
    if (std::system(mkdir.c_str()) != 0) return 1;
    if (bench::file_size(path) == 0 && bench::write_torus(path, size, false) == 0) {
        std::fprintf(stderr, "section_bench: cannot write %s\n", path.c_str());
        return 1;
    }
    const uint32_t target = kelvra_dc_create(kWidth, kHeight);
    RenderSettings s = bench::viewer_frame(target);
    stl_Render(&s); // before any model: only takes the target
    kelvra_load_result loaded{};
    kelvra_load_file(path.c_str(), &loaded);
    if (loaded.status != KELVRA_LOAD_OK) {
        std::fprintf(stderr, "section_bench: %s: %s\n", path.c_str(), loaded.message);
        return 1;
    }
    bench::fit_and_tilt(kWidth, kHeight, 3.1415927f + 0.6f);

    kelvra_mesh_report report{};
    kelvra_measure_mesh(&report);
    Plane plane{report.min[2], report.max[2], (report.min[2] + report.max[2]) / 2};
    std::printf("section_bench: %lld facets, %d x %d, %d cores\n",
                static_cast<long long>(stl_GetTriangleCount()), kWidth, kHeight,
                omp_get_max_threads());
    stl_Render(&s);

    const int rounds = 5, frames = 5;
    int failed = 0;
    for (const bool turning : {false, true}) {
        std::vector<double> plain, cut;
        for (int r = 0; r < rounds; ++r) {
            frames_into(s, frames, turning, nullptr, plain);
            frames_into(s, frames, turning, &plane, cut);
        }
        const double p = bench::median(plain), c = bench::median(cut);
        const bool ok = c <= 1.5 * p;
        failed += !ok;
        std::printf("  %-28s %9.2f ms\n", turning ? "turning, plain" : "standing, plain", p);
        std::printf("  %-28s %9.2f ms  %5.2f x plain%s\n",
                    turning ? "turning, plane moving" : "standing, plane moving", c, c / p,
                    ok ? "" : "  (target 1.5 x missed)");
    }
    std::vector<double> measured;
    for (int i = 0; i < 5; ++i) {
        plane.step();
        kelvra_section_figures f{};
        const auto start = std::chrono::steady_clock::now();
        kelvra_measure_section(KELVRA_SECTION_Z, plane.at, &f);
        measured.push_back(ms_since(start));
    }
    std::printf("  %-28s %9.2f ms\n", "the section's figures", bench::median(measured));
    kelvra_dc_destroy(target);
    return failed ? 3 : 0;
}
