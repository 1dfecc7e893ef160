// kelvra-info: the mesh report of STL files, for people or (--json) scripts.
#include "json.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <kelvra/kelvra.h>
#include <report/mesh_report_text.h>
#include <report/section_text.h>
#include <string>
#include <vector>

namespace {

// The field names here must match those report_json() and sections_json() write, and the exit
// statuses those main() returns, so change them together.
const char* const kUsage =
    "Usage: kelvra-info [--json] [--section AXIS=VALUE]... FILE...\n"
    "\n"
    "Reads each model file (STL, 3MF, OBJ, PLY or OFF) and reports what it is\n"
    "made of and\n"
    "whether it is a closed solid: facets, vertices, size, surface area,\n"
    "volume, shells, open, non-manifold and inconsistently oriented edges,\n"
    "degenerate and duplicate facets, and a verdict. Values are in the file's\n"
    "units (STL, OBJ, PLY and OFF files carry none; most use millimetres; 3MF\n"
    "files are in millimetres).\n"
    "\n"
    "  --json      one JSON object a file, one a line, in the order given\n"
    "  --section AXIS=VALUE\n"
    "              adds the section where x, y or z is VALUE: its area (inside\n"
    "              the closed loops, a loop within a loop a hole), perimeter,\n"
    "              loops, open chains and box; repeatable\n"
    "  -h, --help  this text\n"
    "  --version   the program's and the engine's versions\n"
    "  --          the arguments after it are files, whatever they start with\n"
    "\n"
    "Corners at bit-identical positions are one vertex (-0 and +0 alike); an\n"
    "edge joins two vertices. A facet with a NaN or infinite corner counts\n"
    "in facets and nan_facets only. A facet with two corners at one position\n"
    "is degenerate and has no edges; so is one without area, which keeps its\n"
    "edges.\n"
    "\n"
    "JSON fields (stable; numbers in the file's units):\n"
    "  file                   the path as given\n"
    "  facets                 facets in the file\n"
    "  vertices               distinct corner positions\n"
    "  nan_corners            corners with a NaN or infinite coordinate\n"
    "  nan_facets             facets with such a corner, left out of the rest\n"
    "  min                    the lowest corner of the box around the facets,\n"
    "                         [x, y, z]; null when no facet is left\n"
    "  max                    its highest corner, likewise\n"
    "  size                   max - min, likewise\n"
    "  area                   surface area\n"
    "  closed                 true when every edge belongs to exactly two facets\n"
    "  consistently_oriented  true when each edge's two facets run through it\n"
    "                         in opposite directions\n"
    "  volume                 enclosed volume when closed and consistently\n"
    "                         oriented, else null\n"
    "  volume_missing         why volume is null, in the verdict's words:\n"
    "                         \"not closed\" or \"not consistently oriented\";\n"
    "                         null when there is a volume\n"
    "  volume_estimate        the signed sum over facets of the volume between\n"
    "                         each facet and the origin (the volume when closed)\n"
    "  inside_out             true when closed with every facet facing inward\n"
    "  center_of_volume       [x, y, z] when there is a volume, else null\n"
    "  shells                 groups of facets connected through shared edges\n"
    "  edges                  distinct edges\n"
    "  open_edges             edges of one facet (the rims of holes)\n"
    "  non_manifold_edges     edges of three or more facets\n"
    "  inconsistent_edges     edges of two facets that run through them the\n"
    "                         same way (one of them is flipped)\n"
    "  degenerate_facets      facets without area\n"
    "  duplicate_facets       facets on the same three vertices as another\n"
    "                         (the first of them not counted)\n"
    "  truncated              {\"held\": H, \"announced\": A} when the file holds\n"
    "                         fewer facets than its header announces (the\n"
    "                         report is of those it holds), else null\n"
    "  verdict                one line: \"closed and consistently oriented\" or\n"
    "                         what is wrong and how many\n"
    "  units                  \"units as in the file; most STL files use\n"
    "                         millimetres\", or for 3MF \"millimetres, as the\n"
    "                         file states\"\n"
    "  sections               with --section, a list of one object a section:\n"
    "                         axis, at, area, perimeter, loops, open_chains, and\n"
    "                         the box min and max, [x, y, z] (null when the\n"
    "                         plane misses the model)\n"
    "A corner exactly on a section's plane counts as lying a hair beyond it\n"
    "(toward +axis): the section at a box's top face is that face, at its bottom\n"
    "face it is empty.\n"
    "A file that cannot be read gives {\"file\": ..., \"error\": MESSAGE}.\n"
    "\n"
    "Exit status: 0 when every file was read, 1 when one was not or was\n"
    "truncated (the message on standard error), 2 for a bad command line.\n";

// One line saying what is wrong, one saying where to look, as GNU tools do.
int usage_error(const std::string& what) {
    // The message goes to standard error, which keeps standard output clear for reports. The
    // return value is the exit status for a bad command line, so main() can return it directly.
    std::fprintf(stderr, "kelvra-info: %s\nTry 'kelvra-info --help' for more information.\n",
                 what.c_str());
    return 2;
}

std::string engine_version() {
    BSTR version = stl_GetDLLVersion();
    // The string is built from its stored length in bytes, not up to a first zero; a null version
    // gives empty text.
    std::string text = version ? std::string(version, SysStringByteLen(version)) : "";
    SysFreeString(version);
    return text;
}

} // namespace

