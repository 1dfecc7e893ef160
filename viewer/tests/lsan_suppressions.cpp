// The desktop libraries' own leaks, suppressed for the widget tests.
#include "desktop_leaks.h"

extern "C" const char* __lsan_default_suppressions() {
    return viewer_test::kDesktopLeaks;
}
