// The engine's thread team beside programs that keep cores busy: the cores
// they run on are not counted free, and a team made then starts small.
#include "free_cores.h"
#include "render/team.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sched.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace engine {
namespace {

int allowed_cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// Threads that each keep a core busy until they are let go.
class Spinners {
  public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                ++running_;
                while (!stop_) {
                }
            });
        while (running_ < count) std::this_thread::yield();
    }
    ~Spinners() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
};

TEST(FreeCores, AreTheCoresThatOthersLeave) {
    const int allowed = allowed_cores();
    const int free = free_cores();
    EXPECT_GE(free, 1);
    EXPECT_LE(free, allowed);
    if (allowed < 3 || allowed < sysconf(_SC_NPROCESSORS_ONLN))
        GTEST_SKIP() << "needs three cores and every core of the machine";
    // Every core but this thread's is busy: the runnable tasks are counted
    // from the system, so nothing else can make that more.
    const Spinners busy(allowed - 1);
    EXPECT_EQ(free_cores(), 1);
    const Team team;
    EXPECT_EQ(team.size(), std::min(team.most(), Team::kFewest));
}

} // namespace
} // namespace engine
