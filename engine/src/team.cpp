#include "team.h"

#include "free_cores.h"

#include <chrono>
#include <omp.h>

namespace engine {

Team& engine_team() {
    static Team team;
    return team;
}

void use_team_threads() {
    using Clock = std::chrono::steady_clock;
    Team& team = engine_team();
    // The team shrinks when frames see threads held up, and while frames
    // run on time it grows only a thread at a time. After a second without a
    // call the machine may have changed (a build beside the viewer ended),
    // and this thread's own team has gone to sleep, so that the runnable
    // tasks counted are others': the team takes the cores that came free.
    thread_local Clock::time_point last_call = Clock::now();
    const Clock::time_point now = Clock::now();
    if (now - last_call > std::chrono::seconds(1)) team.take_free_cores(free_cores());
    last_call = now;
    omp_set_num_threads(team.size());
}

} // namespace engine
