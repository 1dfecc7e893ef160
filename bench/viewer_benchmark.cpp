// RenderNow (render, then show the frame) at a 1280 x 800 canvas beside the
// engine's stl_Render alone, its floor, measured in the same run on a torus of
// about 1 M facets loaded as an STL file; and one drag step (a turn and a
// render); and the file read again as when it is saved again (the turn and
// zoom kept) beside a fresh load of it. The window runs on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise (xvfb-run with
// QT_QPA_PLATFORM=xcb shows the X cost too).
//
// With --start, the program's start instead: from process start to the first
// picture of a torus file on screen, beside starts of the same program that
// exit as soon as their window is shown, with that file and with none; each
// on a quiet machine and with half the cores kept busy by other processes.
//
//   viewer_benchmark [facets]           (1000000 by default)
//   viewer_benchmark --start [facets]   (100000 by default)
#include "core/events.h"
#include "core/follow_file.h"
#include "core/model_sources.h"
#include "qt/canvas_widget.h"
#include "qt/main_window.h"
#include "qt/program.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <kelvra/kelvra.h>
#include <sched.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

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

double median(std::vector<double> t) {
    std::nth_element(t.begin(), t.begin() + t.size() / 2, t.end());
    return t[t.size() / 2];
}

// Tells the parent, through `fd`, that the moment it waits for has come, and
// ends the process there: what follows is no part of a start.
class StartProbe : public QObject {
  public:
    StartProbe(int fd, bool picture) : fd_(fd), picture_(picture) {}

    void watch(viewer_qt::MainWindow& window) {
        if (picture_)
            window.canvas()->installEventFilter(this);
        else
            qApp->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (picture_ && event->type() == QEvent::Paint) {
            // Once the painted frame has gone out to the display.
            QTimer::singleShot(0, this, [this] { done(); });
        } else if (!picture_ && event->type() == QEvent::Expose && watched->isWindowType() &&
                   static_cast<QWindow*>(watched)->isExposed()) {
            done();
        }
        return false;
    }

  private:
    void done() {
        const char byte = 1;
        if (::write(fd_, &byte, 1) != 1) ::_exit(1);
        ::_exit(0);
    }

    int fd_;
    bool picture_;
};

// --start-child picture|window FD FOLDER [MODEL]: the program, with the
// folder as its data folder and no settings file, so every start is alike.
int start_child(int argc, char** argv) {
    if (argc < 5) return 2;
    StartProbe probe(std::atoi(argv[3]), std::strcmp(argv[2], "picture") == 0);
    const std::string folder = argv[4];
    std::vector<char*> args = {argv[0]};
    if (argc > 5) args.push_back(argv[5]);
    args.push_back(nullptr);
    return viewer_qt::run_program(static_cast<int>(args.size()) - 1, args.data(),
                                  viewer::Paths{folder, folder, "", folder},
                                  [&](viewer_qt::MainWindow& w) { probe.watch(w); });
}

// A start's time from spawning the child to its word, and the processor
// time the child used on all its threads until it ended.
struct StartTime {
    double ms, cpu_ms;
};

double cpu_ms(const rusage& r) {
    auto ms = [](const timeval& t) { return 1e3 * double(t.tv_sec) + 1e-3 * double(t.tv_usec); };
    return ms(r.ru_utime) + ms(r.ru_stime);
}

StartTime time_start(const std::string& kind, const std::string& folder, const std::string& model) {
    int fds[2];
    if (::pipe(fds) != 0) std::exit(1);
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> words = {"/proc/self/exe", "--start-child", kind, fd, folder};
    if (!model.empty()) words.push_back(model);
    std::vector<char*> args;
    for (std::string& w : words) args.push_back(w.data());
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    if (posix_spawn(&child, args[0], nullptr, nullptr, args.data(), environ) != 0) std::exit(1);
    ::close(fds[1]);
    char byte = 0;
    const bool told = ::read(fds[0], &byte, 1) == 1;
    const double ms = ms_since(start);
    ::close(fds[0]);
    int status = 0;
    rusage used{};
    ::wait4(child, &status, 0, &used);
    if (!told) {
        std::fprintf(stderr, "the %s start ended without showing it\n", kind.c_str());
        std::exit(1);
    }
    return {ms, cpu_ms(used)};
}

