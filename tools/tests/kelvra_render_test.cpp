// kelvra-render run as a program: what it writes, what it refuses, and one
// frame compared with a reviewed golden picture.
#include "fifo.h"
#include "mesh_fixtures.h"
#include "model_writers.h"
#include "png_picture.h"
#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio> // before jpeglib.h, which needs FILE
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <numbers>
#include <optional>
#include <png.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status;
    std::string err;
};

class KelvraRender : public ::testing::Test {
  protected:
    TempFolder dir;

    std::string path(const std::string& name) const { return dir / name; }

    // Runs the program with these arguments; its exit status and standard error.
    Outcome run(const std::string& args) const { return run_in("", args); }
    // The same after `prefix` (a change of folder).
    Outcome run_in(const std::string& prefix, const std::string& args) const {
        const std::string err = path("stderr.txt");
        const std::string cmd =
            prefix + "'" + KELVRA_RENDER + "' " + args + " >/dev/null 2>'" + err + "'";
        const int raw = std::system(cmd.c_str());
        std::ifstream in(err);
        return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1,
                std::string(std::istreambuf_iterator<char>(in), {})};
    }
};

// What a command prints on standard output.
std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buf[512];
        while (fgets(buf, sizeof buf, pipe)) out += buf;
        pclose(pipe);
    }
    return out;
}

std::optional<Rgb> read_jpeg(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    if (bytes.size() < 4 || jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    Rgb out{info.output_width, info.output_height,
            std::vector<uint8_t>(std::size_t(info.output_width) * info.output_height * 3)};
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = &out.bytes[std::size_t(info.output_scanline) * info.output_width * 3];
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return out;
}

TEST_F(KelvraRender, SphereMatchesTheGoldenPicture) {
    ASSERT_EQ(run("--sphere --size 160x120 -o " + path("sphere.png")).status, 0);
    const auto got = read_png(path("sphere.png"));
    const auto want = read_png(std::string(GOLDEN_DIR) + "/sphere_160x120.png");
    ASSERT_TRUE(got && want);
    ASSERT_EQ(got->width, want->width);
    ASSERT_EQ(got->height, want->height);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < got->bytes.size(); ++i) differ += got->bytes[i] != want->bytes[i];
    EXPECT_EQ(differ, 0u) << "regenerate only after reviewing the new picture";

    // What the reviewed picture must show, worked out here: the sphere of
    // radius 100 fitted so that its reach is 0.45 of the smaller side, a disc
    // of radius 54 about the centre (its widest ring a 20-gon just inside), and
    // seen from +z its top pole, red at the high end of the z gradient.
    const double cx = 80, cy = 60, radius = 0.45 * 120;
    const double inscribed = radius * std::cos(std::numbers::pi / 20) * std::cos(0.05);
    const uint32_t background = want->at(0, 0);
    int red = 0, blue = 0;
    for (uint32_t y = 0; y < want->height; ++y)
        for (uint32_t x = 0; x < want->width; ++x) {
            const double r = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
            const uint32_t c = want->at(x, y);
            if (r > radius + 0.5) EXPECT_EQ(c, background) << x << "," << y;
            if (r < inscribed - 1) EXPECT_NE(c, background) << x << "," << y;
            if (r < 15) red += (c >> 16) > 2 * (c & 0xFF), blue += (c & 0xFF) > 2 * (c >> 16);
        }
    EXPECT_GT(red, 300) << "the +z pole faces the viewer";
    EXPECT_EQ(blue, 0);
}

// A binary STL of one facet.
void write_triangle(const std::string& file) {
    std::vector<char> b(84 + 50, 0);
    b[80] = 1;
    const float v[9] = {0, 0, 0, 10, 0, 0, 0, 10, 0};
    std::memcpy(&b[84 + 12], v, sizeof v);
    std::ofstream(file, std::ios::binary).write(b.data(), std::streamsize(b.size()));
}

