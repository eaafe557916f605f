/*
 * Tests the timers of the message loop, mostly by moving a virtual clock forward by hand, so that
 * no test has to wait for real time. AdvanceClock runs the callbacks that fall due on the calling
 * thread, with the clock standing at each one's due time. Further tests cover refused timers,
 * failing callbacks, timers owned by another thread, and a driver that replaces the clock. A timer
 * left running would disturb later tests, which is why the fixture kills those it knows of.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <vector>

#include <kolvex/loop/MessageLoop.h>
#include <kolvex/loop/VirtualClock.h>

namespace loop = kx::loop;

namespace {

// Kills what a test started, whatever it asserted.
class LoopTest : public ::testing::Test {
protected:
    // Use this instead of SetTimer for a timer that may outlive the test body, so that TearDown
    // can kill it.
    loop::TimerId Start(uint32_t p_nInterval, loop::TimerCallback p_fn) {
        loop::TimerId id = loop::SetTimer(p_nInterval, std::move(p_fn));
        m_aIds.push_back(id);
        return id;
    }
    void TearDown() override {
        // Reset here as well, so that a test which ends early does not leave later tests unable to
        // set timers.
        loop::SetRefuseTimers(false);
        for (loop::TimerId id : m_aIds) {
            // Some of these timers have already been killed by their test; KillTimer then just
            // returns false.
            loop::KillTimer(id);
        }
    }
    std::vector<loop::TimerId> m_aIds;
};

} // namespace

TEST_F(LoopTest, TimersFireInTimeOrderWithTheClockAtTheirDueTime) {
    std::vector<std::pair<char, uint64_t>> fired;
    const uint64_t start = loop::ClockNow();
    auto record = [&](char p_c) {
        // p_c and start are captured by value because the callback runs long after record has
        // returned.
        return [&fired, p_c, start](loop::TimerId, uint32_t) {
            fired.emplace_back(p_c, loop::ClockNow() - start);
        };
    };
    Start(30, record('a'));
    Start(20, record('b'));
    Start(60, record('c'));
    loop::AdvanceClock(60);
    // b repeats at 20, 40 and 60 and a at 30 and 60. At 60 all three are due at once and fire in
    // the order they were started: a, b, c.
    const std::vector<std::pair<char, uint64_t>> expected{{'b', 20}, {'a', 30}, {'b', 40},
                                                          {'a', 60}, {'b', 60}, {'c', 60}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(loop::ClockNow() - start, 60u);
}

TEST_F(LoopTest, CallbackGetsItsIdAndTheTickCount) {
    loop::TimerId seen = 0;
    uint32_t time = 0;
    loop::TimerId id = Start(5, [&](loop::TimerId p_nId, uint32_t p_nTime) {
        seen = p_nId;
        time = p_nTime;
    });
    EXPECT_NE(id, 0u);
    loop::AdvanceClock(5);
    EXPECT_EQ(seen, id);
    EXPECT_EQ(time, static_cast<uint32_t>(loop::ClockNow()));
}

TEST_F(LoopTest, KilledTimersStopAndACallbackMayKillItself) {
    int a = 0, b = 0;
    loop::TimerId idA = Start(10, [&](loop::TimerId p_nId, uint32_t) {
        ++a;
        // Kills the timer while its own callback is running. It fires just once, while b goes on
        // to fire at 10, 20 and 30.
        loop::KillTimer(p_nId);
    });
    loop::TimerId idB = Start(10, [&](loop::TimerId, uint32_t) { ++b; });
    loop::AdvanceClock(30);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(loop::KillTimer(idA));
    EXPECT_TRUE(loop::KillTimer(idB));
    loop::AdvanceClock(30);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(loop::KillTimer(0));
}

TEST_F(LoopTest, TimerSetInsideACallbackRunsFromThatMoment) {
    std::vector<uint64_t> late;
    const uint64_t start = loop::ClockNow();
    Start(10, [&](loop::TimerId p_nId, uint32_t) {
        loop::KillTimer(p_nId);
        // The inner timer is set at 10, so it fires at 25 and 40; the next time, 55, lies beyond
        // the 50 reached here. Its id is added by hand because it does not go through Start.
        m_aIds.push_back(
            loop::SetTimer(15, [&](loop::TimerId, uint32_t) { late.push_back(loop::ClockNow() - start); }));
    });
    loop::AdvanceClock(50);
    EXPECT_EQ(late, (std::vector<uint64_t>{25, 40}));
}

TEST_F(LoopTest, RefusalAndZeroInterval) {
    const size_t count = loop::RunningTimerCount();
    loop::SetRefuseTimers(true);
    EXPECT_EQ(loop::SetTimer(10, [](loop::TimerId, uint32_t) {}), 0u);
    EXPECT_EQ(loop::RunningTimerCount(), count);
    loop::SetRefuseTimers(false);
    EXPECT_EQ(loop::SetTimer(10, {}), 0u); // nothing to call
    int n = 0;
    // An interval of 0 is treated as 1, so three steps of the clock give three calls rather than
    // an endless loop.
    Start(0, [&](loop::TimerId, uint32_t) { ++n; });
    loop::AdvanceClock(3);
    EXPECT_EQ(n, 3);
}

TEST_F(LoopTest, FailingCallbackStaysInTheLoop) {
    int n = 0;
    Start(10, [&](loop::TimerId, uint32_t) {
        ++n;
        throw std::runtime_error("callback broke");
    });
    // The exception must neither leave AdvanceClock nor stop the timer, which fires again at 20.
    EXPECT_NO_THROW(loop::AdvanceClock(20));
    EXPECT_EQ(n, 2);
}

TEST_F(LoopTest, TimersBelongToTheirThread) {
    int fired = 0;
    std::thread::id firedOn;
    loop::TimerId id = 0;
    std::thread([&] {
        id = loop::SetTimer(10, [&](loop::TimerId, uint32_t) {
            ++fired;
            firedOn = std::this_thread::get_id();
        });
    }).join();
    // Its thread has ended, and its timers with it.
    EXPECT_FALSE(loop::KillTimer(id));
    EXPECT_EQ(loop::RunningTimerCount(), 0u);
    std::thread owner;
    loop::TimerId ownerId = 0;
    // Keeps the two threads in step: 1 means the owner has set its timer, 2 that the main thread
    // has moved the clock and made its checks.
    std::atomic<int> phase{0};
    owner = std::thread([&] {
        ownerId = loop::SetTimer(10, [&](loop::TimerId, uint32_t) {
            ++fired;
            firedOn = std::this_thread::get_id();
        });
        phase = 1;
        while (phase != 2) {
            std::this_thread::yield();
        }
        // The timer came due at 10, 20 and 30 while its thread was busy. These collapse into a
        // single call, so fired ends up as 1, not 3.
        loop::RunPending();
        loop::RunPending(); // coalesced: nothing more
        loop::KillTimer(ownerId);
    });
    while (phase != 1) {
        std::this_thread::yield();
    }
    loop::AdvanceClock(35); // three intervals, on the wrong thread
    loop::RunPending();
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(loop::FireTimer(ownerId));
    phase = 2;
    // Read before join, since a joined thread object no longer carries the id.
    const std::thread::id ownerThread = owner.get_id();
    owner.join();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(firedOn, ownerThread);
}

namespace {
// Only notes what it is asked to do and fires nothing by itself, so the test decides when a timer
// runs.
struct FakeDriver : loop::TimerDriver {
    bool StartTimer(loop::TimerId p_nId, uint32_t p_nInterval) override {
        started.emplace_back(p_nId, p_nInterval);
        return bAccept;
    }
    void StopTimer(loop::TimerId p_nId) override { stopped.push_back(p_nId); }
    // A fixed value, so the test can tell that the time given to the callback came from this
    // driver.
    uint32_t TickCount() override { return 777; }
    bool bAccept = true;
    std::vector<std::pair<loop::TimerId, uint32_t>> started;
    std::vector<loop::TimerId> stopped;
};
} // namespace

TEST_F(LoopTest, PluggableDriverRunsTheTimers) {
    // The driver can be changed only while no timer is running, so one left over from elsewhere
    // would make the next step fail.
    ASSERT_EQ(loop::RunningTimerCount(), 0u);
    FakeDriver driver;
    ASSERT_TRUE(loop::SetTimerDriver(&driver));
    uint32_t time = 0;
    loop::TimerId id = loop::SetTimer(40, [&](loop::TimerId, uint32_t p_nTime) { time = p_nTime; });
    ASSERT_EQ(driver.started.size(), 1u);
    EXPECT_EQ(driver.started[0], std::make_pair(id, 40u));
    EXPECT_FALSE(loop::SetTimerDriver(nullptr)); // not while a timer runs
    EXPECT_TRUE(loop::FireTimer(id));
    EXPECT_EQ(time, 777u);
    loop::AdvanceClock(100); // the virtual clock has nothing of it
    EXPECT_TRUE(loop::KillTimer(id));
    EXPECT_EQ(driver.stopped, std::vector<loop::TimerId>{id});
    // When the driver turns a timer down, SetTimer returns 0 and must not leave an entry in the
    // count.
    driver.bAccept = false;
    EXPECT_EQ(loop::SetTimer(40, [](loop::TimerId, uint32_t) {}), 0u);
    EXPECT_EQ(loop::RunningTimerCount(), 0u);
    // Null brings back the virtual clock. This has to happen before driver goes out of scope, or
    // the loop would keep a pointer to a destroyed object.
    EXPECT_TRUE(loop::SetTimerDriver(nullptr));
    EXPECT_EQ(&loop::CurrentTimerDriver(), &loop::VirtualClock::Instance());
}
