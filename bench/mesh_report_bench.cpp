// mesh_report_bench [FOLDER [FACETS]]: the mesh report of a 10 M-facet torus (binary,
// three points to a facet as a file load leaves them) through libkelvra,
// beside floors measured in the same run:
//   read    one parallel pass over the store's points and triangles;
//   admesh  `admesh FILE`, start to end, beside `kelvra-info FILE`, the two
//           run in turn.
// Targets: the report within 0.5 s; kelvra-info at least 5 x faster than
// admesh end to end (start, read, report) and at most 60 bytes a facet at
// its peak (the whole process); at most 48 bytes a facet of memory beyond
// the store at the report's peak, all of it given back after.
// Exits with status 3 when a target is missed.
#include "measure.h"
#include "programs.h"
#include "torus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Every word of the points and triangles read once, with all cores.
double read_floor(int runs) {
    PointRecord* points;
    TriangleRecord* triangles;
    int32_t n, m;
    stl_GetDataPointers(&points, &n, &triangles, &m);
    const auto* p = reinterpret_cast<const uint32_t*>(points);
    const auto* t = reinterpret_cast<const uint32_t*>(triangles);
    const int64_t pw = (int64_t{n} + 1) * 10, tw = (int64_t{m} + 1) * 9;
    volatile uint32_t sink = 0;
    const double best = bench::best_of(runs, [&] {
        uint32_t x = 0;
#pragma omp parallel for reduction(^ : x) schedule(static)
        for (int64_t i = 0; i < pw; ++i) x ^= p[i];
#pragma omp parallel for reduction(^ : x) schedule(static)
        for (int64_t i = 0; i < tw; ++i) x ^= t[i];
        sink = x;
    });
    (void)sink;
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/kelvra-bench";
    const int runs =
        std::getenv("KELVRA_BENCH_RUNS") ? std::atoi(std::getenv("KELVRA_BENCH_RUNS")) : 5;
    const int program_runs = std::max(1, (runs + 1) / 2);
    std::filesystem::create_directories(folder);
    const int64_t size = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
    // The 10 M-facet model is shared with load_bench.
    const std::string path = folder + "/torus-" + std::to_string(size) + ".stlb";
    if (bench::file_size(path) == 0 && bench::write_torus(path, size, false) == 0) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    const int64_t facets = stl_GetTriangleCount();
    if (facets < 1) {
        std::fprintf(stderr, "%s did not load\n", path.c_str());
        return 1;
    }
    std::printf("cores: %d (OpenMP threads); %lld facets; best of %d runs, programs of %d\n\n",
                omp_get_max_threads(), static_cast<long long>(facets), runs, program_runs);

    kelvra_mesh_report r;
    kelvra_measure_mesh(&r); // the code warm, the pages of its memory known
    const double t_report = bench::best_of(runs, [&] { kelvra_measure_mesh(&r); });
    const double t_read = read_floor(runs);

    bench::restart_peak();
    const double before = static_cast<double>(bench::status_bytes("VmRSS"));
    kelvra_measure_mesh(&r);
    const double peak = (static_cast<double>(bench::status_bytes("VmHWM")) - before) / facets;
    const double kept = (static_cast<double>(bench::status_bytes("VmRSS")) - before) / facets;

    bool all_met = true;
    auto verdict = [&](bool met) {
        all_met = all_met && met;
        return met ? "met" : "MISSED";
    };
    std::printf("report     %8.1f ms   read floor %6.1f ms (%.1f x)   target <= 500 ms: %s\n",
                t_report * 1e3, t_read * 1e3, t_report / t_read, verdict(t_report <= 0.5));
    std::printf("memory     %8.1f bytes a facet at the peak, %.1f kept after   target <= 48, "
                "none kept: %s\n",
                peak, kept, verdict(peak <= 48 && kept < 1));
    std::printf("           %lld vertices, %lld edges, %lld shells, %s\n",
                static_cast<long long>(r.vertices), static_cast<long long>(r.edges),
                static_cast<long long>(r.shells), r.solid ? "solid" : "not solid");

    // The benchmark's own model goes first, so that no program meets a
    // machine short of the memory (and the large pages) it holds.
    stl_CreateCube();
    double info_peak = 0;
    if (bench::run_program({KELVRA_INFO, path}, &info_peak) < 0) {
        std::fprintf(stderr, "kelvra-info failed on %s\n", path.c_str());
        return 1;
    }
    std::printf("kelvra-info %6.1f bytes a facet at its peak   target <= 60: %s\n",
                info_peak / facets, verdict(info_peak / facets <= 60));
    if (!bench::found_on_path("admesh")) {
        std::printf(
            "\nadmesh is not installed (Debian package admesh): no end-to-end comparison\n");
        return all_met ? 0 : 3;
    }
    // In turn, so that both meet the same load on the machine.
    std::vector<double> ours, theirs;
    for (int i = 0; i < program_runs; ++i) {
        ours.push_back(bench::run_program({KELVRA_INFO, path}));
        theirs.push_back(bench::run_program({"admesh", path}));
    }
    const auto [ours_low, ours_high] = std::minmax_element(ours.begin(), ours.end());
    const auto [theirs_low, theirs_high] = std::minmax_element(theirs.begin(), theirs.end());
    if (*ours_low < 0 || *theirs_low < 0) {
        std::fprintf(stderr, "kelvra-info or admesh failed on %s\n", path.c_str());
        return 1;
    }
    const double ratio = *theirs_low / *ours_low;
    std::printf("end to end kelvra-info %.2f .. %.2f s, admesh %.2f .. %.2f s: %.1f x faster   "
                "target >= 5 x: %s\n",
                *ours_low, *ours_high, *theirs_low, *theirs_high, ratio, verdict(ratio >= 5));
    return all_met ? 0 : 3;
}
