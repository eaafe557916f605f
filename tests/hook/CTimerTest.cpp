/*
 * Drives CTimer through its public calls while the test moves the clock by hand, so each expected
 * number of events follows from arithmetic and not from real waiting. A started timer takes a slot
 * in its thread's MTimer table and a system timer, and its events reach a Counter set as its sink.
 * The tests compare three views that must agree: the timer's own Interval and TimerID, the table's
 * slots, and the message loop's count of running timers. The table belongs to the thread and
 * outlives a single test, so timers must be stopped before the next test, which expects its first
 * timer in slot 1.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "HookFixture.h"
#include "hook/CTimer.h"
#include "hook/MTimer.h"
#include <kolvex/forms/Form.h>
#include <kolvex/headless/HeadlessBackend.h>
#include <kolvex/loop/MessageLoop.h>
#include <kolvex/loop/VirtualClock.h>

using kolvex::CTimer;
using kolvex::MTimer;

namespace {

struct Counter : CTimer::Events {
    // Counts before running the action, so an action sees the current event included and a
    // throwing action is still counted.
    void ThatTime() override {
        ++nFired;
        if (fnAction) {
            fnAction();
        }
    }
    int nFired = 0;
    std::function<void()> fnAction;
};

// Timers of one test; all stopped at its end so the thread's table starts empty next time.
class CTimerTest : public ::testing::Test {
protected:
    // The fixture keeps a reference to each timer it hands out, so TearDown can stop it even if
    // the test drops its own.
    std::shared_ptr<CTimer> NewTimer() {
        auto t = std::make_shared<CTimer>();
        t->SetEventSink(&m_oCounter);
        m_aTimers.push_back(t);
        return t;
    }
    // Runs before the fixture's members are destroyed, so the sink still exists while the timers
    // stop. Refusal is a loop-wide switch that a test may leave on.
    void TearDown() override {
        kx::loop::SetRefuseTimers(false);
        for (auto& t : m_aTimers) {
            t->SetInterval(0);
        }
    }
    // Declared before the timers, so it is destroyed after them and their sink pointer never
    // outlives it.
    Counter m_oCounter;
    std::vector<std::shared_ptr<CTimer>> m_aTimers;
};

} // namespace

TEST_F(CTimerTest, RunningTimerFiresEachIntervalFromItsSlot) {
    auto t = NewTimer();
    const size_t before = kx::loop::RunningTimerCount();
    t->SetInterval(100);
    EXPECT_EQ(t->Interval(), 100);
    EXPECT_NE(t->TimerID(), 0);
    EXPECT_EQ(kx::loop::RunningTimerCount(), before + 1);
    kx::loop::AdvanceClock(99);
    EXPECT_EQ(m_oCounter.nFired, 0);
    kx::loop::AdvanceClock(1);
    EXPECT_EQ(m_oCounter.nFired, 1);
    // The clock goes from 100 to 350, passing the due times 200 and 300: two more events, three in
    // all.
    kx::loop::AdvanceClock(250);
    EXPECT_EQ(m_oCounter.nFired, 3);
}

TEST_F(CTimerTest, WritesThatChangeNothing) {
    auto stopped = NewTimer();
    for (int32_t v : {0, -5}) {
        stopped->SetInterval(v);
        EXPECT_EQ(stopped->Interval(), 0);
        EXPECT_EQ(stopped->TimerID(), 0);
    }
    auto running = NewTimer();
    running->SetInterval(40);
    const int32_t id = running->TimerID();
    const size_t count = kx::loop::RunningTimerCount();
    running->SetInterval(40);
    EXPECT_EQ(running->TimerID(), id);
    EXPECT_EQ(kx::loop::RunningTimerCount(), count);
}

TEST_F(CTimerTest, NegativeIntervalStopsARunningTimerAndKeepsItsId) {
    auto t = NewTimer();
    t->SetInterval(10);
    const int32_t id = t->TimerID();
    const size_t count = kx::loop::RunningTimerCount();
    t->SetInterval(-1);
    EXPECT_EQ(t->Interval(), 0);
    // A stopped timer keeps its old id, so a nonzero TimerID does not mean that it runs; Interval
    // does.
    EXPECT_EQ(t->TimerID(), id);
    EXPECT_EQ(kx::loop::RunningTimerCount(), count - 1);
    EXPECT_EQ(MTimer::TimerInSlot(1), nullptr);
    kx::loop::AdvanceClock(100);
    EXPECT_EQ(m_oCounter.nFired, 0);
}

TEST_F(CTimerTest, NewIntervalRestartsWithANewSystemTimer) {
    auto t = NewTimer();
    t->SetInterval(10);
    const int32_t first = t->TimerID();
    const size_t count = kx::loop::RunningTimerCount();
    t->SetInterval(30);
    EXPECT_NE(t->TimerID(), first);
    EXPECT_EQ(kx::loop::RunningTimerCount(), count);
    EXPECT_EQ(MTimer::TimerInSlot(1), t.get());
    kx::loop::AdvanceClock(29);
    EXPECT_EQ(m_oCounter.nFired, 0);
    kx::loop::AdvanceClock(1);
    EXPECT_EQ(m_oCounter.nFired, 1);
}

TEST_F(CTimerTest, RefusedSystemTimerLeavesTheTimerStopped) {
    auto t = NewTimer();
    t->SetInterval(10);
    // The timer already runs at 10 when the new start is refused. The old run is given up first,
    // so the failed write leaves no interval, id or slot behind.
    kx::loop::SetRefuseTimers(true);
    kx::AutomationError error(0, "", "");
    EXPECT_EQ(hooktest::ErrorOf([&] { t->SetInterval(50); }, &error), -2147207852);
    EXPECT_EQ(error.Source(), "Kolvex.WindowProc");
    EXPECT_EQ(error.Description(), "Can't create system timer");
    EXPECT_EQ(t->Interval(), 0);
    EXPECT_EQ(t->TimerID(), 0);
    EXPECT_EQ(MTimer::TimerInSlot(1), nullptr);
}

TEST_F(CTimerTest, FreedSlotIsReusedAndTheCountNeverGoesDown) {
    // The count is a high-water mark that earlier tests on this thread may have raised, hence the
    // maximum of the old value and 3 below.
    const int16_t before = MTimer::TimerCount();
    auto a = NewTimer(), b = NewTimer(), c = NewTimer(), d = NewTimer();
    a->SetInterval(10);
    b->SetInterval(10);
    c->SetInterval(10);
    b->SetInterval(0);
    // Slots 1 and 3 are still taken, so this timer gets slot 2, which b has just left, and not
    // slot 4.
    d->SetInterval(20);
    EXPECT_EQ(MTimer::TimerInSlot(2), d.get());
    EXPECT_EQ(MTimer::TimerCount(), std::max<int16_t>(before, 3));
    a->SetInterval(0);
    c->SetInterval(0);
    d->SetInterval(0);
    EXPECT_EQ(MTimer::TimerCount(), std::max<int16_t>(before, 3));
}

TEST_F(CTimerTest, FullTableFailsTheWriteAndStopsTheNewSystemTimer) {
    for (int i = 0; i < MTimer::kSlotCount; ++i) {
        NewTimer()->SetInterval(1000);
    }
    const size_t count = kx::loop::RunningTimerCount();
    auto extra = NewTimer();
    kx::AutomationError error(0, "", "");
    EXPECT_EQ(hooktest::ErrorOf([&] { extra->SetInterval(10); }, &error), -2147207853);
    EXPECT_EQ(error.Description(), "No more than 10 timers allowed per class");
    // Unlike after a refused system timer, the written interval stays here, though the timer has
    // no slot and never fires.
    EXPECT_EQ(extra->Interval(), 10);
    EXPECT_EQ(kx::loop::RunningTimerCount(), count);
    EXPECT_EQ(MTimer::TimerCount(), 100);
    // The timers that fill the table are due at 1000, so an event at 10 could only come from the
    // extra one.
    kx::loop::AdvanceClock(10);
    EXPECT_EQ(m_oCounter.nFired, 0);
    extra->SetInterval(0);
}

TEST_F(CTimerTest, TableKeepsAReleasedTimerRunningUntilItIsStopped) {
    // Made without NewTimer, whose stored reference would keep the timer alive and hide what the
    // table does. For the same reason the handler below captures only a weak pointer.
    auto t = std::make_shared<CTimer>();
    std::weak_ptr<CTimer> watch = t;
    t->SetEventSink(&m_oCounter);
    t->SetInterval(10);
    t.reset();
    kx::loop::AdvanceClock(10);
    EXPECT_EQ(m_oCounter.nFired, 1);
    // The handler stops its own timer, which lets the table's last reference go mid-event.
    m_oCounter.fnAction = [watch] { watch.lock()->SetInterval(0); };
    kx::loop::AdvanceClock(10);
    EXPECT_EQ(m_oCounter.nFired, 2);
    EXPECT_TRUE(watch.expired());
}

TEST_F(CTimerTest, EndOfATimerStopsIt) {
    const size_t count = kx::loop::RunningTimerCount();
    {
        // No shared_ptr owns this timer, so the end of the scope destroys it even while it runs,
        // and its destructor must free both the slot and the system timer.
        CTimer local;
        local.SetEventSink(&m_oCounter);
        local.SetInterval(10);
        EXPECT_EQ(kx::loop::RunningTimerCount(), count + 1);
    }
    EXPECT_EQ(kx::loop::RunningTimerCount(), count);
    EXPECT_EQ(MTimer::TimerInSlot(1), nullptr);
    kx::loop::AdvanceClock(50);
    EXPECT_EQ(m_oCounter.nFired, 0);
}

TEST_F(CTimerTest, FailingEventHandlerIsReportedAndTheTimerGoesOn) {
    hooktest::FailureCatcher failures;
    auto t = NewTimer();
    m_oCounter.fnAction = [] { throw std::runtime_error("busy"); };
    t->SetInterval(10);
    // Two intervals pass: the second event shows that the first exception did not stop the timer.
    kx::loop::AdvanceClock(20);
    EXPECT_EQ(m_oCounter.nFired, 2);
    ASSERT_EQ(failures.aFailures.size(), 2u);
    EXPECT_EQ(failures.aFailures[0].sWhere, "ThatTime");
    EXPECT_EQ(failures.aFailures[0].sDescription, "busy");
}

TEST_F(CTimerTest, EachThreadHasItsOwnTableAndItsTimersEndWithIt) {
    const size_t count = kx::loop::RunningTimerCount();
    int fired = 0;
    std::thread worker([&] {
        Counter counter;
        auto t = std::make_shared<CTimer>();
        t->SetEventSink(&counter);
        t->SetInterval(10);
        EXPECT_EQ(MTimer::TimerInSlot(1), t.get());
        kx::loop::AdvanceClock(30);
        fired = counter.nFired;
        // The table still holds the running timer after this function returns, but the counter is
        // gone by then, so the sink must be cleared first.
        t->SetEventSink(nullptr);
        // Left running: the thread's end stops it.
    });
    worker.join();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(MTimer::TimerInSlot(1), nullptr);
    EXPECT_EQ(kx::loop::RunningTimerCount(), count);
}

TEST_F(CTimerTest, LateBoundMembers) {
    auto t = NewTimer();
    kx::ObjectRef o = t;
    kx::LetProperty(o, "Item", kx::Variant("note"));
    EXPECT_EQ(kx::GetProperty(o, "Item"), kx::Variant("note"));
    // The timer now holds a reference to itself and would never be freed if the item stayed.
    kx::SetProperty(o, "Item", kx::Variant(o));
    EXPECT_EQ(kx::GetProperty(o, "Item").ToObject(), o);
    t->SetItem({}); // no cycle left behind
    kx::LetProperty(o, "Interval", kx::Variant(int32_t{25}));
    EXPECT_EQ(kx::GetProperty(o, "Interval"), kx::Variant(int32_t{25}));
    // Raises the event at once; the clock has not moved, so the count of 1 comes from this call
    // alone.
    kx::CallMethod(o, "PulseTimer");
    EXPECT_EQ(m_oCounter.nFired, 1);
    kx::loop::SetRefuseTimers(true);
    EXPECT_EQ(hooktest::ErrorOf([&] { kx::LetProperty(o, "Interval", kx::Variant(int32_t{30})); }),
              -2147207852);
}

TEST_F(CTimerTest, FiresWhileAScriptedUserWaitsOnAModalForm) {
    kx::headless::HeadlessBackend ui;
    auto frm = std::make_shared<kx::forms::Form>("frmWait");
    auto timer = NewTimer();
    // Refers to locals of the test, so the timer must be stopped before they go; the third event
    // does that and also closes the form.
    m_oCounter.fnAction = [&] {
        if (m_oCounter.nFired == 3) {
            timer->SetInterval(0);
            frm->Unload();
        }
    };
    timer->SetInterval(100);
    ui.ExpectModal("frmWait", [&](kx::forms::Form& f, kx::headless::ScriptedUser& user) {
        // Waiting moves the clock past 100 and 200, giving two events; the next 50 reach 300,
        // where the third unloads the form and lets the modal Show return.
        user.Wait(250);
        EXPECT_EQ(m_oCounter.nFired, 2);
        user.Wait(50);
        EXPECT_FALSE(f.IsLoaded());
    });
    frm->Show(kx::forms::vbModal);
    EXPECT_EQ(m_oCounter.nFired, 3);
    EXPECT_NO_THROW(ui.Verify());
}