TEST_F(KelvraRender, ThumbnailerCallsWriteASquarePicture) {
    write_triangle(path("part.stl"));
    for (const std::string& args : {"--thumbnail 48 " + path("part.stl") + " -o " + path("a.png"),
                                    "--thumbnail 48 " + path("part.stl") + " " + path("a.png")}) {
        SCOPED_TRACE(args);
        fs::remove(path("a.png"));
        ASSERT_EQ(run(args).status, 0);
        const auto p = read_png(path("a.png"));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->width, 48u);
        EXPECT_EQ(p->height, 48u);
    }
}

// --antialias smooths the edges (colours between the background and the
// model's appear) and keeps the lines' weight (the picture is about as dark);
// 1 is the engine's own frame, and a thumbnail is smoothed unless told.
TEST_F(KelvraRender, AntialiasSmoothsEdgesAndKeepsTheLinesWeight) {
    auto picture = [&](const std::string& args) {
        fs::remove(path("a.png"));
        EXPECT_EQ(run(args + " -o " + path("a.png")).status, 0) << args;
        return read_png(path("a.png")).value_or(Rgb{});
    };
    auto shades = [](const Rgb& p) {
        std::set<uint32_t> seen;
        double dark = 0;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                seen.insert(p.at(x, y));
                dark += 255 - (p.at(x, y) & 0xFF);
            }
        return std::pair(seen.size(), dark / (p.width * p.height));
    };
    const Rgb plain = picture("--sphere --size 160x120");
    EXPECT_EQ(picture("--sphere --size 160x120 --antialias 1").bytes, plain.bytes);
    const Rgb smooth = picture("--sphere --size 160x120 --antialias 4");
    ASSERT_EQ(smooth.width, 160u);
    const auto [plain_colours, plain_dark] = shades(plain);
    const auto [smooth_colours, smooth_dark] = shades(smooth);
    EXPECT_GT(smooth_colours, 4 * plain_colours);
    EXPECT_NEAR(smooth_dark, plain_dark, 0.1 * plain_dark);
    EXPECT_NE(picture("--sphere --thumbnail 64").bytes,
              picture("--sphere --thumbnail 64 --antialias 1").bytes);
    for (const char* bad : {"0", "5", "x", "-1"})
        EXPECT_EQ(run(std::string("--sphere --antialias ") + bad + " -o " + path("b.png")).status,
                  2)
            << bad;
}

// An ASCII STL of 200 small facets on a bumpy grid, with `extra` (the text of
// three vertex lines) as one more facet in the middle when given.
void write_grid(const std::string& file, const std::string& extra = "") {
    std::ofstream out(file);
    out << "solid grid\n";
    const auto facet = [&out](const std::string& vertices) {
        out << " facet normal 0 0 1\n  outer loop\n" << vertices << "  endloop\n endfacet\n";
    };
    for (int i = 0; i < 200; ++i) {
        const int x = i % 20, y = i / 20, z = (i * 7) % 5;
        std::ostringstream v;
        // Wound to face +z, the viewer of the top view every model opens in.
        v << "   vertex " << x << " " << y << " " << z << "\n"
          << "   vertex " << x + 1 << " " << y << " " << z + 1 << "\n"
          << "   vertex " << x << " " << y + 1 << " " << z << "\n";
        facet(v.str());
        if (i == 100 && !extra.empty()) facet(extra);
    }
    out << "endsolid grid\n";
}

