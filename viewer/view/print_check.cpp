/*
 * Passes the print check's settings to the engine and words the measured overhang area.
 */
#include "view/print_check.h"

#include <cstdio>
#include <kelvra/kelvra.h>

namespace viewer {

void apply_print_check(const Settings& s) {
    kelvra_set_overhang(overhangs_shown(s) ? s.Overhang : 0, s.OverhangColor);
    kelvra_show_faults(s.ShowFaults != 0);
}

std::string overhang_readout(double degrees, double area) {
    char text[96];
    // Two decimals below 100, none from there on: 12.5 reads 12.50, 250.4 reads 250.
    std::snprintf(text, sizeof text, "Overhang over %g\xC2\xB0: %.*f sq. units", degrees,
                  area >= 100 ? 0 : 2, area);
    return text;
}

} // namespace viewer
