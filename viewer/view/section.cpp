#include "view/section.h"

#include <cmath>
#include <cstdlib>
#include <kelvra/kelvra.h>

namespace viewer {

void apply_section(const Settings& s) {
    kelvra_section section{};
    section.axis = s.Section;
    section.keep = s.SectionKeep != 0 ? KELVRA_KEEP_ABOVE : KELVRA_KEEP_BELOW;
    section.at = s.SectionAt;
    section.color = s.SectionColor;
    if (!kelvra_set_section(&section)) {
        section = {};
        kelvra_set_section(&section);
    }
}

std::string_view axis_name(int32_t axis) {
    switch (axis) {
    case KELVRA_SECTION_X:
        return "x";
    case KELVRA_SECTION_Y:
        return "y";
    case KELVRA_SECTION_Z:
        return "z";
    }
    return "";
}

std::string parse_section_option(std::string_view text, bool sides, SectionOption& out) {
    const std::size_t eq = text.find('=');
    const std::string_view axis = text.substr(0, eq);
    if (axis == "x" || axis == "X")
        out.axis = KELVRA_SECTION_X;
    else if (axis == "y" || axis == "Y")
        out.axis = KELVRA_SECTION_Y;
    else if (axis == "z" || axis == "Z")
        out.axis = KELVRA_SECTION_Z;
    else
        return "the axis must be x, y or z (AXIS=VALUE)";
    if (eq == std::string_view::npos) return "a value must follow the axis (AXIS=VALUE)";
    std::string_view rest = text.substr(eq + 1);
    out.keep = KELVRA_KEEP_BELOW;
    if (sides) {
        const std::size_t comma = rest.find(',');
        if (comma != std::string_view::npos) {
            const std::string_view side = rest.substr(comma + 1);
            if (side == "above")
                out.keep = KELVRA_KEEP_ABOVE;
            else if (side != "below")
                return "the side must be above or below";
            rest = rest.substr(0, comma);
        }
    }
    if (rest.empty()) return "a value must follow the axis (AXIS=VALUE)";
    const std::string number(rest);
    char* end = nullptr;
    out.at = std::strtod(number.c_str(), &end);
    if (*end != '\0' || end == number.c_str()) return "the value " + number + " is no number";
    if (!std::isfinite(out.at)) return "the value " + number + " is not finite";
    return {};
}

} // namespace viewer
