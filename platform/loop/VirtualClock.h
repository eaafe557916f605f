#pragma once
// The headless timer driver: a virtual clock that only moves when told to, so timer tests and
// scripted runs are deterministic. It is the loop's driver unless a GUI backend installs one.
//
// Use from tests and the headless backend:
//   kx::loop::AdvanceClock(250);   // moves the clock 250 ms, firing due timers in time order
//   kx::loop::RunPending();        // fires this thread's timers that came due meanwhile
//
// A timer fires on the thread that set it. AdvanceClock fires the calling thread's timers at
// once, one firing per elapsed interval, with ClockNow() at each firing's due time; a timer of
// another thread that comes due is marked pending (once, however many intervals passed, as a
// real loop coalesces timer messages) and fires when its thread calls RunPending.

#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

#include <kolvex/loop/MessageLoop.h>

#pragma GCC visibility push(default)

namespace kx::loop {

class VirtualClock : public TimerDriver {
public:
    static VirtualClock& Instance();

    bool StartTimer(TimerId p_nId, uint32_t p_nIntervalMs) override;
    void StopTimer(TimerId p_nId) override;
    uint32_t TickCount() override;

    void Advance(uint32_t p_nMs);
    void RunPending();
    uint64_t Now();

private:
    struct Timer {
        uint32_t nInterval = 1;
        uint64_t nDue = 0;
        std::thread::id owner;
        bool bPending = false;
    };
    std::mutex m_mutex;
    std::map<TimerId, Timer> m_mTimers;
    uint64_t m_nNow = 0;
};

// Moves the virtual clock forward; callbacks may set and kill timers, and advance it again.
void AdvanceClock(uint32_t p_nMs);
// Fires the calling thread's pending timers, each once, in the order they were set.
void RunPending();
// The virtual clock's time in milliseconds since the process started (starts at 0).
uint64_t ClockNow();

} // namespace kx::loop

#pragma GCC visibility pop
