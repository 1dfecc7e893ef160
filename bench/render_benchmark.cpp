// stl_Render frame times at 1280 x 800 for torus models of 100 k, 1 M and
// 10 M facets, each beside floors measured in the same run: one parallel read
// of the store's points and triangles, and clearing the frame.
//
//   render_benchmark [--only MODE] [--busy N] [facets...]
//
// Sizes default to 100000 1000000 10000000; --only keeps the modes whose
// name contains MODE ("points", "surfaces, colour"); --busy keeps N other
// threads spinning throughout, as busy programs beside the viewer would (the
// floors then suffer too: compare frame times with and without).
#include "canvas.h"
#include "frames.h"
#include "measure.h"
#include "store.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace engine;

constexpr int32_t kWidth = 1280, kHeight = 800;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

template <class F> double best_ms(F run, int runs) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best = std::min(best, ms_since(start));
    }
    return best;
}

// A torus of about `facets` triangles, three points to a facet as a file load
// leaves them, wound outwards so that culling hides about half.
bool build_torus(int64_t facets) {
    const int64_t quads = std::max<int64_t>(1, facets / 2);
    const int64_t u_count = std::max<int64_t>(3, std::llround(std::sqrt(double(quads) * 2)));
    const int64_t v_count = std::max<int64_t>(3, quads / u_count);
    const int64_t m = 2 * u_count * v_count;
    if (!resize_store(store(), 3 * m, m, 0)) return false;
    Store& s = store();
    const double major = 300, minor = 100, pi2 = 6.283185307179586;
    auto at = [&](int64_t u, int64_t v, PointRecord& p) {
        const double a = pi2 * double(u % u_count) / double(u_count);
        const double b = pi2 * double(v % v_count) / double(v_count);
        p.X = float((major + minor * std::cos(b)) * std::cos(a));
        p.Y = float((major + minor * std::cos(b)) * std::sin(a));
        p.Z = float(minor * std::sin(b));
    };
#pragma omp parallel for schedule(static)
    for (int64_t q = 0; q < u_count * v_count; ++q) {
        const int64_t u = q / v_count, v = q % v_count;
        const int64_t corners[2][3][2] = {{{u, v}, {u + 1, v}, {u + 1, v + 1}},
                                          {{u, v}, {u + 1, v + 1}, {u, v + 1}}};
        for (int k = 0; k < 2; ++k) {
            const int64_t t = 2 * q + k + 1;
            for (int c = 0; c < 3; ++c)
                at(corners[k][c][0], corners[k][c][1], s.points[3 * t - 2 + c]);
            s.triangles[t].P1 = int32_t(3 * t - 2);
            s.triangles[t].P2 = int32_t(3 * t - 1);
            s.triangles[t].P3 = int32_t(3 * t);
        }
    }
    finish_model(store(), 3);
    return true;
}

// A 1024 x 768 BMP of smooth colours, written by hand.
std::string write_picture() {
    const std::string path = "/tmp/kelvra-render-bench-" + std::to_string(getpid()) + ".bmp";
    const uint32_t w = 1024, h = 768, stride = w * 3, size = 54 + stride * h;
    std::vector<uint8_t> b(size, 0);
    auto put32 = [&](std::size_t at, uint32_t v) {
        for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, size), put32(10, 54), put32(14, 40), put32(18, w), put32(22, h);
    b[26] = 1, b[28] = 24;
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            uint8_t* p = &b[54 + y * stride + x * 3];
            p[0] = uint8_t(x / 4), p[1] = uint8_t(y / 3), p[2] = uint8_t((x + y) / 7);
        }
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
    return path;
}

// Every byte of the points and triangles read once, by all cores.
double read_floor() {
    const Store& s = store();
    const auto* pts = reinterpret_cast<const uint64_t*>(s.points.data());
    const auto* tris = reinterpret_cast<const uint64_t*>(s.triangles.data());
    const std::size_t np = s.points.size() * sizeof(PointRecord) / 8;
    const std::size_t nt = s.triangles.size() * sizeof(TriangleRecord) / 8;
    volatile uint64_t sink = 0;
    return best_ms(
        [&] {
            uint64_t sum = 0;
#pragma omp parallel for reduction(+ : sum) schedule(static)
            for (std::size_t i = 0; i < np; ++i) sum += pts[i];
#pragma omp parallel for reduction(+ : sum) schedule(static)
            for (std::size_t i = 0; i < nt; ++i) sum += tris[i];
            sink = sink + sum;
        },
        21);
}

