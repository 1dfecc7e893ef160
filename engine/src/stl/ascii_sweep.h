// The first sweep over an ASCII file: what each piece's lines do to the
// seven-line pattern of a facet, so that a short serial pass can give every
// piece its place in the pattern before the pieces are parsed in parallel.
//
// States of the reader before it takes a line: 0 the facet line, 1 the outer
// loop, 2..4 the vertices, 5 the end loop, 6 the end facet (after which a
// facet is complete), 7 a line to skip (the solid line at the top, or the one
// after an "endsolid" line met where a facet line was due).
#pragma once

#include "ascii_text.h"

#include <cstddef>
#include <cstdint>

namespace engine::stl {

inline constexpr int kSkip = 7;
inline constexpr int kStates = 8;

// What a piece does to the pattern for each state it may begin in.
struct PieceSummary {
    int64_t endfacets = 0; // lines that begin with "endfacet", after blanks
    int64_t lines = 0;
    int end_state[kStates];
    int64_t facets[kStates];
};

// The piece [begin, stop) of the text.
PieceSummary summarise_piece(const Text& text, std::size_t begin, std::size_t stop);

} // namespace engine::stl
