#include <kolvex/loop/VirtualClock.h>

#include <algorithm>
#include <vector>

namespace kx::loop {

VirtualClock& VirtualClock::Instance() {
    static VirtualClock clock;
    return clock;
}

bool VirtualClock::StartTimer(TimerId p_nId, uint32_t p_nIntervalMs) {
    std::lock_guard lock(m_mutex);
    Timer& timer = m_mTimers[p_nId];
    timer.nInterval = std::max<uint32_t>(p_nIntervalMs, 1);
    timer.nDue = m_nNow + timer.nInterval;
    timer.owner = std::this_thread::get_id();
    timer.bPending = false;
    return true;
}

void VirtualClock::StopTimer(TimerId p_nId) {
    std::lock_guard lock(m_mutex);
    m_mTimers.erase(p_nId);
}

uint32_t VirtualClock::TickCount() {
    std::lock_guard lock(m_mutex);
    return static_cast<uint32_t>(m_nNow);
}

uint64_t VirtualClock::Now() {
    std::lock_guard lock(m_mutex);
    return m_nNow;
}

void VirtualClock::Advance(uint32_t p_nMs) {
    const std::thread::id self = std::this_thread::get_id();
    uint64_t target = 0;
    {
        std::lock_guard lock(m_mutex);
        target = m_nNow + p_nMs;
    }
    for (;;) {
        TimerId next = 0;
        {
            std::lock_guard lock(m_mutex);
            // The earliest due timer of this thread; the map's order breaks ties by id, that is
            // by the order in which the timers were set.
            Timer* earliest = nullptr;
            for (auto& [id, timer] : m_mTimers) {
                if (timer.nDue > target) {
                    continue;
                }
                if (timer.owner != self) {
                    // Another thread's timer: one pending firing, however many intervals passed.
                    timer.bPending = true;
                    timer.nDue += ((target - timer.nDue) / timer.nInterval + 1) * timer.nInterval;
                    continue;
                }
                if (earliest == nullptr || timer.nDue < earliest->nDue) {
                    earliest = &timer;
                    next = id;
                }
            }
            if (earliest == nullptr) {
                m_nNow = std::max(m_nNow, target);
                return;
            }
            m_nNow = std::max(m_nNow, earliest->nDue);
            earliest->nDue += earliest->nInterval;
        }
        // Outside the lock: the callback may set, kill or advance.
        FireTimer(next);
    }
}

void VirtualClock::RunPending() {
    const std::thread::id self = std::this_thread::get_id();
    std::vector<TimerId> due;
    {
        std::lock_guard lock(m_mutex);
        for (auto& [id, timer] : m_mTimers) {
            if (timer.owner == self && timer.bPending) {
                timer.bPending = false;
                due.push_back(id);
            }
        }
    }
    for (TimerId id : due) {
        FireTimer(id); // a timer killed by an earlier callback no longer fires
    }
}

void AdvanceClock(uint32_t p_nMs) {
    VirtualClock::Instance().Advance(p_nMs);
}
void RunPending() {
    VirtualClock::Instance().RunPending();
}
uint64_t ClockNow() {
    return VirtualClock::Instance().Now();
}

} // namespace kx::loop