// A facet with a corner beyond the float range (read as infinity) is not
// drawn, and takes no part in the box, the centre or the fit: the rest shows
// exactly as without it. The top view tipped, so that each of the corner's
// coordinates reaches the picture's x: seen straight from the top a corner
// infinite in z alone still has a place in the picture, as in any view that
// keeps z out of x and y. (The reader takes "nan" for 0, so no text gives a
// NaN corner.)
TEST_F(KelvraRender, AFacetWithANonFiniteCornerLeavesTheRestAsItWas) {
    write_grid(path("clean.stl"));
    // Its other corners are corners of the grid's first facet.
    const char* corners[] = {"1e39 0 0", "0 -1e39 0", "0 0 1e39", "-1e39 1e39 0"};
    for (const char* corner : corners) {
        write_grid(path("bad.stl"),
                   std::string("   vertex 0 0 0\n   vertex 0 1 0\n   vertex ") + corner + "\n");
        for (const char* details : {"1", "2", "3"}) {
            SCOPED_TRACE(std::string(corner) + ", Details=" + details);
            const std::string set =
                " --rotate-x 0.5 --rotate-y 0.5 --size 160x120 --set Gradient=1 --set Details=";
            ASSERT_EQ(run(path("clean.stl") + set + details + " -o " + path("clean.png")).status,
                      0);
            ASSERT_EQ(run(path("bad.stl") + set + details + " -o " + path("bad.png")).status, 0);
            const auto clean = read_png(path("clean.png")), bad = read_png(path("bad.png"));
            ASSERT_TRUE(clean && bad);
            std::size_t model = 0;
            for (uint32_t y = 0; y < 120; ++y)
                for (uint32_t x = 0; x < 160; ++x) model += clean->at(x, y) != clean->at(0, 0);
            EXPECT_GT(model, 1000u) << "the grid shows";
            EXPECT_TRUE(bad->bytes == clean->bytes);
        }
    }
}

