#include "free_cores.h"

#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <unistd.h>

namespace engine {

namespace {

// The runnable tasks of the whole system now, this thread among them; 0 when
// the kernel does not say.
long runnable_tasks() {
    std::FILE* f = std::fopen("/proc/loadavg", "re");
    if (f == nullptr) return 0;
    double averages[3];
    long runnable = 0, all = 0;
    const int read = std::fscanf(f, "%lf %lf %lf %ld/%ld", &averages[0], &averages[1], &averages[2],
                                 &runnable, &all);
    std::fclose(f);
    return read == 5 ? runnable : 0;
}

} // namespace

int free_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const long allowed =
        sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : std::max(online, 1L);
    long others = std::max(runnable_tasks() - 1, 0L);
    if (online > allowed) others = others * allowed / online;
    return static_cast<int>(std::max(allowed - others, 1L));
}

} // namespace engine
