// x11-close DISPLAY WINDOW: asks a window to close as a window manager's
// close button does, for scripts that drive the viewer (scripts/soak).
#include "x11_close.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "Usage: x11-close :DISPLAY WINDOW\n");
        return 2;
    }
    const unsigned long window = std::strtoul(argv[2], nullptr, 0);
    return viewer_test::close_window(argv[1], static_cast<uint32_t>(window)) ? 0 : 1;
}