// Less than what every turned frame must write, and nothing else: ScreenX
// and ScreenY of every point, and every triangle record written once into
// the array from elsewhere (the depth order in place moves each at least
// that much), all cores, in memory order. Not a floor of the frame's own:
// a lower bound on it, printed beside the read pass.
double frame_writes_floor() {
    Store& s = store();
    PointRecord* pts = s.points.data();
    TriangleRecord* tris = s.triangles.data();
    const auto np = static_cast<int64_t>(s.points.size());
    const auto nt = static_cast<int64_t>(s.triangles.size());
    const std::vector<TriangleRecord> kept(tris, tris + nt);
    float nudge = 0;
    const double ms = best_ms(
        [&] {
            nudge = nudge == 0 ? 1 : 0; // something new to write every time
#pragma omp parallel for schedule(static)
            for (int64_t i = 0; i < np; ++i) {
                pts[i].ScreenX = pts[i].X + nudge;
                pts[i].ScreenY = pts[i].Y;
            }
#pragma omp parallel for schedule(static)
            for (int64_t i = 0; i < nt; ++i) tris[i] = kept[i];
        },
        21);
    for (int64_t i = 0; i < np; ++i) pts[i].ScreenX = pts[i].X;
    return ms;
}

double clear_floor() {
    const canvas::Surface frame = canvas::select(store().image_dc);
    return best_ms([&] { canvas::clear(frame, 0xD3D3D3); }, 21);
}

struct Mode {
    const char* name;
    int32_t details;
    int32_t picture;
    bool turning = true; // the model turns between frames, as in a drag
};

// The median frame time over `frames` renders, the model turning a little
// between frames so that every sort has work to do, or else standing still,
// as when the window is resized or a colour changes.
double frame_ms(RenderSettings& s, int frames, bool turning) {
    float step = 0.013f;
    // Turned as the viewer turns it: marked for the engine from start to end.
    kelvra_set_turning(turning ? 1 : 0);
    stl_Render(&s);
    std::vector<double> t;
    for (int i = 0; i < frames; ++i) {
        if (turning) stl_RotateAboutYAxis(&step);
        const auto start = std::chrono::steady_clock::now();
        stl_Render(&s);
        t.push_back(ms_since(start));
    }
    kelvra_set_turning(0);
    return bench::median(t);
}