TEST_F(KelvraRender, SettingsFileThenSetValuesDecideTheFrame) {
    std::ofstream(path("viewer.ini")) << "[All]\r\nBGColor=255\r\nDetails=0\r\n";
    ASSERT_EQ(
        run("--cube --size 20x10 --settings " + path("viewer.ini") + " -o " + path("a.png")).status,
        0);
    auto p = read_png(path("a.png"));
    ASSERT_TRUE(p);
    for (uint32_t y = 0; y < 10; ++y)
        for (uint32_t x = 0; x < 20; ++x) ASSERT_EQ(p->at(x, y), 0xFF0000u) << "BGColor 255 is red";
    // --set comes after the file; the frame's corner shows the new colour, the model its middle.
    ASSERT_EQ(run("--cube --size 20x10 --settings " + path("viewer.ini") +
                  " --set details=3 --set 'BGColor=&HFF00' -o " + path("b.png"))
                  .status,
              0);
    p = read_png(path("b.png"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->at(0, 0), 0x00FF00u);
    EXPECT_NE(p->at(10, 5), 0x00FF00u);
}

TEST_F(KelvraRender, DefaultsShowNoPictureUntilOneIsNamed) {
    // The default frame background is the settings default, light grey.
    ASSERT_EQ(run("--cube --size 20x10 -o " + path("a.png")).status, 0);
    EXPECT_EQ(read_png(path("a.png"))->at(0, 0), 0xD3D3D3u);
    // A picture named with --set covers it (one blue pixel stretched).
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 1;
    image.format = PNG_FORMAT_RGB;
    const uint8_t blue[3] = {0, 0, 255};
    ASSERT_TRUE(png_image_write_to_file(&image, path("bg.png").c_str(), 0, blue, 0, nullptr));
    ASSERT_EQ(
        run("--cube --size 20x10 --set BGImage=" + path("bg.png") + " -o " + path("b.png")).status,
        0);
    EXPECT_EQ(read_png(path("b.png"))->at(0, 0), 0x0000FFu);
}

// A settings file's relative picture is found as the viewer finds it, from
// whatever folder the command runs in: beside the file, else in the data
// folder (in the build tree the program's own, which holds the star field).
TEST_F(KelvraRender, ARelativePictureOfASettingsFileIsFoundAsTheViewerFindsIt) {
    fs::create_directories(path("conf/pics"));
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = image.height = 1;
    image.format = PNG_FORMAT_RGB;
    const uint8_t blue[3] = {0, 0, 255};
    ASSERT_TRUE(
        png_image_write_to_file(&image, path("conf/pics/bg.png").c_str(), 0, blue, 0, nullptr));
    std::ofstream(path("conf/beside.ini")) << "[All]\nBGImage=pics/bg.png\n";
    std::ofstream(path("conf/data.ini")) << "[All]\nBGImage=bgimages/stars.jpg\n";
    for (const std::string& folder : {path(""), path("conf"), std::string("/")}) {
        SCOPED_TRACE(folder);
        const std::string here = "cd '" + folder + "' && ";
        Outcome r = run_in(here, "--cube --size 20x10 --settings " + path("conf/beside.ini") +
                                     " -o " + path("a.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_png(path("a.png"))->at(0, 0), 0x0000FFu);
        r = run_in(here, "--cube --size 40x30 --settings " + path("conf/data.ini") + " -o " +
                             path("b.png"));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        const uint32_t corner = read_png(path("b.png"))->at(0, 0);
        EXPECT_NE(corner, 0xD3D3D3u) << "the star field, not the background colour";
        EXPECT_LT(corner & 0xFF, 0x80u) << "a dark sky";
    }
}

TEST_F(KelvraRender, APictureThatCannotBeReadIsWarnedOf) {
    std::ofstream(path("conf.ini")) << "[All]\nBGImage=nowhere/none.png\n";
    std::ofstream(path("bad.png")) << "not a picture";
    for (const std::string& args :
         {"--set BGImage=" + path("missing.png"), "--set BGImage=" + path("bad.png"),
          "--settings " + path("conf.ini")}) {
        SCOPED_TRACE(args);
        const Outcome r = run("--cube --size 20x10 " + args + " -o " + path("a.png"));
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.err.find("warning: cannot read the picture"), std::string::npos) << r.err;
        EXPECT_EQ(read_png(path("a.png"))->at(0, 0), 0xD3D3D3u);
    }
}

// Nothing to draw is a failure, so that a file manager shows its own icon.
// Surfaces and their outlines, points and thumbnails: a model of the same
// triangles in every kind draws as its STL does, pixel for pixel.
TEST_F(KelvraRender, EveryKindDrawsAsItsStl) {
    using namespace writers;
    const fixtures::Facets facets = l_prism_facets();
    fixtures::write_binary_stl(path("prism.stl"), facets);
    const PolyMesh mesh = from_facets(facets);
    write_file(path("prism.obj"), obj(mesh));
    write_file(path("prism.ply"), ply(mesh, PlyForm::little_endian));
    write_file(path("prism.off"), off(mesh));
    ASSERT_TRUE(
        write_3mf(path("prism.3mf"), mf_model(mf_object(1, mesh), "<item objectid=\"1\"/>")));
    for (const std::string options :
         {"--size 200x150 --view iso", "--thumbnail 96", "--set Details=2"}) {
        ASSERT_EQ(run(options + " " + path("prism.stl") + " -o " + path("stl.png")).status, 0);
        const std::optional<Rgb> want = read_png(path("stl.png"));
        ASSERT_TRUE(want);
        for (const char* kind : {"obj", "ply", "off", "3mf"}) {
            const std::string model = path(std::string("prism.") + kind);
            const Outcome o = run(options + " " + model + " -o " + path("other.png"));
            ASSERT_EQ(o.status, 0) << kind << ": " << o.err;
            const std::optional<Rgb> got = read_png(path("other.png"));
            ASSERT_TRUE(got) << kind;
            EXPECT_TRUE(got->bytes == want->bytes) << kind << " " << options;
        }
    }
}

TEST_F(KelvraRender, AModelWithNoFacetsFails) {
    std::ofstream(path("empty.stl")).flush();
    std::ofstream(path("notes.stl")) << "hello, this is no model\n";
    std::ofstream(path("solid.stl")) << "solid nothing\nendsolid nothing\n";
    const std::pair<const char*, const char*> cases[] = {
        {"empty.stl", ": The file is empty"},
        {"notes.stl", ": The file ends inside its 84-byte header"},
        {"solid.stl", " holds no facets"},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        const Outcome r = run("--thumbnail 32 " + path(name) + " " + path("t.png"));
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find(path(name) + why), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(path("t.png")));
    }
}

// The message and --help say the limits that hold.
TEST_F(KelvraRender, SizeLimitsAreTheOnesItStates) {
    EXPECT_EQ(run("--cube --size 32768x2 -o " + path("wide.png")).status, 0);
    for (const char* size : {"32767x32767", "16385x16384", "32769x1", "0x5"}) {
        SCOPED_TRACE(size);
        const Outcome r = run(std::string("--cube --size ") + size + " -o " + path("x.png"));
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("each side 1 to 32768, and W x H at most 268435456 pixels"),
                  std::string::npos)
            << r.err;
    }
    const std::string help = output_of("'" + std::string(KELVRA_RENDER) + "' --help");
    EXPECT_NE(
        help.find("each side 1 to\n                           32768, W x H at most 268435456"),
        std::string::npos)
        << help;
}

