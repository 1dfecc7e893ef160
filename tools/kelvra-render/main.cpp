// kelvra-render: draws a model headless, as the viewer would show it, into a
// PNG or JPEG picture. Also a file-manager thumbnailer (--thumbnail SIZE IN
// -o OUT).
#include "antialias.h"
#include "jpeg_writer.h"
#include "options.h"
#include "png_writer.h"

#include <cstdio>
#include <kelvra/kelvra.h>
#include <optional>
#include <platform/files.h>
#include <platform/profile.h>
#include <platform/text_field.h>
#include <settings/settings.h>
#include <string>
#include <vector>
#include <view/axes.h>
#include <view/new_model.h>
#include <view/print_check.h>
#include <view/section.h>
#include <view/standard_views.h>

namespace {

using kelvra_render::Options;

// Message boxes (a frame that runs out of memory) go to standard error, as
// with no host, and fail the run.
int32_t report(const char* text, const char*, uint32_t, void* user) {
    std::fprintf(stderr, "%s\n", text);
    *static_cast<bool*>(user) = true;
    return 1;
}

// A relative picture named by a settings file, found as the viewer finds it:
// beside the settings file when it is there, else below the data folder.
std::string picture_of_settings_file(const std::string& picture, const std::string& settings) {
    if (picture.empty() || picture.front() == '/') return picture;
    const auto slash = settings.rfind('/');
    const std::string beside =
        (slash == std::string::npos ? std::string() : settings.substr(0, slash + 1)) + picture;
    if (platform::file_exists(beside)) return beside;
    return platform::data_folder(false) + picture;
}

// The settings the render starts from: the settings file's defaults (or the
// file given), then the --set values. No picture unless one is named; a
// picture named by --set is taken from the current folder, as any file on
// the command line.
bool make_settings(const Options& o, viewer::Settings& s, std::string& error) {
    s = viewer::default_settings();
    s.BGImage[0] = '\0';
    // A thumbnail exists to show the shape: lit, unless the settings say.
    if (o.thumbnail) s.Shading = 1;
    if (!o.settings_file.empty()) {
        const platform::ProfileSection file =
            platform::profile_read_section(o.settings_file, viewer::kSettingsSection);
        if (!file.readable) {
            error = "cannot read the settings file " + o.settings_file;
            return false;
        }
        for (const viewer::SettingKey& key : viewer::setting_keys()) {
            const bool picture = key.name == "BGImage";
            const bool shading = o.thumbnail && key.name == "Shading";
            const std::string text = platform::profile_get(file, key.name,
                                                           picture   ? ""
                                                           : shading ? "1"
                                                                     : key.fallback);
            viewer::set_setting(s, key.name, text);
        }
    }
    if (!o.settings_file.empty()) {
        const std::string picture =
            picture_of_settings_file(std::string(platform::field_text(s.BGImage)), o.settings_file);
        if (platform::utf8_prefix_length(picture, platform::kTextFieldSize - 1) == picture.size())
            platform::copy_to_field(s.BGImage, picture);
    }
    for (const auto& [key, value] : o.sets) viewer::set_setting(s, key, value);
    // A thumbnail shows the shape, not a print check.
    if (o.thumbnail) s.Overhang = 0, s.ShowFaults = 0;
    return true;
}

// The model in view as the viewer shows a new one (from the top), or, for a
// standard view, as the view command shows it; then the asked turns, composed
// in the view record and placed in one pass. What the load found.
kelvra_load_result build_and_fit(const Options& o, const viewer::Settings& s) {
    const kelvra_load_result loaded = viewer::build_model(o.source, o.model, s.rs.GradientDir);
    const std::optional<viewer::View> view = o.view        ? o.view
                                             : o.thumbnail ? std::optional(viewer::View::Iso)
                                                           : std::nullopt;
    const viewer::FrameSize frame{o.width, o.height};
    if (view) {
        stl_Reset();
        viewer::fit_model(frame);
        viewer::turn_to_view(*view);
    } else {
        viewer::fit_new_model(frame);
    }
    if (!o.rotate_x && !o.rotate_y && !o.rotate_z) return loaded;
    kelvra_view record{};
    if (!kelvra_view_get(&record)) return loaded;
    if (o.rotate_x) record = viewer::turned(record, viewer::Axis::X, *o.rotate_x);
    if (o.rotate_y) record = viewer::turned(record, viewer::Axis::Y, *o.rotate_y);
    if (o.rotate_z) record = viewer::turned(record, viewer::Axis::Z, *o.rotate_z);
    kelvra_view_set(&record);
    return loaded;
}

// One line saying what is wrong, one saying where to look, as GNU tools do.
int usage_error(const std::string& what) {
    std::fprintf(stderr, "kelvra-render: %s\nTry 'kelvra-render --help' for more information.\n",
                 what.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    const kelvra_render::Parsed parsed =
        kelvra_render::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.options.help) {
        std::fputs(kelvra_render::kUsage, stdout);
        return 0;
    }
    if (parsed.options.version) {
        BSTR version = stl_GetDLLVersion();
        std::printf("kelvra-render 2.0, engine %.*s\n",
                    version ? static_cast<int>(SysStringByteLen(version)) : 0,
                    version ? version : "");
        SysFreeString(version);
        return 0;
    }
    if (!parsed.error.empty() && parsed.error_alone) {
        std::fprintf(stderr, "kelvra-render: %s\n", parsed.error.c_str());
        return 2;
    }
    if (!parsed.error.empty()) return usage_error(parsed.error);
    const Options& o = parsed.options;

    viewer::Settings s;
    std::string error;
    if (!make_settings(o, s, error)) return usage_error(error);

    bool failed = false;
    kelvra_set_message_box_hook(report, &failed);

    const uint32_t dc = kelvra_dc_create(o.width, o.height);
    if (!dc) {
        std::fprintf(stderr, "kelvra-render: no memory for a %dx%d frame\n", o.width, o.height);
        return 1;
    }
    s.rs.TargetWindow = 0;
    s.rs.TargetDC = dc;
    if (s.BGImage[0] != '\0') {
        stl_LoadBGImage(s.BGImage);
        if (!kelvra_background_size(nullptr, nullptr))
            std::fprintf(stderr,
                         "kelvra-render: warning: cannot read the picture %s; the background is "
                         "BGColor\n",
                         s.BGImage);
    }

    const kelvra_load_result loaded = build_and_fit(o, s);
    int status = 0;
    // A truncated file is drawn with the facets it holds, and said so.
    if (loaded.status == KELVRA_LOAD_TRUNCATED)
        std::fprintf(stderr, "kelvra-render: warning: %s: %s\n", o.model.c_str(), loaded.message);
    if (loaded.status != KELVRA_LOAD_OK && loaded.status != KELVRA_LOAD_TRUNCATED) {
        std::fprintf(stderr, "kelvra-render: %s: %s\n", o.model.c_str(), loaded.message);
        status = 1;
    } else if (failed || stl_GetPointCount() < 0) {
        status = 1;
    } else if (stl_GetTriangleCount() == 0) {
        // An empty thumbnail would hide that there is nothing to show: a file
        // manager shows its own icon for a failure.
        std::fprintf(stderr, "kelvra-render: %s holds no facets\n", o.model.c_str());
        status = 1;
    } else {
        kelvra_set_shading(s.Shading ? KELVRA_SHADING_LIT : KELVRA_SHADING_NONE);
        viewer::apply_print_check(s);
        if (s.ShowFaults) {
            // The faults are the report's.
            if (kelvra_mesh_job* job = kelvra_mesh_job_begin()) {
                kelvra_mesh_report report;
                if (kelvra_mesh_job_find_faults(job) &&
                    kelvra_mesh_job_run(job, &report, nullptr) == KELVRA_REPORT_DONE)
                    kelvra_mesh_job_keep_faults(job);
                kelvra_mesh_job_free(job);
            }
        }
        viewer::apply_section(s);
        if (o.section) {
            const kelvra_section cut{o.section->axis, o.section->keep, o.section->at,
                                     s.SectionColor, 0};
            kelvra_set_section(&cut);
        }
        kelvra_render::render_smoothed(s.rs, o.smoothing());
        if (s.ShowAxes) viewer::draw_axes(dc);
        kelvra_surface frame{};
        kelvra_dc_surface(dc, &frame);
        // A frame that said "Out of memory" shows only the background: no
        // picture at all, as for a file that does not load.
        const bool written = !failed && (o.format == kelvra_render::PictureFormat::Jpeg
                                             ? kelvra_render::write_jpeg(o.output, frame)
                                             : kelvra_render::write_png(o.output, frame));
        if (failed) {
            status = 1;
        } else if (!written) {
            std::fprintf(stderr, "kelvra-render: cannot write %s\n", o.output.c_str());
            status = 1;
        }
    }
    kelvra_dc_destroy(dc);
    return status;
}
