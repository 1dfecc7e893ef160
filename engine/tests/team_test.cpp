// The engine's thread team beside programs that keep cores busy: the cores
// they run on are not counted free, and a team made then starts small; the
// process's own busy threads are not counted against it.
#include "free_cores.h"
#include "team.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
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

// Other processes that each keep a core busy until they are let go.
class BusyProcesses {
  public:
    explicit BusyProcesses(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t pid = fork();
            if (pid == 0)
                for (;;) asm volatile("");
            if (pid > 0) pids_.push_back(pid);
        }
    }
    ~BusyProcesses() {
        for (pid_t pid : pids_) kill(pid, SIGKILL);
        for (pid_t pid : pids_) waitpid(pid, nullptr, 0);
    }
    std::size_t count() const { return pids_.size(); }

  private:
    std::vector<pid_t> pids_;
};

// Threads of this process that keep cores busy: no other program's.
class BusyThreads {
  public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                ++running_;
                while (!stop_) {
                }
            });
        while (running_ < count) std::this_thread::yield();
    }
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};
    std::vector<std::thread> threads_;
};

TEST(FreeCores, AreTheCoresThatOtherProgramsLeave) {
    const int allowed = allowed_cores();
    const int free = free_cores();
    EXPECT_GE(free, 1);
    EXPECT_LE(free, allowed);
    if (allowed < 3 || allowed < sysconf(_SC_NPROCESSORS_ONLN))
        GTEST_SKIP() << "needs three cores and every core of the machine";
    {
        // Every core but this thread's is busy with another program: the
        // runnable tasks are the system's, so nothing else can make that more.
        const BusyProcesses others(allowed - 1);
        ASSERT_EQ(others.count(), std::size_t(allowed - 1));
        // A child runs once the scheduler has placed it.
        for (int i = 0; i < 200 && free_cores() > 1; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(free_cores(), 1);
        const Team team;
        EXPECT_EQ(team.size(), std::min(team.most(), Team::kFewest));
    }
}

// This process's own busy threads (a team spinning after its step) are
// counted as its own, not as others'.
TEST(FreeCores, CountTheProcesssOwnBusyThreadsAsItsOwn) {
    const BusyThreads own(3);
    EXPECT_GE(own_runnable_threads(), 4);
}

} // namespace
} // namespace engine
