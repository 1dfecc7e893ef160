// The real viewer on a real X display: a private Xvfb server, the program
// started as a user starts it, its title read and its screen photographed.
#include <QImage>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool on_path(const std::string& program) {
    return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a shell command and returns what it printed.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

class Process {
  public:
    Process() = default;
    Process(const Process&) = delete;
    ~Process() { stop(); }
    void start(std::function<void()> child) {
        pid_ = fork();
        if (pid_ == 0) {
            child();
            _exit(127);
        }
    }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 50 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(100ms);
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
};

struct Rgb {
    int r, g, b;
};

Rgb at(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return {qRed(p), qGreen(p), qBlue(p)};
}

TEST(ViewerOnX, OpensOnTheSphereOverTheBackground) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";

    char pattern[] = "/tmp/kelvra-e2e-XXXXXX"; // mode 0700, also the runtime folder
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    // A copy of the program in a folder of its own: its settings and folders
    // are made there, away from the build tree's.
    fs::copy_file(KELVRA_VIEWER_PATH, root / "viewer");

    // Xvfb picks a free display and writes its number to the pipe.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    Process server;
    server.start([&] {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24",
               "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    });
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    const std::string display = ":" + number;
    const std::string env = "DISPLAY=" + display + " XDG_RUNTIME_DIR=" + root.string() + " ";

    Process program;
    program.start([&] {
        setenv("DISPLAY", display.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        const std::string path = (root / "viewer").string();
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    });

    std::string window;
    for (int i = 0; i < 300 && window.empty(); ++i) {
        window = output_of(env + "xdotool search --name '^Kelvra Demo' 2>/dev/null | head -1");
        if (window.empty()) std::this_thread::sleep_for(100ms);
    }
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    EXPECT_EQ(output_of(env + "xdotool getwindowname " + window),
              "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    std::map<std::string, int> geometry;
    std::istringstream lines(output_of(env + "xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);)
        if (auto eq = line.find('='); eq != std::string::npos)
            geometry[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    EXPECT_EQ(geometry["WIDTH"], 750);
    EXPECT_EQ(geometry["HEIGHT"], 600);

    // The canvas lies at (5, 60) in the client area, 10 pixels narrower and 65 lower.
    const int x0 = geometry["X"] + 5, y0 = geometry["Y"] + 60;
    const int w = geometry["WIDTH"] - 10, h = geometry["HEIGHT"] - 65;
    const fs::path shot = root / "screen.png";
    QImage image;
    bool shown = false;
    for (int i = 0; i < 50 && !shown; ++i) {
        std::this_thread::sleep_for(200ms);
        output_of(env + "import -window root " + shot.string() + " 2>/dev/null");
        if (!image.load(QString::fromStdString(shot.string())) || image.width() < x0 + w) continue;
        // Most of the middle shows colours of the gradient ramp, not greys (the
        // triangles' outlines cross it).
        int coloured = 0;
        for (int dy = -20; dy <= 20; ++dy)
            for (int dx = -20; dx <= 20; ++dx) {
                const Rgb p = at(image, x0 + w / 2 + dx, y0 + h / 2 + dy);
                coloured += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 100;
            }
        shown = coloured > 41 * 41 / 2;
    }
    if (const char* keep = std::getenv("KELVRA_E2E_SCREENSHOT"))
        fs::copy_file(shot, keep, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(shown) << "the canvas shows no gradient colour in its centre";
    EXPECT_TRUE(program.running());

    // The corners of the canvas show the background colour, light grey.
    for (auto [x, y] : {std::pair{x0 + 4, y0 + 4},
                        {x0 + w - 5, y0 + 4},
                        {x0 + 4, y0 + h - 5},
                        {x0 + w - 5, y0 + h - 5}}) {
        const Rgb p = at(image, x, y);
        EXPECT_EQ(p.r, 211) << x << "," << y;
        EXPECT_EQ(p.g, 211);
        EXPECT_EQ(p.b, 211);
    }
    // The sphere is round and in the middle: its left and right edges lie alike.
    int left = x0 + w / 2, right = x0 + w / 2;
    auto grey = [&](int x) {
        const Rgb p = at(image, x, y0 + h / 2);
        return p.r == 211 && p.g == 211 && p.b == 211;
    };
    while (left > x0 && !grey(left)) --left;
    while (right < x0 + w && !grey(right)) ++right;
    EXPECT_NEAR((left + right) / 2.0, x0 + w / 2.0, 3);
    EXPECT_GT(right - left, h / 2);

    program.stop();
    server.stop();
    std::error_code ignored;
    fs::remove_all(root, ignored);
}

} // namespace
