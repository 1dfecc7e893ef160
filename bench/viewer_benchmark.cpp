// RenderNow (render, then show the frame) at a 1280 x 800 canvas beside the
// engine's stl_Render alone, its floor, measured in the same run on a torus of
// about 1 M facets loaded as an STL file; and one drag step (a turn and a
// render). The window runs on the offscreen platform unless QT_QPA_PLATFORM
// says otherwise (xvfb-run with QT_QPA_PLATFORM=xcb shows the X cost too).
//
//   viewer_benchmark [facets]      (1000000 by default)
#include "core/events.h"
#include "core/model_sources.h"
#include "qt/canvas_widget.h"
#include "qt/main_window.h"

#include <QApplication>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <kelvra/kelvra.h>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A closed torus of about `facets` triangles as a binary STL file.
void write_torus(const fs::path& path, long facets) {
    const long u_count = std::max(3L, std::lround(std::sqrt(facets / 2.0 * 2)));
    const long v_count = std::max(3L, facets / 2 / u_count);
    const uint32_t count = static_cast<uint32_t>(2 * u_count * v_count);
    std::ofstream out(path, std::ios::binary);
    std::string header(80, ' ');
    out.write(header.data(), 80);
    out.write(reinterpret_cast<const char*>(&count), 4);
    const double major = 300, minor = 100, pi2 = 6.283185307179586;
    auto at = [&](long u, long v, float* p) {
        const double a = pi2 * double(u % u_count) / double(u_count);
        const double b = pi2 * double(v % v_count) / double(v_count);
        p[0] = float((major + minor * std::cos(b)) * std::cos(a));
        p[1] = float((major + minor * std::cos(b)) * std::sin(a));
        p[2] = float(minor * std::sin(b));
    };
    std::vector<char> facet(50, 0);
    for (long u = 0; u < u_count; ++u)
        for (long v = 0; v < v_count; ++v) {
            float c[4][3];
            at(u, v, c[0]), at(u + 1, v, c[1]), at(u + 1, v + 1, c[2]), at(u, v + 1, c[3]);
            const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
            for (const auto& t : corners) {
                for (int k = 0; k < 3; ++k) std::memcpy(&facet[12 + 12 * k], c[t[k]], 12);
                out.write(facet.data(), 50);
            }
        }
}

} // namespace

int main(int argc, char** argv) {
    const long facets = argc > 1 ? std::atol(argv[1]) : 1000000;
    char runtime[] = "/tmp/kelvra-bench-XXXXXX";
    if (!mkdtemp(runtime)) return 1;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    QApplication app(argc, argv);

    const fs::path root = runtime;
    const fs::path model = root / "torus.stl";
    write_torus(model, facets);

    const std::string folder = root.string() + "/";
    viewer_qt::MainWindow window(viewer::Paths{folder, folder});
    window.start();
    window.resize(1280 + 10, 800 + 65); // the canvas is 10 narrower and 65 lower
    window.show();
    for (int i = 0; i < 100 && !window.windowHandle()->isExposed(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    viewer::Viewer& v = window.core();
    viewer::drop_files(v, {model.string()});
    QCoreApplication::processEvents();
    std::printf("model: %d facets, canvas %dx%d, platform %s\n", stl_GetTriangleCount(),
                window.canvas()->width(), window.canvas()->height(),
                qPrintable(QGuiApplication::platformName()));

    const int runs = 61;
    for (int i = 0; i < 5; ++i) viewer::render_now(v); // warm caches
    // One of each per round, so that all see the same machine; medians.
    std::vector<double> render, render_now, show, drag;
    auto timed = [](std::vector<double>& into, auto&& run) {
        const auto start = std::chrono::steady_clock::now();
        run();
        into.push_back(ms_since(start));
    };
    for (int i = 0; i < runs; ++i) {
        timed(render, [&] { stl_Render(&v.settings.rs); });
        timed(render_now, [&] { viewer::render_now(v); });
        timed(show, [&] { window.canvas()->repaint(); });
        timed(drag, [&] {
            viewer::left_press(v, true, {100, 100});
            viewer::pointer_move(v, {100, 99});
        });
    }
    auto median = [](std::vector<double> t) {
        std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
        return t[t.size() / 2];
    };
    const double floor = median(render), now = median(render_now);
    std::printf("stl_Render alone (floor)  %8.3f ms\n", floor);
    std::printf("RenderNow                 %8.3f ms   %.3fx the floor (target <= 1.3x)\n", now,
                now / floor);
    std::printf("showing the frame alone   %8.3f ms\n", median(show));
    std::printf("drag step (turn + render) %8.3f ms   %.3fx the floor\n", median(drag),
                median(drag) / floor);

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
