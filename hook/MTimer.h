#pragma once
// The timer table of a thread: connects the system's timer callbacks to running CTimer
// objects. 100 slots; the table holds a counted reference to each running timer.

#include <cstdint>

#include "hook/CTimer.h"

namespace kolvex {

class MTimer {
public:
    MTimer() = delete;

    static constexpr int32_t kSlotCount = 100;

    // Starts a system timer for t and puts t in the lowest free slot. False (t stopped) when
    // the system refuses; raises 13651 when all slots are taken, after stopping that timer.
    static bool AddTimer(CTimer& t);
    // Stops t's system timer and empties its slot; false when t is in no slot.
    static bool RemoveTimer(CTimer& t);
    // The system's callback: pulses the timer whose id it is given.
    static void TimerProc(int32_t hwnd, uint32_t iMsg, uint32_t idEvent, uint32_t dwTime);

    // This thread's m_nTimerCount: the highest slot ever filled; it never goes down.
    static int16_t TimerCount();
    // The timer in a slot (1 to 100) of this thread, nullptr for an empty one.
    static const CTimer* TimerInSlot(int32_t p_nSlot);
};

} // namespace kolvex
