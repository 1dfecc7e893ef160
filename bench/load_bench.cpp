// load_bench [FOLDER]: loads torus models from the page cache through
// stl_LoadObjectFromFile in libkelvra (arrays created, filled and finished)
// and prints each time beside floors measured in the same run:
//   read   the file read into fresh memory with all cores (pread);
//   write  the bytes the loaded model keeps resident written into fresh memory
//          with all cores: 156 a facet (points and triangles), and 276 with
//          the DrawPoints a points frame adds.
// Targets: binary loads within 2 x (read + write 156); ASCII loads at least
// 400 MB/s for every core used. The models are made in FOLDER (default
// /tmp/kelvra-bench) the first time.
#include "measure.h"
#include "torus.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int boxes = 0;
int32_t count_box(const char* text, const char*, uint32_t, void*) {
    std::fprintf(stderr, "message box: %s\n", text);
    ++boxes;
    return 1;
}

// Fresh pages, as a loader gets them from the system, in 2 MB pages where the
// system allows.
char* fresh(std::size_t bytes) {
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    ::madvise(p, bytes, MADV_HUGEPAGE); // as the store asks for its arrays
    return static_cast<char*>(p);
}

constexpr std::size_t kBlock = 1 << 20;

double read_floor(const std::string& path, int runs) {
    const std::size_t size = bench::file_size(path);
    const int fd = ::open(path.c_str(), O_RDONLY);
    char* buffer = nullptr;
    const double t = bench::best_of(
        runs,
        [&] {
            if (buffer) ::munmap(buffer, size);
            buffer = fresh(size);
        },
        [&] {
#pragma omp parallel for schedule(monotonic : dynamic)
            for (std::size_t at = 0; at < size; at += kBlock)
                if (::pread(fd, buffer + at, std::min(kBlock, size - at), static_cast<off_t>(at)) <
                    0)
                    std::abort();
        });
    ::munmap(buffer, size);
    ::close(fd);
    return t;
}

double write_floor(std::size_t bytes, int runs) {
    char* buffer = nullptr;
    const double t = bench::best_of(
        runs,
        [&] {
            if (buffer) ::munmap(buffer, bytes);
            buffer = fresh(bytes);
        },
        [&] {
#pragma omp parallel for schedule(static)
            for (std::size_t at = 0; at < bytes; at += kBlock)
                std::memset(buffer + at, 0x5A, std::min(kBlock, bytes - at));
        });
    ::munmap(buffer, bytes);
    return t;
}

void load(const std::string& path) {
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
}

// Peak resident memory a load adds, in bytes.
uint64_t load_peak(const std::string& path, const std::string& empty) {
    load(empty);
    bench::restart_peak();
    const uint64_t before = bench::status_bytes("VmRSS");
    load(path);
    return bench::status_bytes("VmHWM") - before;
}

struct Case {
    const char* name;
    int64_t facets;
    bool ascii;
};

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "/tmp/kelvra-bench";
    const int runs =
        std::getenv("KELVRA_BENCH_RUNS") ? std::atoi(std::getenv("KELVRA_BENCH_RUNS")) : 5;
    std::filesystem::create_directories(folder);
    kelvra_set_message_box_hook(count_box, nullptr);
    int32_t direction = 3; // as the viewer does before every build: models get coloured
    stl_SetGradientDir(&direction);
    const std::string empty = folder + "/empty.stl";
    std::ofstream(empty, std::ios::binary) << std::string(84, '\0');

    const int cores = omp_get_max_threads();
    std::printf("cores: %d (OpenMP threads), best of %d runs\n\n", cores, runs);
    std::printf("%-11s %9s %8s | %8s | %8s %9s %9s | %s\n", "model", "facets", "file MB", "load ms",
                "read ms", "write156", "write276", "result");

    const Case cases[] = {{"binary 1M", 1'000'000, false},
                          {"binary 10M", 10'000'000, false},
                          {"ascii 1M", 1'000'000, true}};
    bool all_met = true;
    for (const Case& c : cases) {
        const std::string path =
            folder + "/torus-" + std::to_string(c.facets) + (c.ascii ? ".stla" : ".stlb");
        if (bench::file_size(path) == 0 && bench::write_torus(path, c.facets, c.ascii) == 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        const uint64_t size = bench::file_size(path);
        load(path); // the file into the page cache, the code paths warm
        const int64_t facets = stl_GetTriangleCount();
        if (boxes != 0 || facets < 1 || stl_GetPointCount() != 3 * facets) {
            std::fprintf(stderr, "%s did not load\n", path.c_str());
            return 1;
        }
        const double t_load = bench::best_of(
            runs, [&] { load(empty); }, [&] { load(path); });
        const double t_read = read_floor(path, runs);
        const double t_write156 = write_floor(static_cast<std::size_t>(facets) * 156, runs);
        const double t_write276 = write_floor(static_cast<std::size_t>(facets) * 276, runs);
        const uint64_t peak = load_peak(path, empty);
        const double mb = static_cast<double>(size) / 1e6;

        char result[160];
        bool met;
        if (c.ascii) {
            const double per_core = mb / t_load / cores;
            met = per_core >= 400;
            std::snprintf(result, sizeof result, "%.0f MB/s per core (target >= 400)", per_core);
        } else {
            const double ratio = t_load / (t_read + t_write156);
            met = ratio <= 2;
            std::snprintf(result, sizeof result, "%.2f x (read + write156) (target <= 2)", ratio);
        }
        all_met = all_met && met;
        std::printf("%-11s %9lld %8.1f | %8.1f | %8.1f %9.1f %9.1f | %s %s\n", c.name,
                    static_cast<long long>(facets), mb, t_load * 1e3, t_read * 1e3,
                    t_write156 * 1e3, t_write276 * 1e3, result, met ? "met" : "MISSED");
        const double store_mb = static_cast<double>(facets) * 156 / 1e6;
        std::printf(
            "%-11s peak memory added by the load: %.0f MB = store %.0f MB + %.2f x the file\n", "",
            static_cast<double>(peak) / 1e6, store_mb,
            (static_cast<double>(peak) / 1e6 - store_mb) / mb);
    }
    load(empty);
    return all_met ? 0 : 3;
}