// Threads that keep cores busy for as long as they exist.
class Busy {
  public:
    explicit Busy(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                while (spinning_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Busy() {
        spinning_ = false;
        for (std::thread& t : threads_) t.join();
    }

  private:
    std::atomic<bool> spinning_{true};
    std::vector<std::thread> threads_;
};

// Lit shading against the same turning frames unlit, in alternating rounds
// so that both meet the machine in the same state.
void shaded_against_flat(uint32_t target, int32_t details, const char* name, int frames,
                         double floor) {
    RenderSettings s = bench::viewer_frame(target, details, 0);
    std::vector<double> flat, lit;
    for (int round = 0; round < 5; ++round) {
        kelvra_set_shading(KELVRA_SHADING_NONE);
        flat.push_back(frame_ms(s, frames, true));
        kelvra_set_shading(KELVRA_SHADING_LIT);
        lit.push_back(frame_ms(s, frames, true));
    }
    kelvra_set_shading(KELVRA_SHADING_NONE);
    const double f = bench::median(flat), l = bench::median(lit);
    std::printf("  %-22s %9.2f ms  %5.2f x read pass  %5.3f x unshaded (%.2f ms)\n", name, l,
                l / floor, l / f, f);
}

// The print check (overhangs at 45 degrees and the faults shown) against the
// same turning frames without it, in alternating rounds. The torus is
// damaged first, as a broken part is: every 997th facet turned over and every
// 1009th one collapsed, which opens the edges around it; the report finds
// the faults once, as the viewer's does.
void print_check_against_plain(uint32_t target, int frames, double floor) {
    TriangleRecord* t = store().triangles.data();
    const int64_t m = store().triangle_count;
    for (int64_t i = 1; i <= m; i += 997) std::swap(t[i].P2, t[i].P3);
    for (int64_t i = 5; i <= m; i += 1009) t[i].P3 = t[i].P2;
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    kelvra_mesh_report report;
    kelvra_mesh_job_find_faults(job);
    kelvra_mesh_job_run(job, &report, nullptr);
    kelvra_mesh_job_keep_faults(job);
    kelvra_mesh_job_free(job);
    int64_t open = 0, non_manifold = 0, flipped = 0;
    kelvra_fault_places(&open, &non_manifold, &flipped);
    std::printf("  print check on the torus damaged: %lld open edges, %lld flipped facets\n",
                static_cast<long long>(open), static_cast<long long>(flipped));
    RenderSettings s = bench::viewer_frame(target, KELVRA_DETAILS_SURFACES, 0);
    const struct {
        const char* name;
        double overhang;
        int32_t faults;
    } checks[] = {{"surfaces, overhangs", 45, 0},
                  {"surfaces, faults", 0, 1},
                  {"surfaces, print check", 45, 1}};
    for (const auto& c : checks) {
        std::vector<double> plain, checked;
        for (int round = 0; round < 5; ++round) {
            kelvra_set_overhang(0, 0x2020E0);
            kelvra_show_faults(0);
            plain.push_back(frame_ms(s, frames, true));
            kelvra_set_overhang(c.overhang, 0x2020E0);
            kelvra_show_faults(c.faults);
            checked.push_back(frame_ms(s, frames, true));
        }
        const double p = bench::median(plain), k = bench::median(checked);
        std::printf("  %-22s %9.2f ms  %5.2f x read pass  %5.3f x plain (%.2f ms)\n", c.name, k,
                    k / floor, k / p, p);
    }
    kelvra_set_overhang(0, 0x2020E0);
    kelvra_show_faults(0);
}

} // namespace

int main(int argc, char** argv) {
    std::vector<int64_t> sizes;
    std::string only;
    int busy = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (std::string(argv[i]) == "--busy" && i + 1 < argc)
            busy = std::atoi(argv[++i]);
        else
            sizes.push_back(std::atoll(argv[i]));
    }
    if (sizes.empty()) sizes = {100'000, 1'000'000, 10'000'000};

    const Busy others(busy);

    std::printf("render_benchmark: %d x %d, %d cores, %d busy threads beside\n", kWidth, kHeight,
                omp_get_max_threads(), busy);
    const std::string picture = write_picture();
    stl_LoadBGImage(const_cast<char*>(picture.c_str()));
    std::remove(picture.c_str());

    const uint32_t target = kelvra_dc_create(kWidth, kHeight);
    const uint64_t base = bench::status_bytes("VmRSS"); // before any model
    const Mode modes[] = {
        {"surfaces, colour", 3, 0},
        {"surfaces, picture", 3, 1},
        {"lines, colour", 2, 0},
        {"lines, picture", 2, 1},
        {"points, colour", 1, 0},
        {"points, picture", 1, 1},
        {"surfaces, unturned", 3, 0, false},
    };
    for (int64_t facets : sizes) {
        if (!build_torus(facets)) {
            std::fprintf(stderr, "cannot build %lld facets\n", static_cast<long long>(facets));
            return 1;
        }
        bench::fit_and_tilt(kWidth, kHeight, 3.1415927f + 0.6f);

        // The first frame with the viewer's defaults: what it holds at its
        // peak and keeps afterwards, beyond the store and what the program
        // held before any model.
        const uint64_t store_bytes = store().points.size() * sizeof(PointRecord) +
                                     store().triangles.size() * sizeof(TriangleRecord);
        bench::restart_peak();
        RenderSettings first = bench::viewer_frame(target, 3, 0);
        stl_Render(&first);
        const double kept =
            double(bench::status_bytes("VmRSS")) - double(base) - double(store_bytes);
        const double peak =
            double(bench::status_bytes("VmHWM")) - double(base) - double(store_bytes);

        const double floor = read_floor(), clear = clear_floor();
        const double writes = frame_writes_floor();
        std::printf("\n%lld facets, %lld points\n", static_cast<long long>(stl_GetTriangleCount()),
                    static_cast<long long>(stl_GetPointCount()));
        std::printf("  %-22s %9.2f ms\n", "floor: read pass", floor);
        std::printf("  %-22s %9.2f ms\n", "floor: clear frame", clear);
        std::printf("  %-22s %9.2f ms  %5.2f x read pass\n", "a frame's writes alone", writes,
                    writes / floor);
        // What every turned frame must move: each point record read and
        // written back (ScreenX, ScreenY), each triangle record read and
        // written in the new order, and the frame painted and copied.
        const double read_bytes = double(store_bytes);
        const double rule_bytes = 2 * read_bytes + 3.0 * kWidth * kHeight * 4;
        std::printf("  %-22s %9.2f GB, memory read at %.1f GB/s, %.1f GB/s read and written\n",
                    "the rules' bytes", rule_bytes / 1e9, read_bytes / floor / 1e6,
                    2 * read_bytes / writes / 1e6);
        std::printf("  %-22s %9.1f B a facet kept, %.1f B a facet at its peak (store: %.0f)\n",
                    "first frame's memory", kept / double(facets), peak / double(facets),
                    double(store_bytes) / double(facets));
        const int frames = facets >= 5'000'000 ? 5 : 15;
        for (const Mode& m : modes) {
            if (std::string(m.name).find(only) == std::string::npos) continue;
            RenderSettings s = bench::viewer_frame(target, m.details, m.picture);
            const double ms = frame_ms(s, frames, m.turning);
            std::printf("  %-22s %9.2f ms  %5.2f x read pass\n", m.name, ms, ms / floor);
        }
        if (std::string("surfaces, shaded").find(only) != std::string::npos)
            shaded_against_flat(target, KELVRA_DETAILS_SURFACES, "surfaces, shaded", frames, floor);
        if (std::string("lines, shaded").find(only) != std::string::npos)
            shaded_against_flat(target, KELVRA_DETAILS_LINES, "lines, shaded", frames, floor);
        if (std::string("surfaces, print check, overhangs, faults").find(only) != std::string::npos)
            print_check_against_plain(target, frames, floor);
    }
    kelvra_dc_destroy(target);
    return 0;
}