// A --set value is a number as the settings file holds one, and a choice
// where the key names one; anything else fails, naming the key and what it
// takes, instead of drawing a blank frame.
TEST_F(KelvraRender, SetValuesThatAreNoValuesAreRefused) {
    const std::string details = "Details takes 1 (points), 2 (lines) or 3 (surfaces)";
    const std::string colour = "takes a colour number, red + 256 x green + 65536 x blue";
    const struct {
        const char* set;
        std::string message; // empty: accepted
    } cases[] = {
        {"Details=abc", "--set Details=abc: " + details},
        {"details=9", "--set Details=9: " + details},
        {"Details=0", "--set Details=0: " + details},
        {"GradientDir=7", "--set GradientDir=7: GradientDir takes 1 to 6"},
        {"PointColor=red", "--set PointColor=red: PointColor " + colour},
        {"'BGColor=&HZZ'", "--set BGColor=&HZZ: BGColor " + colour},
        {"BackFaceCull=yes", "--set BackFaceCull=yes: BackFaceCull takes a number: 0 off"},
        {"PointSize=", "--set PointSize=: PointSize takes a whole number of pixels"},
        // What the settings file reads, --set reads too.
        {"Details=2.5", ""},
        {"'Details= 3'", ""},
        {"GradientDir=6", ""},
        {"'PointColor=&HFF'", ""},
        {"BGColor=12abc", ""},
        {"ShowMarkers=-1", ""},
        {"BGImage=", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const Outcome r =
            run(std::string("--cube --size 20x10 --set ") + c.set + " -o " + path("a.png"));
        if (c.message.empty()) {
            EXPECT_EQ(r.status, 0) << r.err;
            continue;
        }
        EXPECT_EQ(r.status, 2);
        EXPECT_NE(r.err.find("kelvra-render: " + c.message), std::string::npos) << r.err;
    }
}

bool starts_with_bytes(const std::string& file, std::string_view magic) {
    std::ifstream in(file, std::ios::binary);
    std::string head(magic.size(), '\0');
    in.read(head.data(), std::streamsize(head.size()));
    return in && head == magic;
}

// The picture is written in the format its name asks for; a name without an
// extension (a thumbnailer's temporary file) gets PNG.
TEST_F(KelvraRender, ThePictureIsWrittenInTheFormatItsNameSays) {
    const std::string png = "\x89PNG\r\n\x1a\n", jpeg = "\xff\xd8\xff";
    const struct {
        const char* name;
        const std::string* magic; // null: refused
    } cases[] = {
        {"a.png", &png},     {"b.PNG", &png},    {"c.jpg", &jpeg},   {"d.JPEG", &jpeg},
        {"thumbnail", &png}, {"e.gif", nullptr}, {"f.bmp", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome r = run("--cube --size 24x16 -o " + path(c.name));
        if (!c.magic) {
            EXPECT_EQ(r.status, 2);
            EXPECT_NE(r.err.find("must end in .png, .jpg or .jpeg"), std::string::npos) << r.err;
            EXPECT_FALSE(fs::exists(path(c.name)));
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(starts_with_bytes(path(c.name), *c.magic));
    }
    // The JPEG holds the frame: its size, and the background colour in a corner.
    const auto frame = read_jpeg(path("c.jpg"));
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width, 24u);
    EXPECT_EQ(frame->height, 16u);
    for (int shift : {0, 8, 16}) EXPECT_NEAR(int(frame->at(0, 0) >> shift & 0xFF), 0xD3, 12);
}

// A thumbnail of a truncated file shows the facets it holds and says so;
// a text file's count asks for nothing.
TEST_F(KelvraRender, ATruncatedFileIsDrawnAndNamed) {
    const std::string cut = path("cut.stl");
    std::string bytes(84, '\0');
    const uint32_t announced = 50'000'000, held = 2;
    std::memcpy(&bytes[80], &announced, 4);
    const float facets[2][12] = {{0, 0, 1, 0, 0, 0, 10, 0, 0, 0, 10, 0},
                                 {0, 0, 1, 10, 0, 0, 10, 10, 0, 0, 10, 0}};
    for (const auto& f : facets)
        bytes.append(reinterpret_cast<const char*>(f), sizeof f).append(2, '\0');
    std::ofstream(cut, std::ios::binary) << bytes;
    const Outcome r = run("--thumbnail 32 " + cut + " -o " + path("t.png"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("warning: " + cut + ": The file holds " + std::to_string(held) +
                         " of the 50000000 facets its header announces"),
              std::string::npos)
        << r.err;
    EXPECT_TRUE(fs::exists(path("t.png")));

    std::ofstream(path("newlines.stl")) << std::string(100000, '\n');
    const Outcome text = run(path("newlines.stl") + " -o " + path("n.png"));
    EXPECT_EQ(text.status, 1);
    EXPECT_NE(text.err.find(path("newlines.stl") + ": Not an STL file"), std::string::npos)
        << text.err;
    EXPECT_FALSE(fs::exists(path("n.png")));
}

TEST_F(KelvraRender, ModelErrorsGoToStandardErrorAndFail) {
    const Outcome r = run(path("missing.stl") + " -o " + path("a.png"));
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("missing.stl"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(path("a.png")));
}

TEST_F(KelvraRender, BadOptionsSayWhatInOneLineAndExitTwo) {
    for (const char* args :
         {"", "--cube", "--cube --sphere -o x.png", "--cube --size 0x10 -o x.png",
          "--cube --size 10 -o x.png", "--cube --set Shape=1 -o x.png",
          "--cube --set BGColor -o x.png", "--cube --rotate-x abc -o x.png",
          "--cube --thumbnail -o x.png", "--frobnicate --cube -o x.png",
          "--cube --settings /nonexistent/viewer.ini -o x.png", "--cube --view side -o x.png",
          "--cube --view -o x.png"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        // One line of what is wrong and one of where to look, not the whole usage.
        EXPECT_TRUE(r.err.starts_with("kelvra-render: ")) << r.err;
        EXPECT_TRUE(r.err.ends_with("\nTry 'kelvra-render --help' for more information.\n"));
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 2) << r.err;
    }
    EXPECT_EQ(run("--frobnicate --cube -o x.png").err,
              "kelvra-render: unrecognized option '--frobnicate'\nTry 'kelvra-render --help' for "
              "more information.\n");
    EXPECT_EQ(run("--help").status, 0);
    EXPECT_EQ(output_of("'" + std::string(KELVRA_RENDER) + "' --version; echo \"exit $?\""),
              "kelvra-render 2.0, engine 2.0\nexit 0\n");
    for (const char* args : {"--cube --section q=1 -o x.png", "--cube --section z=inf -o x.png",
                             "--cube --section z=1,left -o x.png", "--cube --section z -o x.png",
                             "--cube -o x.png --section"}) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("kelvra-render: --section", 0), 0u) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// A file that cannot be drawn is one line, PROGRAM: PATH: reason; "--" ends
// the options, so a model may start with a dash.
TEST_F(KelvraRender, ErrorsAreOneLineAndDashDashEndsTheOptions) {
    fs::create_directory(path("folder.stl"));
    const Outcome folder = run(path("folder.stl") + " -o " + path("a.png"));
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "kelvra-render: " + path("folder.stl") + ": Is a directory\n");
    const Outcome dashed = run_in("cd '" + dir.path() + "' && ", "-o x.png -- -x.stl");
    EXPECT_EQ(dashed.status, 1);
    EXPECT_EQ(dashed.err, "kelvra-render: -x.stl: File not found\n");
}

// A pipe without a writer as the settings file or the picture: refused at
// once, as a file that cannot be read.
TEST_F(KelvraRender, PipesAreRefusedWithoutWaiting) {
    const Fifo fifo(path("fifo"));
    Outcome settings{-1, ""}, picture{-1, ""};
    EXPECT_TRUE(fifo.returns(
        [&] { settings = run("--cube --settings " + fifo.path() + " -o " + path("a.png")); }));
    EXPECT_EQ(settings.status, 2);
    EXPECT_NE(settings.err.find("cannot read the settings file"), std::string::npos)
        << settings.err;
    EXPECT_TRUE(fifo.returns([&] {
        picture = run("--cube --size 20x10 --set BGImage=" + fifo.path() + " -o " + path("b.png"));
    }));
    EXPECT_EQ(picture.status, 0);
    EXPECT_EQ(read_png(path("b.png"))->at(0, 0), 0xD3D3D3u) << "the background colour";
}

TEST_F(KelvraRender, RotationsTurnTheModelAfterTheFit) {
    ASSERT_EQ(run("--cube --size 40x40 -o " + path("a.png")).status, 0);
    ASSERT_EQ(run("--cube --size 40x40 --rotate-y 0.7 --rotate-x 0.3 -o " + path("b.png")).status,
              0);
    ASSERT_EQ(run("--cube --size 40x40 --rotate-x 0.3 --rotate-y 0.7 -o " + path("c.png")).status,
              0);
    const auto a = read_png(path("a.png")), b = read_png(path("b.png")),
               c = read_png(path("c.png"));
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(a->bytes, b->bytes);
    EXPECT_EQ(b->bytes, c->bytes) << "x before y whatever the order given";
}

TEST_F(KelvraRender, ViewsShadingAndTheThumbnailsDefaults) {
    // A plain red cube without outlines: what shows is the view and the light.
    const std::string cube =
        "--cube --set Gradient=0 --set SurfaceLines=0 --set TriangleColor=255 ";
    auto frame = [&](const std::string& args, const std::string& name) {
        EXPECT_EQ(run(cube + args + " -o " + path(name)).status, 0) << args;
        return read_png(path(name)).value_or(Rgb{});
    };
    const Rgb front = frame("--size 60x60 --view front", "front.png");
    const Rgb iso = frame("--size 60x60 --view iso", "iso.png");
    const Rgb lit = frame("--size 60x60 --view iso --set Shading=1", "lit.png");
    EXPECT_EQ(front.at(30, 30), 0xFF0000u);
    EXPECT_EQ(iso.at(30, 30), 0xFF0000u);
    // Every side of the cube meets the isometric view at arccos(1 / sqrt 3):
    // 175 / 256 of the colour.
    EXPECT_EQ(lit.at(30, 30), 174u << 16);
    EXPECT_EQ(lit.at(30, 20), 174u << 16);
    // The corner of three sides lies at the centre, the sides around it.
    EXPECT_NE(iso.bytes, front.bytes);

    // A thumbnail is lit and isometric unless told otherwise (unsmoothed here,
    // to compare pixel for pixel).
    EXPECT_EQ(frame("--thumbnail 60 --antialias 1", "t.png").bytes, lit.bytes);
    EXPECT_EQ(frame("--thumbnail 60 --antialias 1 --set Shading=0 --view front", "u.png").bytes,
              front.bytes);
    std::ofstream(path("viewer.ini")) << "[All]\nShading=0\n";
    EXPECT_EQ(frame("--thumbnail 60 --antialias 1 --settings " + path("viewer.ini"), "v.png").bytes,
              iso.bytes);
}

} // namespace

namespace {

using Corner = std::array<float, 3>;

// A binary STL of these facets.
void write_facets(const std::string& file, const std::vector<std::array<Corner, 3>>& facets) {
    std::ofstream out(file, std::ios::binary);
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    const auto count = static_cast<uint32_t>(facets.size());
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : facets) {
        const float normal[3] = {0, 0, 0};
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(normal), 12);
        out.write(reinterpret_cast<const char*>(f.data()), 36);
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

// The box lo..hi wound outward, less the facets `left_out` names.
std::vector<std::array<Corner, 3>> box(Corner lo, Corner hi, std::set<int> left_out = {}) {
    auto c = [&](int i) {
        return Corner{i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2]};
    };
    const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                              {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::vector<std::array<Corner, 3>> out;
    for (int k = 0; k < 12; ++k)
        if (!left_out.count(k)) out.push_back({c(faces[k][0]), c(faces[k][1]), c(faces[k][2])});
    return out;
}

std::size_t pixels_of(const Rgb& p, uint32_t rgb) {
    std::size_t n = 0;
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x) n += p.at(x, y) == rgb;
    return n;
}

} // namespace