// The whole command line is parsed before a file is opened, so a bad option stops the run with
// nothing read. After that a file's failure only sets the status to 1, and the loop goes on to the
// next file.
int main(int argc, char** argv) {
    bool json = false;
    std::vector<std::string> files;
    std::vector<viewer::SectionOption> sections;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Only the first "--" is swallowed. After it options is false, so a second one, or a name
        // such as "-part.stl", is taken as a file.
        if (options && a == "--") {
            options = false;
        } else if (options && (a == "-h" || a == "--help")) {
            // This answers at once, so arguments after it are not checked, while a bad one before
            // it has already ended the run.
            std::fputs(kUsage, stdout);
            return 0;
        } else if (options && a == "--version") {
            std::printf("kelvra-info 2.0, engine %s\n", engine_version().c_str());
            return 0;
        } else if (options && a == "--json") {
            json = true;
        } else if (options && a == "--section") {
            viewer::SectionOption section;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kelvra-info: --section needs AXIS=VALUE\n");
                return 2;
            }
            // The next argument is taken as the value whatever it starts with, and stepping i
            // keeps it from being read again as an option or a file.
            const std::string value = argv[++i];
            // An empty answer from the parser means success; otherwise it is the reason to print.
            if (const std::string why = viewer::parse_section_option(value, false, section);
                !why.empty()) {
                std::fprintf(stderr, "kelvra-info: --section %s: %s\n", value.c_str(), why.c_str());
                return 2;
            }
            sections.push_back(section);
        } else if (options && a.size() > 1 && a[0] == '-') {
            // A lone "-" does not come here, because of the size test, and is taken as a file
            // name.
            return usage_error("unrecognized option '" + a + "'");
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) {
        return usage_error("no file given");
    }

    int status = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        // The report's own arrays rather than the viewer's model: a third of
        // the memory.
        kelvra_load_result loaded;
        kelvra_mesh_job* job = kelvra_mesh_job_read(file.c_str(), &loaded);
        // Copied so that an empty message can be given a fallback below.
        std::string message = loaded.message;
        // Left unset until the job fills it; the check for KELVRA_REPORT_DONE below keeps it from
        // being read before that.
        kelvra_mesh_report r;
        // A truncated file is reported with the facets it holds, and fails
        // the run.
        const bool truncated = loaded.status == KELVRA_LOAD_TRUNCATED;
        const kelvra_info::Truncation cut{loaded.facets_held, loaded.facets_announced};
        // Starting from "no model" sends a failed load to the error branch without running the
        // job. A load that succeeded but gave no job counts as out of memory.
        int32_t measured = KELVRA_REPORT_NO_MODEL;
        if (loaded.status == KELVRA_LOAD_OK || truncated)
            measured =
                job != nullptr ? kelvra_mesh_job_run(job, &r, nullptr) : KELVRA_REPORT_NO_MEMORY;
        // Freed here, ahead of the first continue, so that both the failing and the reporting path
        // release it. The figures needed later are in r.
        kelvra_mesh_job_free(job);
        if (measured != KELVRA_REPORT_DONE) {
            if (message.empty())
                message = measured == KELVRA_REPORT_NO_MEMORY ? "Out of memory for the report"
                                                              : "No model";
            // Standard error gets the message in both forms. With --json the file also gets an
            // object on standard output, so a script still finds one line for each file.
            std::fprintf(stderr, "kelvra-info: %s: %s\n", file.c_str(), message.c_str());
            if (json) std::printf("%s\n", kelvra_info::error_json(file, message).c_str());
            status = 1;
            continue;
        }
        if (truncated) {
            // Unlike a failed read this does not skip the file: its report is still printed, and
            // only the exit status tells of the loss.
            std::fprintf(stderr, "kelvra-info: %s: %s\n", file.c_str(), loaded.message);
            status = 1;
        }
        // The call takes no file or job, so it has to be made before the next read.
        const int32_t units = kelvra_model_units(); // of the file just read
        // Sections are cut from the engine's model, read for them alone.
        std::vector<kelvra_info::MeasuredSection> measured_sections;
        kelvra_load_result model{};
        // One load serves all the sections of this file; without --section the second read is
        // spared.
        if (!sections.empty()) kelvra_load_file(file.c_str(), &model);
        for (const viewer::SectionOption& section : sections) {
            // The figures start at zero, so a section that could not be measured for want of a
            // model has no box and prints null for its min and max.
            kelvra_info::MeasuredSection m{section.axis, section.at, {}};
            const bool held =
                model.status == KELVRA_LOAD_OK || model.status == KELVRA_LOAD_TRUNCATED;
            // The measuring call is given no model and cuts the one the engine holds, so
            // kelvra_load_file() must come first, with no other load in between.
            const int32_t measured_cut =
                held ? kelvra_measure_section(section.axis, section.at, &m.figures)
                     : KELVRA_REPORT_NO_MODEL;
            if (measured_cut != KELVRA_REPORT_DONE) {
                std::fprintf(stderr, "kelvra-info: %s: %s\n", file.c_str(),
                             measured_cut == KELVRA_REPORT_NO_MEMORY
                                 ? "out of memory for the section"
                                 : "the model could not be read again for its sections");
                status = 1;
            }
            // Added even after a failure, so the list keeps one entry for each --section, in the
            // order given.
            measured_sections.push_back(m);
        }
        if (json) {
            std::string o = kelvra_info::report_json(file, r, truncated ? &cut : nullptr, units);
            // The last character is the object's closing brace, so inserting one place before the
            // end makes the list its last field: {"a":1} has seven characters and the insertion is
            // at index 6. Without --section the field is absent, not an empty list.
            if (!sections.empty())
                o.insert(o.size() - 1,
                         ",\"sections\":" + kelvra_info::sections_json(measured_sections));
            std::printf("%s\n", o.c_str());
        } else {
            auto lines = viewer::mesh_report_lines(r, units);
            // Replaces the value of the last line, which therefore has to be the verdict, and the
            // list must not be empty. This puts the truncation first, as in the JSON form.
            lines.back().second = kelvra_info::verdict(r, truncated ? &cut : nullptr);
            std::printf("%s%s\n%s", i > 0 ? "\n" : "", file.c_str(),
                        viewer::mesh_report_text(lines, "  ", units).c_str());
            for (const kelvra_info::MeasuredSection& m : measured_sections) {
                const auto section = viewer::section_lines(m.axis, m.at, m.figures);
                // The longest label sets the column. If it has 9 letters, it is followed by 2
                // spaces and a label of 4 letters by 9 + 2 - 4 = 7, so the values line up. No
                // label is longer than width, so the unsigned subtraction cannot wrap.
                std::size_t width = 0;
                for (const auto& line : section) width = std::max(width, line.first.size());
                for (const auto& [label, value] : section)
                    std::printf("  %s:%s%s\n", label.c_str(),
                                std::string(width + 2 - label.size(), ' ').c_str(), value.c_str());
            }
        }
    }
    // Set to 1 by any file that failed, was truncated or lacked a section, and never set back by a
    // later good one.
    return status;
}
