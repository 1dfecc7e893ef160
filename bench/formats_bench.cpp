// formats_bench [FOLDER]: kelvra-info on a torus of 1 M facets written as OBJ,
// binary PLY and 3MF, beside `assimp info` on the same files, whole processes
// from the page cache, run in turn; and kelvra-info on the torus as binary
// STL, the floor every kind is read against. Targets: kelvra-info within a
// quarter of assimp's time on OBJ and PLY, within 0.4 of it on 3MF. Exits
// with status 3 when a target is missed.
#include "measure.h"
#include "programs.h"
#include "torus.h"
#include "torus_mesh.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/kelvra-bench";
    const int runs =
        std::getenv("KELVRA_BENCH_RUNS") ? std::atoi(std::getenv("KELVRA_BENCH_RUNS")) : 5;
    std::filesystem::create_directories(folder);
    constexpr int64_t kFacets = 1'000'000;
    struct Kind {
        const char* name;
        std::string path;
        double target; // kelvra-info's time over assimp's, at most
        std::vector<double> ours, theirs;
    };
    std::vector<Kind> kinds = {{"OBJ", folder + "/torus-1000000.obj", 0.25, {}, {}},
                               {"PLY", folder + "/torus-1000000.ply", 0.25, {}, {}},
                               {"3MF", folder + "/torus-1000000.3mf", 0.4, {}, {}}};
    const bench::MeshKind mesh_kinds[] = {bench::MeshKind::obj, bench::MeshKind::ply,
                                          bench::MeshKind::three_mf};
    for (std::size_t k = 0; k < kinds.size(); ++k)
        if (bench::file_size(kinds[k].path) == 0 &&
            bench::write_torus_mesh(kinds[k].path, kFacets, mesh_kinds[k]) == 0) {
            std::fprintf(stderr, "cannot write %s\n", kinds[k].path.c_str());
            return 1;
        }
    const std::string stl = folder + "/torus-1000000.stlb"; // shared with load_bench
    if (bench::file_size(stl) == 0 && bench::write_torus(stl, kFacets, false) == 0) {
        std::fprintf(stderr, "cannot write %s\n", stl.c_str());
        return 1;
    }
    const bool assimp = bench::found_on_path("assimp");
    if (!assimp)
        std::printf("assimp is not installed (Debian package assimp-utils): kelvra-info alone\n");

    // One untimed round fills the page cache; then each program in turn, so
    // that both meet the same load on the machine.
    std::vector<double> floor;
    for (int r = 0; r <= runs; ++r) {
        const double t = bench::run_program({KELVRA_INFO, stl});
        if (r > 0) floor.push_back(t);
        for (Kind& k : kinds) {
            const double ours = bench::run_program({KELVRA_INFO, k.path});
            const double theirs = assimp ? bench::run_program({"assimp", "info", k.path}) : 0;
            if (ours < 0 || theirs < 0) {
                std::fprintf(stderr, "%s failed on %s\n", ours < 0 ? "kelvra-info" : "assimp info",
                             k.path.c_str());
                return 1;
            }
            if (r > 0) k.ours.push_back(ours), k.theirs.push_back(theirs);
        }
    }
    auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("kelvra-info on 1 M facets, best of %d, whole processes from the page cache\n\n",
                runs);
    std::printf("binary STL %7.0f ms (the floor)\n", best(floor) * 1e3);
    bool all_met = true;
    for (const Kind& k : kinds) {
        const double ours = best(k.ours), theirs = best(k.theirs);
        std::printf("%-10s %7.0f ms   %.1f x the STL floor", k.name, ours * 1e3,
                    ours / best(floor));
        if (assimp) {
            const bool met = ours <= k.target * theirs;
            all_met = all_met && met;
            std::printf("   assimp info %7.0f ms: %.3f of it   target <= %.2f: %s", theirs * 1e3,
                        ours / theirs, k.target, met ? "met" : "MISSED");
        }
        std::printf("   (%.0f MB)\n", static_cast<double>(bench::file_size(k.path)) / 1e6);
    }
    return all_met ? 0 : 3;
}