TEST_F(KelvraRender, OverhangsAndFaultsAreDrawnAsSetAndThumbnailsIgnoreThem) {
    // A slab over a pillar on the bed, seen from below; a box with a hole.
    auto mushroom = box({-10, -10, 0}, {10, 10, 40});
    for (const auto& f : box({-50, -50, 40}, {50, 50, 50})) mushroom.push_back(f);
    write_facets(path("mushroom.stl"), mushroom);
    write_facets(path("open.stl"), box({-40, -40, -40}, {40, 40, 40}, {2}));
    const std::string plain = " --size 200x150 --set Gradient=0 --set Shading=0 ";
    const struct {
        const char* model;
        const char* view;
        const char* set;
        uint32_t colour; // what the setting draws
    } cases[] = {{"mushroom.stl", "bottom", "Overhang=45", 0xE02020},
                 {"open.stl", "top", "ShowFaults=1", 0xFFE600}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.set);
        const std::string model = path(c.model) + " --view " + c.view;
        ASSERT_EQ(run(model + plain + " -o " + path("off.png")).status, 0);
        ASSERT_EQ(run(model + plain + "--set " + c.set + " -o " + path("on.png")).status, 0);
        const auto off = read_png(path("off.png")), on = read_png(path("on.png"));
        ASSERT_TRUE(off && on);
        EXPECT_EQ(pixels_of(*off, c.colour), 0u);
        EXPECT_GT(pixels_of(*on, c.colour), 100u);
        // A thumbnail is the same picture with the setting or without.
        ASSERT_EQ(run("--thumbnail 64 " + path(c.model) + " -o " + path("t_off.png")).status, 0);
        ASSERT_EQ(run("--thumbnail 64 --set " + std::string(c.set) + " " + path(c.model) + " -o " +
                      path("t_on.png"))
                      .status,
                  0);
        const auto t_off = read_png(path("t_off.png")), t_on = read_png(path("t_on.png"));
        ASSERT_TRUE(t_off && t_on);
        EXPECT_TRUE(t_off->bytes == t_on->bytes);
    }
    for (const char* refused : {"Overhang=91", "Overhang=90.5", "Overhang=-1", "Overhang=x"}) {
        const Outcome r =
            run(std::string("--cube --size 20x10 --set ") + refused + " -o " + path("a.png"));
        EXPECT_EQ(r.status, 2) << refused;
        EXPECT_NE(r.err.find("Overhang takes degrees from the bed, 0 (off) to 90"),
                  std::string::npos)
            << r.err;
    }
}
