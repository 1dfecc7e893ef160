// Other programs run by the benchmarks, timed from their start to their end.
#pragma once

#include "measure.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// Wall time of a program run to its end, its output thrown away; negative
// when it cannot be started or fails. With `peak`, its resident memory's
// high-water mark in bytes, read while it runs: the figure the system keeps
// for it after its end counts what this process held when it spawned it.
inline double run_program(const std::vector<std::string>& args, double* peak = nullptr) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = now_seconds();
    pid_t pid;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed) return -1;
    int status = 0;
    if (peak) {
        *peak = 0;
        // The mark only rises, so the last reading before the end is the peak.
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            *peak = std::max(*peak, double(status_bytes("VmHWM", std::to_string(pid))));
            ::usleep(2000);
        }
    } else {
        ::waitpid(pid, &status, 0);
    }
    const double t = now_seconds() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? t : -1;
}

inline bool found_on_path(const char* program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    for (std::size_t at = 0; at <= rest.size();) {
        const std::size_t end = std::min(rest.find(':', at), rest.size());
        if (::access((rest.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
        at = end + 1;
    }
    return false;
}

} // namespace bench
