#include "hook/MTimer.h"

#include <array>
#include <memory>

#include "hook/EErrorTimer.h"
#include "hook/HookErrors.h"
#include <kolvex/loop/MessageLoop.h>

namespace kolvex {

namespace {

constexpr uint32_t kWmTimer = 0x0113;

struct Slot {
    std::shared_ptr<kx::Object> oRef; // the counted reference (none for a timer without a shared owner)
    CTimer* pTimer = nullptr;
};

// Set once this thread's table has gone: a timer ending later finds nothing to leave.
thread_local bool t_bTableGone = false;

struct TimerTable {
    std::array<Slot, MTimer::kSlotCount> m_oTimers;
    int16_t m_nTimerCount = 0;

    // At the thread's end: stop the system timers, then let the timers go.
    ~TimerTable() {
        t_bTableGone = true;
        std::array<Slot, MTimer::kSlotCount> taken;
        std::swap(taken, m_oTimers);
        for (Slot& slot : taken) {
            if (slot.pTimer != nullptr) {
                kx::loop::KillTimer(static_cast<kx::loop::TimerId>(slot.pTimer->TimerID()));
            }
        }
    }
};

TimerTable* Table() {
    if (t_bTableGone) {
        return nullptr;
    }
    thread_local TimerTable table;
    return &table;
}

} // namespace

bool MTimer::AddTimer(CTimer& t) {
    TimerTable* table = Table();
    const kx::loop::TimerId id = table == nullptr
                                     ? 0
                                     : kx::loop::SetTimer(static_cast<uint32_t>(t.m_nInterval),
                                                          [](kx::loop::TimerId p_nId, uint32_t p_nTime) {
                                                              TimerProc(0, kWmTimer, p_nId, p_nTime);
                                                          });
    t.m_nTimerID = static_cast<int32_t>(id);
    if (id == 0) {
        t.m_nTimerID = 0;
        t.SetInterval(0);
        return false;
    }
    for (int32_t i = 0; i < kSlotCount; ++i) {
        Slot& slot = table->m_oTimers[static_cast<size_t>(i)];
        if (slot.pTimer == nullptr) {
            slot.oRef = t.weak_from_this().lock();
            slot.pTimer = &t;
            if (i + 1 > table->m_nTimerCount) {
                table->m_nTimerCount = static_cast<int16_t>(i + 1);
            }
            return true;
        }
    }
    // The timer just made is in no slot and nothing could stop it later.
    kx::loop::KillTimer(id);
    RaiseHookError(eeTooManyTimers);
}

bool MTimer::RemoveTimer(CTimer& t) {
    TimerTable* table = Table();
    if (table == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < table->m_nTimerCount; ++i) {
        Slot& slot = table->m_oTimers[static_cast<size_t>(i)];
        if (slot.pTimer != nullptr && slot.pTimer->m_nTimerID == t.m_nTimerID) {
            kx::loop::KillTimer(static_cast<kx::loop::TimerId>(slot.pTimer->m_nTimerID));
            Slot released = std::move(slot); // the reference goes after the slot is empty
            slot = Slot{};
            return true;
        }
    }
    return false;
}

void MTimer::TimerProc(int32_t hwnd, uint32_t iMsg, uint32_t idEvent, uint32_t dwTime) {
    TimerTable* table = Table();
    if (table == nullptr) {
        return;
    }
    for (int32_t i = 0; i < table->m_nTimerCount; ++i) {
        const Slot& slot = table->m_oTimers[static_cast<size_t>(i)];
        if (slot.pTimer != nullptr && slot.pTimer->m_nTimerID == static_cast<int32_t>(idEvent)) {
            // The handler may stop and release the timer: hold it for the call.
            const std::shared_ptr<kx::Object> hold = slot.oRef;
            CTimer* timer = slot.pTimer;
            try {
                timer->PulseTimer();
            } catch (...) {
                ReportCurrentException("ThatTime", hwnd, static_cast<int32_t>(iMsg));
            }
            return;
        }
    }
}

int16_t MTimer::TimerCount() {
    TimerTable* table = Table();
    return table == nullptr ? int16_t{0} : table->m_nTimerCount;
}

const CTimer* MTimer::TimerInSlot(int32_t p_nSlot) {
    TimerTable* table = Table();
    if (table == nullptr || p_nSlot < 1 || p_nSlot > kSlotCount) {
        return nullptr;
    }
    return table->m_oTimers[static_cast<size_t>(p_nSlot - 1)].pTimer;
}

} // namespace kolvex
