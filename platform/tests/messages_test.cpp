/*
 * Exercises windows as message receivers: sending runs a procedure at once, while posting queues a
 * message until a pump delivers it. The tests register Recorder objects through the fixture's
 * open; record is the procedure of every window here and finds its Recorder through the user
 * pointer. The calls land in a log whose content and order are then compared with what was sent or
 * posted. Later tests let procedures send, post, pump or unregister from inside a call, and use
 * several threads.
 */
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <kelvra/platform.h>
#include <set>
#include <thread>
#include <vector>

namespace {

struct Call {
    uint32_t window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    // Compares all four fields, so a whole log can be checked against a literal list in one
    // EXPECT_EQ.
    bool operator==(const Call&) const = default;
};

// A window whose procedure logs every call and then does what the test says
// (by default: returns lparam * 2).
struct Recorder {
    // Not owned. Recorders opened in one test share the fixture's log, which shows the order of
    // calls across windows.
    std::vector<Call>* log;
    std::function<intptr_t(const Call&)> on_message;
};

intptr_t record(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam, void* user) {
    auto* r = static_cast<Recorder*>(user);
    const Call call{window, message, wparam, lparam};
    // Logged before on_message runs, so an outer call stands ahead of the calls it causes. The
    // handler gets the local copy, which stays valid when nested calls make the vector grow.
    r->log->push_back(call);
    return r->on_message ? r->on_message(call) : lparam * 2;
}

class Messages : public testing::Test {
  protected:
    void TearDown() override {
        // The recorders were locals of the test body and are gone by now, so the windows must go
        // before the pump below, or a leftover message would reach a dead recorder. Unregistering
        // a window a second time only returns 0.
        for (uint32_t w : windows_) kelvra_window_unregister(w);
        kelvra_set_post_notifier(nullptr, nullptr);
        EXPECT_EQ(kelvra_pump_messages(), 0) << "a test left messages behind";
    }

    // The window keeps the address of r, so r must stay alive and in place while messages can
    // still arrive.
    uint32_t open(Recorder& r) {
        r.log = &log;
        const uint32_t w = kelvra_window_register(record, &r);
        EXPECT_NE(w, 0u);
        windows_.push_back(w);
        return w;
    }

    std::vector<Call> log;

  private:
    std::vector<uint32_t> windows_;
};

TEST_F(Messages, SendRunsTheProcedureNowWithItsOwnUserData) {
    Recorder a, b;
    const uint32_t wa = open(a), wb = open(b);
    ASSERT_NE(wa, wb);
    b.on_message = [](const Call&) { return intptr_t(-77); };
    EXPECT_EQ(kelvra_send_message(wa, 2024, 7, -3), -6);
    EXPECT_EQ(kelvra_send_message(wb, 2026, 0, 0), -77);
    EXPECT_EQ(log, (std::vector<Call>{{wa, 2024, 7, -3}, {wb, 2026, 0, 0}}));
}

TEST_F(Messages, MessagesToNoWindowGoNowhere) {
    Recorder r;
    const uint32_t gone = open(r);
    ASSERT_EQ(kelvra_window_unregister(gone), 1);
    const uint32_t dc = kelvra_dc_create(1, 1); // a handle of the other kind
    int notified = 0;
    // A lambda without captures converts to the plain function pointer the call takes; the counter
    // travels through the user pointer.
    kelvra_set_post_notifier([](void* n) { ++*static_cast<int*>(n); }, &notified);
    for (uint32_t handle : {0u, gone, gone + 4096, dc, 0xFFFFFFFFu}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(kelvra_send_message(handle, 2026, 1, 2), 0);
        EXPECT_EQ(kelvra_post_message(handle, 2026, 1, 2), 0);
        EXPECT_EQ(kelvra_window_unregister(handle), 0);
    }
    EXPECT_EQ(kelvra_pump_messages(), 0);
    EXPECT_TRUE(log.empty());
    // A refused post must not reach the notifier either.
    EXPECT_EQ(notified, 0);
    kelvra_dc_destroy(dc);
}

TEST_F(Messages, RegisteringNoProcedureGivesNoWindow) {
    EXPECT_EQ(kelvra_window_register(nullptr, nullptr), 0u);
}

TEST_F(Messages, UnregisteredHandlesAreNotHandedOutAgain) {
    Recorder r;
    // Registers directly rather than through open, so the log has to be set by hand and the loop
    // unregisters each window itself.
    r.log = &log;
    std::set<uint32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const uint32_t w = kelvra_window_register(record, &r);
        ASSERT_NE(w, 0u);
        ASSERT_TRUE(seen.insert(w).second) << "handle " << w << " came back";
        ASSERT_EQ(kelvra_window_unregister(w), 1);
    }
}

