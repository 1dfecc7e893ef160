// The real viewer on a real X display: a private Xvfb server, the program
// started as a user starts it, its title read, its screen photographed, and
// closed as a window manager closes it, then started again.
#include "x11_close.h"

#include <QImage>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using viewer_test::close_window;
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
    // The exit status once the process has ended by itself, or -1 after `limit`.
    int wait_exit(std::chrono::milliseconds limit) {
        if (pid_ <= 0) return -1;
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }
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

// A private Xvfb server and a copy of the program in a folder of its own: its
// settings file and folders are made there, away from the build tree's.
class ViewerOnX : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "xdotool", "import"})
            if (!on_path(tool)) GTEST_SKIP() << tool << " is not installed";
        char pattern[] = "/tmp/kelvra-e2e-XXXXXX"; // mode 0700, also the runtime folder
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        fs::copy_file(KELVRA_VIEWER_PATH, root / "viewer");

        // Xvfb picks a free display and writes its number to the pipe.
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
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
        display = ":" + number;
        env = "DISPLAY=" + display + " XDG_RUNTIME_DIR=" + root.string() + " ";
    }
    void TearDown() override {
        program.stop();
        server.stop();
        std::error_code ignored;
        if (!root.empty()) fs::remove_all(root, ignored);
    }

    // Starts the program as a user does; its window's id, or "" when none appears.
    std::string launch(std::vector<std::string> arguments = {}) {
        program.start([&] {
            setenv("DISPLAY", display.c_str(), 1);
            setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            // A sanitizer build checks its leaks at exit with no excuses but
            // the program's own: a normal close must end with status 0.
            unsetenv("LSAN_OPTIONS");
            const std::string path = (root / "viewer").string();
            std::vector<char*> argv = {const_cast<char*>(path.c_str())};
            for (std::string& a : arguments) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(path.c_str(), argv.data());
        });
        std::string window;
        for (int i = 0; i < 300 && window.empty(); ++i) {
            window = output_of(env + "xdotool search --onlyvisible --name '^Kelvra Demo|seconds$' "
                                     "2>/dev/null | head -1");
            if (window.empty()) std::this_thread::sleep_for(100ms);
        }
        return window;
    }
    std::string title(const std::string& window) {
        return output_of(env + "xdotool getwindowname " + window);
    }
    // The title once `done` holds for it, or the last one after 10 s.
    std::string title_when(const std::string& window,
                           std::function<bool(const std::string&)> done) {
        std::string t;
        for (int i = 0; i < 100; ++i, std::this_thread::sleep_for(100ms))
            if (done(t = title(window))) break;
        return t;
    }
    std::map<std::string, int> geometry(const std::string& window) {
        std::map<std::string, int> g;
        std::istringstream lines(output_of(env + "xdotool getwindowgeometry --shell " + window));
        for (std::string line; std::getline(lines, line);)
            if (auto eq = line.find('='); eq != std::string::npos)
                g[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
        return g;
    }
    void keys(const std::string& window, const std::string& keys) {
        output_of(env + "xdotool windowfocus --sync " + window + " key " + keys);
    }
    // A window manager's close request; the program's exit status after it.
    int request_close(const std::string& window) {
        if (!close_window(display, static_cast<uint32_t>(std::stoul(window)))) return -1;
        return program.wait_exit(10s);
    }
    std::string settings() const {
        std::ifstream in(root / "viewer.ini", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path root;
    std::string display, env;
    Process server, program;
};

TEST_F(ViewerOnX, OpensOnTheSphereOverTheBackground) {
    const std::string window = launch();
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    EXPECT_EQ(title(window), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    std::map<std::string, int> geometry = this->geometry(window);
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
}

TEST_F(ViewerOnX, WhatIsLeftAtCloseIsFoundAtTheNextStart) {
    std::string window = launch();
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    EXPECT_EQ(geometry(window)["X"], 300); // no window manager: the outer rectangle is the window's
    output_of(env + "xdotool windowmove --sync " + window + " 123 77 windowsize --sync " + window +
              " 800 640");
    keys(window, "ctrl+g ctrl+t"); // the next gradient direction; the frame time in the title
    EXPECT_TRUE(title_when(window, [](const std::string& t) {
                    return t.ends_with(" seconds");
                }).ends_with(" seconds"));
    ASSERT_EQ(request_close(window), 0);
    const std::string saved = settings();
    for (const char* line : {"[All]\n", "Left= 123\n", "Top= 77\n", "Width= 800\n", "Height= 640\n",
                             "ShowTime= 1\n", "GradientDir= 4\n", "CustomColorC15= 0\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line << " in\n" << saved;

    window = launch();
    ASSERT_FALSE(window.empty()) << "no viewer window appeared on the restart";
    std::map<std::string, int> g = geometry(window);
    EXPECT_EQ(g["X"], 123);
    EXPECT_EQ(g["Y"], 77);
    EXPECT_EQ(g["WIDTH"], 800);
    EXPECT_EQ(g["HEIGHT"], 640);
    EXPECT_TRUE(title_when(window, [](const std::string& t) {
                    return t.ends_with(" seconds");
                }).ends_with(" seconds"));
    ASSERT_EQ(request_close(window), 0);

    // "\clear" starts from the defaults and leaves a complete file of them.
    window = launch({"\\clear"});
    ASSERT_FALSE(window.empty()) << "no viewer window appeared with \\clear";
    g = geometry(window);
    EXPECT_EQ(g["X"], 300);
    EXPECT_EQ(g["WIDTH"], 750);
    EXPECT_EQ(title(window), "Kelvra Demo  v2.0   DLL v2.0     <Sphere>");
    ASSERT_EQ(request_close(window), 0);
    EXPECT_NE(settings().find("Left= 300\nTop= 300\nWidth= 750\nHeight= 600\n"), std::string::npos);
    EXPECT_NE(settings().find("ShowTime= 0\n"), std::string::npos);
}
// --help and --version answer without a display and open no window; an
// unknown option is refused in one line; none of them makes a folder, also
// where an installed program would make the user's.
TEST(ViewerCommandLine, HelpVersionAndBadOptionsAnswerWithoutADisplayOrFolders) {
    char pattern[] = "/tmp/kelvra-args-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "bin");
    fs::create_directories(root / "share/kelvra");
    fs::copy_file(KELVRA_VIEWER_PATH, root / "bin/viewer");
    for (const fs::directory_entry& e :
         fs::directory_iterator(fs::path(KELVRA_VIEWER_PATH).parent_path()))
        if (e.path().filename().string().starts_with("lib"))
            fs::copy(e.path(), root / "bin" / e.path().filename(), fs::copy_options::copy_symlinks);
    const std::string program =
        "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LD_LIBRARY_PATH='" +
        (root / "bin").string() + "' HOME='" + (root / "home").string() + "' XDG_CONFIG_HOME='" +
        (root / "config").string() + "' XDG_DATA_HOME='" + (root / "data").string() + "' '" +
        (root / "bin/viewer").string() + "' ";
    const std::string help = output_of(program + "--help 2>&1; echo \"exit $?\"");
    EXPECT_TRUE(help.starts_with("Usage: viewer [MODEL] [--clear]")) << help;
    EXPECT_NE(help.find((root / "config/kelvra/viewer.ini").string()), std::string::npos) << help;
    EXPECT_TRUE(help.ends_with("exit 0")) << help;
    EXPECT_EQ(output_of(program + "--version 2>&1; echo \"exit $?\""),
              "viewer 2.0, engine 2.0\nexit 0");
    EXPECT_EQ(output_of(program + "--fullscreen m.stl 2>&1 >/dev/null; echo \"exit $?\""),
              "viewer: unrecognized option '--fullscreen'\nTry 'viewer --help' for more "
              "information.\nexit 2");
    for (const char* folder : {"home", "config", "data"})
        EXPECT_FALSE(fs::exists(root / folder)) << folder;
    fs::remove_all(root);
}

// A binary STL: a lopsided solid, so that each turn of it looks different.
// `bump` moves two corners, for a model that is another save of the part;
// within the part's box (for bumps up to 4), so that every save fits as the
// first does and the view kept from one shows the next as a fresh load with
// the same turn shows it.
void write_part(const fs::path& path, float bump, int facets_written = 6) {
    const float corners[][3] = {
        {0, 0, 0}, {9, 1, 0}, {2, 5 - bump / 2, 1}, {1, 2, 7}, {6, 6, 3 + bump / 2}};
    const int faces[][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 4}, {1, 4, 3}, {2, 3, 4}};
    std::string out(80, ' ');
    const uint32_t count = 6;
    out.append(reinterpret_cast<const char*>(&count), 4);
    for (int f = 0; f < facets_written; ++f) {
        float record[12] = {};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) record[3 + 3 * c + k] = corners[faces[f][c]][k];
        out.append(reinterpret_cast<const char*>(record), sizeof record);
        out.append(2, '\0');
    }
    std::ofstream(path, std::ios::binary)
        .write(out.data(), static_cast<std::streamsize>(out.size()));
}

// The viewer following its model's file, compared with kelvra-render's
// pictures of the same models: turned as the user turned the first one
// (a drag of 30 pixels to the right: 0.6 radians about y), or as a fresh
// load shows them.
class FollowOnX : public ViewerOnX {
  protected:
    void SetUp() override {
        ViewerOnX::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        part = root / "part.stl";
        write_part(part, 0);
    }
    // The canvas as it is on the screen.
    QImage canvas(const std::string& window) {
        std::map<std::string, int> g = geometry(window);
        const fs::path shot = root / "screen.png";
        output_of(env + "import -window root " + shot.string() + " 2>/dev/null");
        QImage screen;
        if (!screen.load(QString::fromStdString(shot.string()))) return {};
        return screen.copy(g["X"] + 5, g["Y"] + 60, g["WIDTH"] - 10, g["HEIGHT"] - 65)
            .convertToFormat(QImage::Format_RGB32);
    }
    QImage reference(float bump, bool turned, QSize size) {
        const fs::path model = root / "reference.stl", picture = root / "reference.png";
        write_part(model, bump);
        const std::string command =
            std::string(KELVRA_RENDER_PATH) + " --size " + std::to_string(size.width()) + "x" +
            std::to_string(size.height()) + (turned ? " --rotate-y 0.6 " : " ") + model.string() +
            " -o " + picture.string();
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        QImage image(QString::fromStdString(picture.string()));
        return image.convertToFormat(QImage::Format_RGB32);
    }
    // The share of pixels that differ, inside the canvas's frame line.
    static double differing(const QImage& a, const QImage& b) {
        constexpr int kFrame = 2;
        if (a.size() != b.size() || a.width() <= 2 * kFrame || a.height() <= 2 * kFrame) return 1;
        int64_t differ = 0;
        for (int y = kFrame; y < a.height() - kFrame; ++y)
            for (int x = kFrame; x < a.width() - kFrame; ++x)
                differ += a.pixel(x, y) != b.pixel(x, y);
        return static_cast<double>(differ) / ((a.width() - 2 * kFrame) * (a.height() - 2 * kFrame));
    }
    // Waits until the canvas shows `want` (all but a few edge pixels alike).
    bool shows(const std::string& window, const QImage& want, std::chrono::seconds limit = 10s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        do {
            const QImage got = canvas(window);
            if (differing(got, want) < 0.005) return true;
            if (const char* keep = std::getenv("KELVRA_E2E_DEBUG")) {
                got.save(QString(keep) + "-got.png");
                want.save(QString(keep) + "-want.png");
                std::fprintf(stderr, "differing %f\n", differing(got, want));
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < end);
        return false;
    }
    void drag_right(const std::string& window) {
        std::map<std::string, int> g = geometry(window);
        const std::string x = std::to_string(g["X"] + g["WIDTH"] / 2),
                          y = std::to_string(g["Y"] + g["HEIGHT"] / 2),
                          to = std::to_string(g["X"] + g["WIDTH"] / 2 + 30);
        output_of(env + "xdotool mousemove --sync " + x + " " + y +
                  " mousedown 1 mousemove --sync " + to + " " + y + " mouseup 1");
    }
    // How many notes say that the file could not be read; each is moved to
    // the screen's corner, off the canvas (there is no window manager to
    // place it).
    int note_windows() {
        std::istringstream ids(output_of(
            env +
            "xdotool search --onlyvisible --name '^Kelvra: model file not read$' 2>/dev/null"));
        int count = 0;
        for (std::string id; std::getline(ids, id); ++count)
            output_of(env + "xdotool windowmove --sync " + id + " 0 0");
        return count;
    }
    fs::path part;
};

TEST_F(FollowOnX, ASaveInPlaceAndARenameOverTheFileShowTheNewModelTurnedAsBefore) {
    const std::string window = launch({part.string()});
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    const std::string named = "Kelvra Demo  v2.0   DLL v2.0     " + part.string();
    ASSERT_EQ(title_when(window, [&](const std::string& t) { return t == named; }), named);
    const QSize size = canvas(window).size();
    ASSERT_TRUE(shows(window, reference(0, false, size))) << "the first model";
    drag_right(window);
    ASSERT_TRUE(shows(window, reference(0, true, size))) << "the drag's turn";

    // Saved again in place by another program.
    write_part(part, 2);
    EXPECT_TRUE(shows(window, reference(2, true, size))) << "the model saved in place";
    EXPECT_EQ(title(window), named);

    // Saved as editors do: a new file renamed over the old one.
    write_part(root / "part.stl.new", 4);
    fs::rename(root / "part.stl.new", part);
    EXPECT_TRUE(shows(window, reference(4, true, size))) << "the model renamed over the file";
    EXPECT_EQ(title(window), named);

    // And again: the rename left no stale watch behind.
    write_part(root / "part.stl.new", 1);
    fs::rename(root / "part.stl.new", part);
    EXPECT_TRUE(shows(window, reference(1, true, size))) << "the second rename";
}

TEST_F(FollowOnX, AHalfWrittenSaveSaysWhyOnceAndTheNextGoodSaveShowsTheModel) {
    const std::string window = launch({part.string()});
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    const QSize size = canvas(window).size();
    ASSERT_TRUE(shows(window, reference(0, false, size)));
    drag_right(window);
    ASSERT_TRUE(shows(window, reference(0, true, size)));

    // Two saves caught half way: one note, the model on screen stays.
    write_part(part, 3, 2);
    for (int i = 0; i < 50 && note_windows() == 0; ++i) std::this_thread::sleep_for(100ms);
    EXPECT_EQ(note_windows(), 1);
    write_part(part, 3, 4);
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(note_windows(), 1);
    EXPECT_TRUE(shows(window, reference(0, true, size), 1s)) << "the last good model";
    EXPECT_TRUE(program.running());

    // The whole save: the model, turned as before, and the note gone.
    write_part(part, 3);
    EXPECT_TRUE(shows(window, reference(3, true, size))) << "the good save";
    EXPECT_EQ(note_windows(), 0);

    // Deleted: the last model stays on screen, without a note.
    fs::remove(part);
    std::this_thread::sleep_for(1500ms);
    EXPECT_TRUE(shows(window, reference(3, true, size), 1s));
    EXPECT_EQ(note_windows(), 0);
    // Saved anew: followed again.
    write_part(part, 1);
    EXPECT_TRUE(shows(window, reference(1, true, size))) << "the file saved anew";
}

TEST_F(FollowOnX, WithFollowFileOffTheModelStaysAsLoaded) {
    std::ofstream(root / "viewer.ini") << "[All]\nFollowFile=0\n";
    const std::string window = launch({part.string()});
    ASSERT_FALSE(window.empty()) << "no viewer window appeared";
    const QSize size = canvas(window).size();
    ASSERT_TRUE(shows(window, reference(0, false, size)));
    write_part(part, 2);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(shows(window, reference(0, false, size), 1s)) << "the model changed";
    // The setting is kept at close.
    ASSERT_EQ(request_close(window), 0);
    EXPECT_NE(settings().find("FollowFile= 0\n"), std::string::npos) << settings();
}

} // namespace
