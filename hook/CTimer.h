#pragma once
// A timer for users of the library: set an Interval in milliseconds and ThatTime is raised
// each time it has passed, on the thread that started it. A running timer is held by its
// thread's timer table, so releasing it does not stop it: write 0 to Interval for that.

#include <cstdint>
#include <string>

#include <kolvex/automation/EventSource.h>
#include <kolvex/automation/Object.h>
#include <kolvex/automation/Variant.h>

namespace kolvex {

class CTimer : public kx::Object {
public:
    struct Events {
        virtual void ThatTime() = 0;

    protected:
        ~Events() = default;
    };

    CTimer() = default;
    // The end of a timer stops it.
    ~CTimer() override;

    std::string TypeName() const override { return "CTimer"; }

    const kx::Variant& Item() const { return m_vItem; }
    void SetItem(kx::Variant p_vItem) { m_vItem = std::move(p_vItem); }
    int32_t Interval() const { return m_nInterval; }
    // 0 or less stops the timer; another positive value restarts it. Raises 13652 when the
    // system refuses the timer (the timer is then stopped) and 13651 when this thread's table
    // is full (the interval then keeps the new value, but nothing runs).
    void SetInterval(int32_t iIntervalA);
    // Raises ThatTime.
    void PulseTimer();

    void SetEventSink(Events* p_pSink) { m_oEvents.SetEventSink(p_pSink); }
    Events* EventSink() const { return m_oEvents.EventSink(); }

    // The id of the latest system timer: 0 before the first start and after a refused one,
    // kept when the timer stops. Written by MTimer only.
    int32_t TimerID() const { return m_nTimerID; }

    static const kx::MemberTable& ClassMembers();

protected:
    const kx::MemberTable& Members() const override { return ClassMembers(); }

private:
    friend class MTimer;
    kx::Variant m_vItem;
    int32_t m_nInterval = 0;
    int32_t m_nTimerID = 0;
    kx::EventSource<Events> m_oEvents;
};

} // namespace kolvex
