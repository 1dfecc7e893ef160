// The command line of kelvra-render.
#pragma once

#include <optional>
#include <report/section_text.h>
#include <settings/settings.h>
#include <string>
#include <utility>
#include <vector>
#include <view/standard_views.h>

namespace kelvra_render {

enum class PictureFormat { Png, Jpeg };

struct Options {
    viewer::Shape source = viewer::Shape::File;
    std::string model;                         // with Shape::File
    std::string output;                        // the picture to write
    PictureFormat format = PictureFormat::Png; // what its name asks for
    int width = 800, height = 600;
    std::string settings_file;                             // empty: the defaults
    std::vector<std::pair<std::string, std::string>> sets; // --set KEY=VALUE, in order
    std::optional<float> rotate_x, rotate_y, rotate_z;
    // A standard view in place of the fresh load's top view.
    std::optional<viewer::View> view;
    // --thumbnail: shaded and in the isometric view unless told otherwise.
    bool thumbnail = false;
    // --antialias N, 1 to 4; 0 when not given.
    int antialias = 0;
    // How many times smoother than the engine's own frame the picture is
    // drawn: --antialias, else 3 for a thumbnail, else 1.
    int smoothing() const { return antialias ? antialias : thumbnail ? kThumbnailSmoothing : 1; }
    static constexpr int kThumbnailSmoothing = 3;
    // --section: in place of the settings' section.
    std::optional<viewer::SectionOption> section;
    bool help = false;
    bool version = false;
};

// The options, or an error text for a command line that makes no sense.
struct Parsed {
    Options options;
    std::string error;        // empty when the command line is good
    bool error_alone = false; // a bad value of --section: the one line, without the usage
};

Parsed parse_options(const std::vector<std::string>& args);

// The keys --set accepts: those the render reads.
bool is_render_key(const std::string& key);

extern const char* const kUsage;

} // namespace kelvra_render
