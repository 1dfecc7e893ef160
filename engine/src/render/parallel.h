// When the render goes parallel, and how it splits its work.
//
// Every threshold for going parallel lives here. A step runs its body on the
// frame's team (team.h) through in_parallel, or on the calling thread alone
// when its work is small; within the body each_piece hands out the pieces of
// [0, n) one at a time.
#pragma once

#include "team.h"

#include <algorithm>
#include <cstddef>
#include <omp.h>

namespace engine::drawing {

// Below this many points or triangles one thread does the work: waking the
// others costs more.
inline constexpr std::size_t kParallelFrom = 1 << 14;
// Frames smaller than this many pixels are painted and copied by one thread.
inline constexpr std::size_t kParallelPixels = 1 << 14;
// Items a task takes at a time, at least and at most. Several pieces for each
// thread, handed out one by one, so that a thread the system holds back
// delays only its own piece.
inline constexpr std::size_t kFewestInPiece = 1 << 10, kMostInPiece = 1 << 13;

// Runs body() on the frame's team, or on this thread alone when `work` is
// small; body's worksharing loops split among whichever threads run it.
template <class Body> void in_parallel(std::size_t work, std::size_t parallel_from, Body body) {
    Team& team = engine_team();
    if (work < parallel_from || team.size() == 1) {
        body();
        return;
    }
    team.start_region();
#pragma omp parallel num_threads(team.size())
    {
        team.arrive();
        body();
    }
    team.end_region();
}

// The items of each piece of [0, n): four pieces a thread where that leaves
// them large enough.
inline std::size_t piece_size(std::size_t n) {
    const std::size_t quarters = 4 * static_cast<std::size_t>(engine_team().most());
    return std::clamp((n + quarters - 1) / quarters, kFewestInPiece, kMostInPiece);
}

inline std::size_t pieces_of(std::size_t n) {
    const std::size_t size = piece_size(n);
    return (n + size - 1) / size;
}

// Within a parallel region (or alone): body(begin, end, piece) for the
// pieces of [0, n), handed out one at a time to whichever thread is free.
template <class Body> void each_piece(std::size_t n, Body body) {
    const std::size_t size = piece_size(n), count = pieces_of(n);
#pragma omp for schedule(monotonic : dynamic, 1)
    for (std::size_t p = 0; p < count; ++p) body(p * size, std::min(n, (p + 1) * size), p);
}

} // namespace engine::drawing