TEST_F(Messages, ProcedureMaySendToItselfAndToOthers) {
    Recorder a, b;
    const uint32_t wa = open(a), wb = open(b);
    // Message 1 counts down by sending to itself: n + (n-1) + ... + 0.
    // Message 2 asks window b and adds one to its answer.
    a.on_message = [wa, wb](const Call& c) -> intptr_t {
        if (c.message == 1)
            return c.wparam == 0 ? 0
                                 : intptr_t(c.wparam) + kelvra_send_message(wa, 1, c.wparam - 1, 0);
        return kelvra_send_message(wb, 3, 0, 21) + 1;
    };
    EXPECT_EQ(kelvra_send_message(wa, 1, 10, 0), 55);
    // wparam runs from 10 down to 0, which makes eleven calls, each nested in the one before.
    EXPECT_EQ(log.size(), 11u);
    log.clear();
    // Window b has no handler and answers 21 * 2 = 42, to which window a adds 1.
    EXPECT_EQ(kelvra_send_message(wa, 2, 0, 0), 43);
    EXPECT_EQ(log, (std::vector<Call>{{wa, 2, 0, 0}, {wb, 3, 0, 21}}));
}

TEST_F(Messages, ProcedureMayUnregisterItsOwnWindow) {
    Recorder r;
    const uint32_t w = open(r);
    r.on_message = [w](const Call&) -> intptr_t {
        EXPECT_EQ(kelvra_window_unregister(w), 1);
        EXPECT_EQ(kelvra_send_message(w, 9, 0, 0), 0); // already gone
        return 5;
    };
    // The running call still finishes and returns its 5, although its window disappeared halfway
    // through.
    EXPECT_EQ(kelvra_send_message(w, 1, 0, 0), 5);
    EXPECT_EQ(kelvra_send_message(w, 1, 0, 0), 0);
    EXPECT_EQ(kelvra_post_message(w, 1, 0, 0), 0);
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(Messages, PostedMessagesWaitForAPumpAndArriveInOrder) {
    Recorder a, b;
    const uint32_t wa = open(a), wb = open(b);
    const std::vector<Call> posted = {{wa, 2026, 0, 0}, {wb, 1, 1, 1}, {wa, 2, 2, 2},
                                      {wa, 3, 3, 3},    {wb, 4, 4, 4}, {wa, 5, 5, 5}};
    for (const Call& c : posted)
        EXPECT_EQ(kelvra_post_message(c.window, c.message, c.wparam, c.lparam), 1);
    // Posting alone must not run a procedure.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(kelvra_pump_messages(), 6);
    EXPECT_EQ(log, posted);
    EXPECT_EQ(kelvra_pump_messages(), 0);
}

TEST_F(Messages, PumpDeliversOnlyWhatWasQueuedWhenItBegan) {
    Recorder a, b;
    const uint32_t wa = open(a), wb = open(b);
    a.on_message = [wa, wb](const Call& c) -> intptr_t {
        if (c.message == 1) {
            kelvra_post_message(wa, 10, 0, 0);
            kelvra_post_message(wb, 11, 0, 0);
        }
        return 0;
    };
    kelvra_post_message(wa, 1, 0, 0);
    kelvra_post_message(wb, 2, 0, 0);
    // Messages 10 and 11 are posted while message 1 is being handled and wait for the next pump.
    // Without that limit a procedure that keeps posting to itself would never let the pump return.
    EXPECT_EQ(kelvra_pump_messages(), 2);
    EXPECT_EQ(log, (std::vector<Call>{{wa, 1, 0, 0}, {wb, 2, 0, 0}}));
    log.clear();
    EXPECT_EQ(kelvra_pump_messages(), 2);
    EXPECT_EQ(log, (std::vector<Call>{{wa, 10, 0, 0}, {wb, 11, 0, 0}}));
}

TEST_F(Messages, PumpInsideAProcedureKeepsTheQueueInOrder) {
    Recorder r;
    const uint32_t w = open(r);
    // Starts at -1 to tell a nested pump that never ran from one that delivered nothing.
    int nested_delivered = -1;
    r.on_message = [&](const Call& c) -> intptr_t {
        if (c.message == 1) {
            kelvra_post_message(w, 4, 0, 0);
            nested_delivered = kelvra_pump_messages(); // takes 2, 3 and 4
            kelvra_post_message(w, 5, 0, 0);           // after both pumps began
        }
        return 0;
    };
    for (uint32_t m : {1u, 2u, 3u}) kelvra_post_message(w, m, 0, 0);
    // The outer pump began with 1, 2 and 3 queued but delivers only 1 itself, since the nested
    // pump took the others. Message 5 was posted after it began, so it stays queued although the
    // outer pump delivered fewer than three.
    EXPECT_EQ(kelvra_pump_messages(), 1);
    EXPECT_EQ(nested_delivered, 3);
    std::vector<uint32_t> order;
    for (const Call& c : log) order.push_back(c.message);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(kelvra_pump_messages(), 1);
    EXPECT_EQ(log.back().message, 5u);
}

TEST_F(Messages, MessagesOfWindowsGoneBeforeDeliveryAreDropped) {
    Recorder a, b;
    const uint32_t wa = open(a), wb = open(b);
    // Gone before the pump.
    kelvra_post_message(wa, 1, 0, 0);
    kelvra_post_message(wb, 2, 0, 0);
    kelvra_post_message(wa, 3, 0, 0);
    ASSERT_EQ(kelvra_window_unregister(wa), 1);
    // The pump counts deliveries only: of three queued messages the two for the closed window are
    // dropped.
    EXPECT_EQ(kelvra_pump_messages(), 1);
    EXPECT_EQ(log, (std::vector<Call>{{wb, 2, 0, 0}}));

    // Gone during the pump, by the hand of an earlier message's procedure.
    log.clear();
    Recorder c;
    const uint32_t wc = open(c);
    b.on_message = [wc](const Call&) -> intptr_t { return kelvra_window_unregister(wc); };
    kelvra_post_message(wb, 4, 0, 0);
    kelvra_post_message(wc, 5, 0, 0);
    kelvra_post_message(wb, 6, 0, 0);
    // Message 4 closes window c, so message 5 is dropped although its window was still open when
    // the pump began.
    EXPECT_EQ(kelvra_pump_messages(), 2);
    EXPECT_EQ(log, (std::vector<Call>{{wb, 4, 0, 0}, {wb, 6, 0, 0}}));
}

TEST_F(Messages, NotifierHearsOfEverySuccessfulPostOnThePostingThread) {
    Recorder r;
    const uint32_t w = open(r);
    struct Heard {
        int count = 0;
        std::thread::id thread;
    } heard;
    kelvra_set_post_notifier(
        [](void* user) {
            auto* h = static_cast<Heard*>(user);
            ++h->count;
            h->thread = std::this_thread::get_id();
        },
        &heard);
    kelvra_post_message(w, 1, 0, 0);
    kelvra_post_message(0, 1, 0, 0);
    kelvra_post_message(w, 2, 0, 0);
    // The post to handle 0 was refused, so only two of the three calls are heard.
    EXPECT_EQ(heard.count, 2);
    std::thread::id poster;
    // Joined at once, so poster and heard are read below only after the other thread has finished
    // writing them.
    std::thread([&] {
        poster = std::this_thread::get_id();
        kelvra_post_message(w, 3, 0, 0);
    }).join();
    EXPECT_EQ(heard.count, 3);
    EXPECT_EQ(heard.thread, poster);

    // A null function switches the notifier off, whatever the user pointer is.
    kelvra_set_post_notifier(nullptr, &heard);
    kelvra_post_message(w, 4, 0, 0);
    EXPECT_EQ(heard.count, 3);
    // The notifier does not affect the queue: the four accepted messages, 1 to 4, are all still
    // there.
    EXPECT_EQ(kelvra_pump_messages(), 4);
}

TEST_F(Messages, NoLockIsHeldWhileAProcedureRuns) {
    Recorder r;
    const uint32_t w = open(r);
    std::promise<void> done;
    std::thread other;
    r.on_message = [&](const Call& c) -> intptr_t {
        if (c.message != 1) return 0;
        // Another thread must be able to use every call while this procedure
        // runs; if a lock were held it would wait forever.
        other = std::thread([&] {
            Recorder inner;
            std::vector<Call> inner_log;
            // The second thread's window writes to its own log, which keeps its calls out of the
            // fixture's.
            inner.log = &inner_log;
            const uint32_t v = kelvra_window_register(record, &inner);
            kelvra_send_message(v, 7, 0, 0);
            kelvra_post_message(v, 8, 0, 0);
            kelvra_post_message(w, 9, 0, 0);
            // Has to happen before the thread ends, because inner dies with it while message 8 is
            // still queued.
            kelvra_window_unregister(v);
            done.set_value();
        });
        if (done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "a lock is held while a procedure runs";
            // The other thread would be stuck, so it could not be joined, and a normal exit could
            // hang. _Exit ends the process without running destructors.
            std::_Exit(1);
        }
        // The thread uses done and w by reference, so it is joined before the procedure returns.
        other.join();
        return 0;
    };
    kelvra_send_message(w, 1, 0, 0);
    EXPECT_EQ(kelvra_pump_messages(), 1); // message 9; message 8's window is gone
}

TEST_F(Messages, PostsFromManyThreadsArriveInEachThreadsOrder) {
    constexpr int kThreads = 4, kEach = 1000;
    Recorder r;
    const uint32_t w = open(r);
    const std::thread::id pumper = std::this_thread::get_id();
    std::atomic<bool> wrong_thread{false};
    r.on_message = [&](const Call&) -> intptr_t {
        // record appends to the log without a lock, which works only because procedures run on the
        // thread that pumps.
        if (std::this_thread::get_id() != pumper) wrong_thread = true;
        return 0;
    };
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([w, t] {
            for (int i = 0; i < kEach; ++i) kelvra_post_message(w, 1, uintptr_t(t), i);
        });
    std::size_t delivered = 0;
    // Pumps while the posters are still running, until all 4 * 1000 messages have arrived; one
    // pump may find any number of them, even none.
    while (delivered < std::size_t(kThreads) * kEach) {
        delivered += std::size_t(kelvra_pump_messages());
        std::this_thread::yield();
    }
    for (auto& p : posters) p.join();
    EXPECT_EQ(kelvra_pump_messages(), 0);
    EXPECT_FALSE(wrong_thread);
    // wparam carries the thread's number and lparam its running count, so next holds the count
    // expected from each thread. Messages of different threads may mix freely: (0, 0), (1, 0), (0,
    // 1) passes, but (0, 1) before (0, 0) fails.
    std::vector<intptr_t> next(kThreads, 0);
    for (const Call& c : log) {
        ASSERT_EQ(c.lparam, next[c.wparam]) << "thread " << c.wparam << " out of order";
        ++next[c.wparam];
    }
    EXPECT_EQ(log.size(), std::size_t(kThreads) * kEach);
}

} // namespace
