/*
 * Turns the command line into one Parsed record, or into the first reason it cannot be used. The
 * walk over the arguments checks each option's value as it meets it; what depends on several
 * arguments, namely the single model, the output and its format, is settled after the walk. Values
 * given with --set are checked against a table of keys and ranges but stay text, which main
 * applies over the settings file.
 */
#include "options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <settings/number_format.h>
#include <strings.h>
#include <view/standard_views.h>

namespace kelvra_render {

// Main prints this with fputs, not printf, so the %s, %i and %o of the thumbnailer line come out
// as they stand.
const char* const kUsage =
    "Usage: kelvra-render [OPTIONS] (MODEL | --cube | --sphere) -o OUT.png\n"
    "Draws an STL model, the cube or the sphere as the viewer shows it and writes a\n"
    "PNG or JPEG picture.\n"
    "\n"
    "  -o, --output OUT.png   the picture to write (or give it after MODEL): PNG, or\n"
    "                           JPEG for a name ending in .jpg or .jpeg\n"
    "  --size WxH             frame size in pixels (default 800x600); each side 1 to\n"
    "                           32768, W x H at most 268435456 (16384x16384)\n"
    "  --thumbnail SIZE       a SIZE x SIZE frame, for file managers, shaded and in\n"
    "                         the isometric view unless told otherwise:\n"
    "                           kelvra-render --thumbnail %s %i -o %o\n"
    "  --antialias N          smooth edges: the picture drawn as at N times the size\n"
    "                         (1 to 4; 1, the engine's own frame, unless --thumbnail,\n"
    "                         which draws at 3), points and lines as wide again\n"
    "  --view NAME            the model refitted and seen from one side instead of\n"
    "                         from the top (+x right, +y up, seen from +z):\n"
    "                           front   from -y: x right, z up\n"
    "                           back    from +y: -x right, z up\n"
    "                           right   from +x: y right, z up\n"
    "                           left    from -x: -y right, z up\n"
    "                           top     from +z: x right, y up\n"
    "                           bottom  from -z: x right, -y up\n"
    "                           iso     from (1, -1, 1), z up: front, right and top\n"
    "  --settings FILE        a viewer settings file (section \"All\"); its relative\n"
    "                           BGImage is found beside it or in the viewer's data folder\n"
    "  --set KEY=VALUE        one drawing setting, after --settings; repeatable. Keys:\n"
    "                           Details Gradient GradientDir PointColor LineColor\n"
    "                           TriangleColor BGColor BackFaceCull DepthSort PointSize\n"
    "                           ShowMarkers SurfaceLines ShowBGImage BGImageFit BGImage\n"
    "                           Shading (1: lit by a light at the viewer)\n"
    "                           ShowAxes (1: the x, y, z axes in the lower left corner)\n"
    "                           Overhang (degrees, 0 to 90: surfaces facing down more\n"
    "                           steeply in OverhangColor; 0 off) OverhangColor\n"
    "                           ShowFaults (1: open and non-manifold edges and flipped\n"
    "                           facets marked); thumbnails ignore these three\n"
    "                           Section SectionAt SectionKeep SectionColor\n"
    "  --rotate-x, --rotate-y, --rotate-z RADIANS\n"
    "                         turns of the picture after the fit (and the view), in the\n"
    "                           order x, y, z, about the frame's axes (x right, y down)\n"
    "  --section AXIS=VALUE[,above|,below]\n"
    "                         cuts the model where x, y or z as built is VALUE and\n"
    "                           keeps what lies below (or above) the plane; the cut\n"
    "                           face is filled in SectionColor\n"
    "  --help                 this text\n"
    "  --version              the program's and the engine's versions\n"
    "  --                     the arguments after it are files, whatever they start with\n"
    "\n"
    "Values are numbers as the settings file holds them (3, 2.5, &HFF): Details 1 to\n"
    "3, GradientDir 1 to 6, flags 0 or not 0, colours red + 256 x green + 65536 x\n"
    "blue. BGImage is a file; a relative one is taken from the current folder.\n"
    "\n"
    "Exit status: 0 written; 1 the model could not be read or holds no facets, or OUT\n"
    "could not be written; 2 bad options.\n";

namespace {

// A --set value must be a number as the settings file writes one ("3",
// " 2.5", "&HFF"), and for the two keys that name a choice, one of the
// choices; a text that holds no number would be read as 0 and draw nothing.
struct RenderKey {
    const char* name;
    const char* takes; // null: any text
    int32_t lowest = INT32_MIN, highest = INT32_MAX;
    // With this set, an Overhang of 90.4 is refused; judged by its rounding it would pass as 90.
    bool real = false; // the range holds for the real number, not its rounding
};

constexpr const char* kFlag = "a number: 0 off, anything else on";
constexpr const char* kColour =
    "a colour number, red + 256 x green + 65536 x blue (decimal, or &H hexadecimal)";

// A row without limits keeps the full int32 range, so for it the only real test is that the text
// starts with a number. The third and fourth values narrow that, both ends included.
constexpr RenderKey kRenderKeys[] = {
    {"Details", "1 (points), 2 (lines) or 3 (surfaces)", 1, 3},
    {"Gradient", kFlag},
    {"GradientDir", "1 to 6, the axis and sense of the gradient", 1, 6},
    {"PointColor", kColour},
    {"LineColor", kColour},
    {"TriangleColor", kColour},
    {"BGColor", kColour},
    {"BackFaceCull", kFlag},
    {"DepthSort", kFlag},
    {"PointSize", "a whole number of pixels, the points' radius"},
    {"ShowMarkers", kFlag},
    {"SurfaceLines", kFlag},
    {"ShowBGImage", kFlag},
    {"BGImageFit", kFlag},
    {"BGImage", nullptr},
    {"Shading", kFlag},
    {"ShowAxes", kFlag},
    {"Overhang", "degrees from the bed, 0 (off) to 90", 0, 90, true},
    {"OverhangColor", kColour},
    {"ShowFaults", kFlag},
    {"Section", "0 (none), 1 (x), 2 (y) or 3 (z)", 0, 3},
    {"SectionAt", "a number of model units"},
    {"SectionKeep", "0 (at or below) or 1 (at or above)", 0, 1},
    {"SectionColor", kColour},
};

// Case does not matter: bgcolor finds BGColor. The pointer is into the constant table, so it stays
// valid for the whole run; null means there is no such key.
const RenderKey* find_render_key(const std::string& key) {
    for (const RenderKey& k : kRenderKeys)
        if (strcasecmp(k.name, key.c_str()) == 0) return &k;
    return nullptr;
}

// Why `value` cannot be the key's, or "".
std::string value_problem(const RenderKey& key, const std::string& value) {
    // A key that takes any text accepts the empty one too, so "BGImage=" passes.
    if (!key.takes) return {};
    if (viewer::has_leading_number(value)) {
        // Both readings go into a double, which holds every int32 and every float exactly, so the
        // one comparison below serves both kinds without rounding at the limits.
        const double number = key.real ? static_cast<double>(viewer::setting_float(value))
                                       : static_cast<double>(viewer::setting_int(value));
        if (number >= key.lowest && number <= key.highest) return {};
    }
    // Reached both by text without a number and by a number out of range: Details=4 gives "--set
    // Details=4: Details takes 1 (points), 2 (lines) or 3 (surfaces)".
    return "--set " + std::string(key.name) + "=" + value + ": " + key.name + " takes " + key.takes;
}

// The format the picture's name asks for. A name without an extension (as
// file managers give thumbnailers) gets PNG.
std::optional<PictureFormat> format_of(const std::string& path) {
    // The folders are cut off first, so that a dot in one is not taken for an extension:
    // out.d/picture has none and gets PNG.
    const auto slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    // A leading dot marks a hidden file, not an extension, so a picture named just .jpg is written
    // as PNG.
    if (dot == std::string::npos || dot == 0) return PictureFormat::Png;
    const std::string extension = name.substr(dot + 1);
    if (strcasecmp(extension.c_str(), "png") == 0) return PictureFormat::Png;
    if (strcasecmp(extension.c_str(), "jpg") == 0 || strcasecmp(extension.c_str(), "jpeg") == 0)
        return PictureFormat::Jpeg;
    // Also the result for a name ending in a dot, whose extension is empty.
    return std::nullopt;
}

// Frames beyond this would not fit a reasonable picture (or memory).
constexpr long kMaxSide = 32768;
// 2^28 is 16384 x 16384. The product has its own limit because two sides of 32768 would make four
// times as many pixels.
constexpr long long kMaxPixels = 1LL << 28;

bool parse_int(const std::string& text, long& out) {
    // Asking for a digit first shuts out what strtol would accept, leading spaces and a sign, so a
    // number that passes is never negative.
    if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtol(text.c_str(), &end, 10);
    // A number too large for long sets errno, and text left after the digits, as in "12px", leaves
    // end short of the terminator.
    return errno == 0 && *end == '\0';
}

// Leaves w and h alone unless the whole text is good. 800x600x2 fails because the split is at the
// first x and "600x2" is no number.
bool parse_size(const std::string& text, int& w, int& h) {
    const auto x = text.find_first_of("xX");
    long a = 0, b = 0;
    if (x == std::string::npos || !parse_int(text.substr(0, x), a) ||
        !parse_int(text.substr(x + 1), b))
        return false;
    // The sides are tested before they are multiplied, so the product is at most 2^30 and cannot
    // overflow even a 32-bit long. 32768x8192 is exactly at the pixel limit and passes; 32768x8193
    // does not.
    if (a < 1 || b < 1 || a > kMaxSide || b > kMaxSide || a * b > kMaxPixels) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

bool parse_angle(const std::string& text, float& out) {
    // Without this, strtof would consume nothing, end would already be at the terminator, and the
    // empty text would count as 0.
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtof(text.c_str(), &end);
    // strtof also reads "inf" and "nan", which would spoil the view they turn; negative angles are
    // fine.
    return errno == 0 && *end == '\0' && std::isfinite(out);
}

} // namespace

// Uses the same lookup as --set, so the two cannot disagree about which names are keys.
bool is_render_key(const std::string& key) {
    return find_render_key(key) != nullptr;
}

// Stops at the first problem, leaving the options read so far in the result. Main looks at help
// and version first, then at the error, and uses the rest only when the error is empty.
Parsed parse_options(const std::vector<std::string>& args) {
    Parsed p;
    Options& o = p.options;
    std::vector<std::string> positional;
    bool cube = false, sphere = false;
    // Returns a copy of p, so whatever else the caller should see must be set before the call.
    auto fail = [&](std::string why) {
        p.error = std::move(why);
        return p;
    };
    bool options = true;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // After "--" even a word such as -o is a file name.
        if (!options) {
            positional.push_back(a);
            continue;
        }
        // Takes the next word whatever it starts with, which is what lets "--rotate-x -1.5" work.
        // Moving i on keeps that word from being read again as an option; a still refers to the
        // option itself, for the messages.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Returns at once, so a missing model or a bad option further on does not stand in the
            // way of the help text.
            o.help = true;
            return p;
        } else if (a == "--version") {
            o.version = true;
            return p;
        } else if (a == "--") {
            options = false;
        } else if (a == "--cube") {
            cube = true;
        } else if (a == "--sphere") {
            sphere = true;
        } else if (a == "-o" || a == "--output") {
            // An empty name is refused here because further down an empty output means that none
            // was given.
            if (!value(o.output) || o.output.empty()) return fail(a + " needs a file name");
        } else if (a == "--size") {
            if (!value(v) || !parse_size(v, o.width, o.height))
                return fail("--size needs WxH: each side 1 to 32768, and W x H at most "
                            "268435456 pixels (16384x16384)");
        } else if (a == "--thumbnail") {
            long side = 0;
            if (!value(v) || !parse_int(v, side) || side < 1 || side > 16384)
                return fail("--thumbnail needs a size of 1 to 16384");
            // The last of --size and --thumbnail decides the frame, but the thumbnail flag stays:
            // "--thumbnail 128 --size 64x32" is a 64x32 thumbnail. The limit of 16384 a side keeps
            // the square within kMaxPixels.
            o.width = o.height = static_cast<int>(side);
            o.thumbnail = true;
        } else if (a == "--antialias") {
            long n = 0;
            if (!value(v) || !parse_int(v, n) || n < 1 || n > 4)
                return fail("--antialias needs 1, 2, 3 or 4");
            o.antialias = static_cast<int>(n);
        } else if (a == "--view") {
            if (!value(v) || !viewer::view_named(v))
                return fail("--view needs front, back, left, right, top, bottom or iso");
            o.view = viewer::view_named(v);
        } else if (a == "--settings") {
            if (!value(o.settings_file) || o.settings_file.empty())
                return fail("--settings needs a file");
        } else if (a == "--set") {
            // A missing value and a value without "=" both end up as npos. The split is at the
            // first "=", so BGImage=a=b.png names the file a=b.png.
            const auto eq = value(v) ? v.find('=') : std::string::npos;
            if (eq == std::string::npos || eq == 0) return fail("--set needs KEY=VALUE");
            const RenderKey* key = find_render_key(v.substr(0, eq));
            if (!key) return fail("--set: " + v.substr(0, eq) + " is not a drawing setting");
            if (std::string why = value_problem(*key, v.substr(eq + 1)); !why.empty())
                return fail(why);
            // Kept in the order given, since main applies them one after the other.
            o.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--rotate-x" || a == "--rotate-y" || a == "--rotate-z") {
            float angle = 0;
            // Each axis holds one angle, so a repeated option replaces the earlier one. The order
            // typed does not count: main turns about x, then y, then z.
            if (!value(v) || !parse_angle(v, angle)) return fail(a + " needs an angle in radians");
            (a == "--rotate-x" ? o.rotate_x : a == "--rotate-y" ? o.rotate_y : o.rotate_z) = angle;
        } else if (a == "--section") {
            viewer::SectionOption section;
            if (!value(v)) {
                // Makes main print the message without the line pointing to --help.
                p.error_alone = true;
                return fail("--section needs AXIS=VALUE[,above|,below]");
            }
            if (std::string why = viewer::parse_section_option(v, true, section); !why.empty()) {
                p.error_alone = true;
                return fail("--section " + v + ": " + why);
            }
            o.section = section;
        } else if (a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here; it counts as a file name.
            return fail("unrecognized option '" + a + "'");
        } else {
            positional.push_back(a);
        }
    }
    // Thumbnailers pass the input and output as two words: MODEL OUT.
    if (o.output.empty() && positional.size() == 2 && !cube && !sphere) {
        // Only without -o and without a shape: "--cube out.png" leaves out.png counted as a second
        // model and fails below.
        o.output = positional.back();
        positional.pop_back();
    }
    // Each flag adds 0 or 1, so "--cube --sphere" and "part.stl --cube" both make 2, no model
    // makes 0, and --cube given twice is still 1.
    const std::size_t sources = positional.size() + cube + sphere;
    if (sources != 1) return fail("give one model: a file, --cube or --sphere");
    if (o.output.empty()) return fail("give the picture to write with -o OUT.png");
    const std::optional<PictureFormat> format = format_of(o.output);
    if (!format) return fail(o.output + ": the picture's name must end in .png, .jpg or .jpeg");
    o.format = *format;
    // Exactly one source is left by now, so when neither shape was asked for, positional holds the
    // one file and front() is valid.
    if (cube)
        o.source = viewer::Shape::Cube;
    else if (sphere)
        o.source = viewer::Shape::Sphere;
    else
        o.model = positional.front();
    return p;
}

} // namespace kelvra_render
