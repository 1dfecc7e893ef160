/*
 * Copies the section settings into the engine's record, falling back to no section.
 */
#include "view/section.h"

#include <kelvra/kelvra.h>

namespace viewer {

void apply_section(const Settings& s) {
    kelvra_section section{};
    section.axis = s.Section;
    section.keep = s.SectionKeep != 0 ? KELVRA_KEEP_ABOVE : KELVRA_KEEP_BELOW;
    section.at = s.SectionAt;
    section.color = s.SectionColor;
    if (!kelvra_set_section(&section)) {
        // A refused record is replaced by a zeroed one, whose axis 0 means off.
        section = {};
        kelvra_set_section(&section);
    }
}

} // namespace viewer
