#pragma once
// Window-less timers of the message loop: SetTimer/KillTimer, calling back on the thread that
// set the timer. What makes the timers tick is a pluggable driver: the headless virtual clock
// (VirtualClock.h) unless a GUI backend installs its own.

#include <cstddef>
#include <cstdint>
#include <functional>

#pragma GCC visibility push(default)

namespace kx::loop {

// Positive, never reused while the process runs; 0 means no timer.
using TimerId = uint32_t;
// Called with the timer's id and the driver's tick count.
using TimerCallback = std::function<void(TimerId p_nId, uint32_t p_nTime)>;

// What runs the timers. StartTimer is called on the thread that sets the timer; the driver
// calls FireTimer(p_nId) on that same thread, from its loop, each time the interval has passed,
// until StopTimer. It never calls FireTimer from inside StartTimer or StopTimer.
class TimerDriver {
public:
    virtual ~TimerDriver() = default;
    // False refuses the timer (SetTimer then returns 0).
    virtual bool StartTimer(TimerId p_nId, uint32_t p_nIntervalMs) = 0;
    virtual void StopTimer(TimerId p_nId) = 0;
    // Milliseconds since the driver started, wrapping at 2^32.
    virtual uint32_t TickCount() = 0;
};

// Installs the driver (not owned; it outlives its use); nullptr gives back the virtual clock.
// Refused (false, nothing changed) while any timer runs, so no timer is lost in the change.
bool SetTimerDriver(TimerDriver* p_pDriver);
TimerDriver& CurrentTimerDriver();

// Starts a repeating timer; an interval below 1 counts as 1. Returns its id, 0 when refused.
// The timer stops when the thread that set it ends.
TimerId SetTimer(uint32_t p_nIntervalMs, TimerCallback p_fnCallback);
// Stops a timer; false when there is no such timer. A callback may kill its own timer.
bool KillTimer(TimerId p_nId);

// For drivers: runs the timer's callback if the timer still runs and the calling thread set
// it; returns whether it ran. A callback's error is reported on stderr, never passed on.
bool FireTimer(TimerId p_nId);

// The number of running timers, of all threads.
size_t RunningTimerCount();

// A test seam: while set, SetTimer refuses every timer (returns 0) without asking the driver.
void SetRefuseTimers(bool p_bRefuse);

} // namespace kx::loop

#pragma GCC visibility pop
