#include "free_cores.h"

#include "proc_file.h"

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <sched.h>
#include <string>
#include <string_view>
#include <unistd.h>

namespace engine {

namespace {

// The runnable tasks of the whole system now, this thread among them; 0 when
// the kernel does not say.
long runnable_tasks() {
    char text[256];
    std::string_view line = read_head("/proc/loadavg", text);
    // "0.52 0.58 0.59 3/467 12345": runnable, then all tasks.
    for (int field = 0; field < 3; ++field) {
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) return 0;
        line.remove_prefix(space + 1);
    }
    long runnable = 0;
    const auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), runnable);
    return error == std::errc() && end != line.data() + line.size() && *end == '/' ? runnable : 0;
}

} // namespace

long own_runnable_threads() {
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 1;
    long runnable = 0;
    while (const dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
        char text[256];
        // "12345 (name) R ...": the state follows the name, which may hold
        // any character, brackets too.
        const std::string_view line = read_head(path.c_str(), text);
        const std::size_t name_end = line.rfind(')');
        runnable += name_end != std::string_view::npos && line.substr(name_end).starts_with(") R");
    }
    closedir(tasks);
    return std::max(runnable, 1L);
}

int free_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const long allowed =
        sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : std::max(online, 1L);
    long others = std::max(runnable_tasks() - own_runnable_threads(), 0L);
    if (online > allowed) others = others * allowed / online;
    return static_cast<int>(std::max(allowed - others, 1L));
}

} // namespace engine
