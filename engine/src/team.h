// How many threads the engine's parallel steps use.
//
// A desktop runs other programs beside the viewer. When they keep the cores
// busy, some threads of a full team wait for a core, and every barrier waits
// for them: a frame of a few milliseconds takes tens. The team starts at the
// cores nobody else runs on, notices threads that start a frame's region
// late and drops that many; after some frames that run on time it tries one
// thread more, waiting twice as long before the next try each time one
// fails, so that it settles at the cores the system actually gives without
// stalling every few frames to find out. Every export runs its other steps
// (a load, a transform, the colours) on as many threads.
//
//   Team& team = engine_team();
//   team.start_region();
//   #pragma omp parallel num_threads(team.size())
//   {
//       team.arrive();
//       ...
//   }
//   team.end_region();
//   ...
//   team.end_frame();
//
// Loops handed out as threads come free are written
// schedule(monotonic : dynamic, ...): GCC's runtime runs them so anyway, and
// the sanitizer build's runtime would otherwise let threads steal from each
// other, whose code has stopped a loaded test run on an assertion of its own.
#pragma once

#include "free_cores.h"

#include <algorithm>
#include <atomic>
#include <omp.h>
#include <vector>

namespace engine {

class Team {
  public:
    // A thread this much later than the first of its region waited for a core.
    static constexpr double kLate = 1e-3;
    // Clean frames before the team tries one thread more, at first and at most.
    static constexpr int kGrowAfter = 2, kMostGrowAfter = 64;
    // The team never shrinks below this: on cores shared with busy programs
    // two threads still finish a frame sooner than one, however late one is.
    static constexpr int kFewest = 2;

    Team()
        : most_(omp_get_max_threads()),
          size_(std::clamp(free_cores(), std::min(most_, kFewest), most_)), arrivals_(most_) {}

    int size() const { return size_.load(std::memory_order_relaxed); }
    // Grows the team to `free` cores, where that is more than it has. Any
    // thread may call it (a report runs on a thread of its own); the rest of
    // the team is the frames' thread's.
    void take_free_cores(int free) {
        const int wanted = std::min(free, most_);
        int now = size();
        while (now < wanted &&
               !size_.compare_exchange_weak(now, wanted, std::memory_order_relaxed)) {
        }
    }
    // The largest the team gets.
    int most() const { return most_; }

    // Before a region that calls arrive(): forgets the last region's arrivals.
    void start_region() { std::fill(arrivals_.begin(), arrivals_.end(), -1.0); }
    // First thing in the region, on every thread.
    void arrive() {
        const int t = omp_get_thread_num();
        if (t < most_) arrivals_[t] = omp_get_wtime();
    }
    // After the region: counts the threads that came late.
    void end_region() {
        double first = 1e300;
        for (double a : arrivals_)
            if (a >= 0) first = std::min(first, a);
        int late = 0;
        for (double a : arrivals_) late += a >= 0 && a - first > kLate;
        late_.push_back(late);
    }
    // Resizes the team from what the frame's regions saw: by the median
    // number of late threads, so that one region disturbed as a whole (the
    // master itself held up) does not count as a busy machine.
    void end_frame() {
        if (late_.empty()) return;
        std::nth_element(late_.begin(), late_.begin() + late_.size() / 2, late_.end());
        const int late = late_[late_.size() / 2];
        late_.clear();
        if (late > 0) {
            size_ = std::max(std::min(most_, kFewest), size() - late);
            if (trying_) grow_after_ = std::min(2 * grow_after_, kMostGrowAfter);
            trying_ = false;
            clean_ = 0;
            return;
        }
        if (trying_) grow_after_ = std::max(kGrowAfter, grow_after_ / 2); // the try held
        trying_ = false;
        if (size() < most_ && ++clean_ >= grow_after_) {
            ++size_;
            trying_ = true;
            clean_ = 0;
        }
    }

  private:
    int most_;
    std::atomic<int> size_;
    int clean_ = 0;               // frames on time since the last change
    int grow_after_ = kGrowAfter; // clean frames before the next try
    bool trying_ = false;         // the last frame added a thread
    std::vector<double> arrivals_;
    std::vector<int> late_;
};

// The one team of the engine: frames size their regions from it, and every
// export its other steps.
Team& engine_team();

// Sizes the calling thread's parallel steps to the engine's team, so that a
// busy machine's held-up threads do not hold up the export; every export
// calls it first (guarded.h).
void use_team_threads();

} // namespace engine
