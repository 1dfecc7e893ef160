#include "guarded.h"

#include "free_cores.h"
#include "render/parallel.h"

#include <chrono>
#include <kelvra/kelvra.h>
#include <omp.h>
#include <platform/services.h>

namespace engine {

void report_out_of_memory() {
    platform::message_box("Out of memory", {},
                          KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND);
}

void use_team_threads() {
    using Clock = std::chrono::steady_clock;
    Team& team = drawing::render_team();
    // The team shrinks when frames see threads held up, and grows only a
    // thread at a time on frames that run on time; cores that come free
    // meanwhile (a build beside the viewer ends) are taken at the next look.
    thread_local Clock::time_point looked = Clock::now();
    if (const Clock::time_point now = Clock::now(); now - looked > std::chrono::seconds(1)) {
        team.take_free_cores(free_cores());
        looked = now;
    }
    omp_set_num_threads(team.size());
}

} // namespace engine
