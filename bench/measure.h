// What the benchmarks read of the clock, the files and this process's memory.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>

namespace bench {

inline double now_seconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline uint64_t file_size(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The shortest of `runs` timings of `work`, each after an untimed `prepare`.
inline double best_of(int runs, const std::function<void()>& prepare,
                      const std::function<void()>& work) {
    double best = 1e30;
    for (int r = 0; r < runs; ++r) {
        prepare();
        const double start = now_seconds();
        work();
        best = std::min(best, now_seconds() - start);
    }
    return best;
}

inline double best_of(int runs, const std::function<void()>& work) {
    return best_of(
        runs, [] {}, work);
}

// A field of /proc/self/status in bytes: "VmRSS" (resident now) or "VmHWM"
// (the peak since the last restart_peak).
inline uint64_t status_bytes(const std::string& field, const std::string& process = "self") {
    std::ifstream status("/proc/" + process + "/status");
    const std::string key = field + ":";
    std::string word;
    uint64_t kb = 0;
    while (status >> word)
        if (word == key) return status >> kb, kb * 1024;
    return 0;
}

// The kernel's high-water mark of resident memory drops to what is resident now.
inline void restart_peak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace bench
