// make_torus FACETS binary|ascii PATH: writes a closed test model.
#include "torus.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[2], "binary") != 0 && std::strcmp(argv[2], "ascii") != 0)) {
        std::fprintf(stderr, "usage: make_torus FACETS binary|ascii PATH\n");
        return 2;
    }
    // The check above leaves only two words, so the first letter decides. The count is rounded to
    // a whole grid: FACETS of 0 still gives 18, from 3 by 3 quads.
    const int64_t written = bench::write_torus(argv[3], std::atoll(argv[1]), argv[2][0] == 'a');
    if (written == 0) {
        std::fprintf(stderr, "make_torus: cannot write %s\n", argv[3]);
        return 1;
    }
    std::printf("%s: %lld facets\n", argv[3], static_cast<long long>(written));
    return 0;
}