// Processes that each keep one core busy while they run, on every other core
// this program may use: the other programs of a busy desktop. They are
// stopped between the busy starts.
class BusyCores {
  public:
    BusyCores() {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) std::exit(1);
        std::vector<int> cores;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) cores.push_back(c);
        cores_ = static_cast<int>(cores.size());
        for (std::size_t i = 1; i < cores.size(); i += 2) {
            const pid_t pid = ::fork();
            if (pid < 0) std::exit(1);
            if (pid == 0) {
                cpu_set_t one;
                CPU_ZERO(&one);
                CPU_SET(cores[i], &one);
                sched_setaffinity(0, sizeof one, &one);
                for (;;) asm volatile("");
            }
            ::kill(pid, SIGSTOP);
            pids_.push_back(pid);
        }
    }
    ~BusyCores() {
        for (pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

    void run(bool busy) {
        for (pid_t pid : pids_) ::kill(pid, busy ? SIGCONT : SIGSTOP);
        // Lets the scheduler settle them on their cores before the start.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    int busy() const { return static_cast<int>(pids_.size()); }
    int cores() const { return cores_; }

  private:
    int cores_ = 0;
    std::vector<pid_t> pids_;
};

// Every start quiet and again with half the cores busy, one of each per
// round, so that both columns see the same machine.
int start_benchmark(long facets, const fs::path& root) {
    const fs::path model = root / "torus.stl";
    write_torus(model, facets);
    const std::string folder = root.string() + "/";
    struct Start {
        const char* what;
        std::string kind, model;
        std::vector<double> ms[2] = {}, cpu_ms[2] = {};
    } starts[] = {
        {"window shown, no model  (floor)", "window", ""},
        {"window shown, torus file       ", "window", model.string()},
        {"first picture of the torus     ", "picture", model.string()},
    };
    BusyCores others;
    const int runs = 21;
    // The first round warms the caches and is not counted.
    for (int i = 0; i <= runs; ++i)
        for (int busy = 0; busy < 2; ++busy) {
            others.run(busy == 1);
            for (Start& s : starts) {
                const StartTime t = time_start(s.kind, folder, s.model);
                if (i == 0) continue;
                s.ms[busy].push_back(t.ms);
                s.cpu_ms[busy].push_back(t.cpu_ms);
            }
        }
    others.run(false);
    std::printf("start of the program, %ld-facet torus, platform %s, median (range) of %d;\n"
                "busy: %d of the %d cores kept busy by other processes\n",
                facets, std::getenv("QT_QPA_PLATFORM"), runs, others.busy(), others.cores());
    std::printf("%-31s %-34s %s\n", "", "quiet", "busy");
    for (const Start& s : starts) {
        std::printf("%s", s.what);
        for (int busy = 0; busy < 2; ++busy) {
            const auto [low, high] = std::minmax_element(s.ms[busy].begin(), s.ms[busy].end());
            std::printf("  %7.1f ms (%6.1f-%6.1f) cpu %6.1f", median(s.ms[busy]), *low, *high,
                        median(s.cpu_ms[busy]));
        }
        std::printf("\n");
    }
    const Start& picture = starts[2];
    const double quiet = median(picture.ms[0]), busy = median(picture.ms[1]);
    const double floor = median(starts[0].ms[0]);
    std::printf("first picture, quiet: %.2fx the floor\n", quiet / floor);
    const bool met = busy <= 1.5 * quiet;
    std::printf("first picture, busy: %.2fx quiet (target <= 1.5x): %s\n", busy / quiet,
                met ? "met" : "missed");
    return met ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--start-child") == 0) return start_child(argc, argv);
    const bool start = argc > 1 && std::strcmp(argv[1], "--start") == 0;
    const int count_at = start ? 2 : 1;
    const long facets = argc > count_at ? std::atol(argv[count_at]) : start ? 100000 : 1000000;
    char runtime[] = "/tmp/kelvra-bench-XXXXXX";
    if (!mkdtemp(runtime)) return 1;
    setenv("XDG_RUNTIME_DIR", runtime, 1);
    setenv("QT_QPA_PLATFORM",
           std::getenv("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "offscreen", 1);
    const fs::path root = runtime;
    if (start) {
        const int status = start_benchmark(facets, root);
        std::error_code ignored;
        fs::remove_all(root, ignored);
        return status;
    }
    QApplication app(argc, argv);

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
    const double floor = median(render), now = median(render_now);
    std::printf("stl_Render alone (floor)  %8.3f ms\n", floor);
    std::printf("RenderNow                 %8.3f ms   %.3fx the floor (target <= 1.3x)\n", now,
                now / floor);
    std::printf("showing the frame alone   %8.3f ms\n", median(show));
    std::printf("drag step (turn + render) %8.3f ms   %.3fx the floor\n", median(drag),
                median(drag) / floor);

    // The file saved again: read again with the turn and zoom kept, beside a
    // fresh load of it (the File command), its floor.
    std::vector<double> load, reload;
    for (int i = 0; i < 11; ++i) {
        timed(load, [&] { viewer::load_current_model(v); });
        viewer::left_press(v, true, {100, 100});
        viewer::pointer_move(v, {130, 80});
        viewer::left_release(v);
        viewer::wheel(v, 120);
        timed(reload, [&] { viewer::reload_followed_file(v); });
    }
    std::printf("loading the file (floor)  %8.3f ms\n", median(load));
    std::printf("following a save         %8.3f ms   %.3fx the floor\n", median(reload),
                median(reload) / median(load));

    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
