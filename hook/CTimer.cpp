/*
 * Turns writes to Interval into calls that enter this timer in MTimer's table or take it out, and
 * passes PulseTimer on to the event sink if one is set. Starting, restarting and stopping all go
 * through SetInterval, which the destructor uses too. ClassMembers offers the same methods to
 * late-bound callers.
 */
#include "hook/CTimer.h"

#include "hook/EErrorTimer.h"
#include "hook/HookErrors.h"
#include "hook/MTimer.h"

namespace kolvex {

CTimer::~CTimer() {
    SetInterval(0);
}

void CTimer::SetInterval(int32_t iIntervalA) {
    // Emptying the slot lets go of the table's reference: keep this timer alive meanwhile.
    const std::shared_ptr<kx::Object> hold = weak_from_this().lock();
    if (iIntervalA <= 0) {
        // A timer already at 0 leaves the table alone, so a second stop does nothing.
        if (m_nInterval > 0) {
            m_nInterval = 0;
            MTimer::RemoveTimer(*this);
        }
        return;
    }
    if (iIntervalA == m_nInterval) {
        return;
    }
    // Going from 500 to 200 takes the timer out before it is added with the new value; from 0 to
    // 200 there is nothing to take out.
    if (m_nInterval != 0) {
        MTimer::RemoveTimer(*this);
    }
    m_nInterval = iIntervalA;
    if (!MTimer::AddTimer(*this)) {
        RaiseHookError(eeCantCreateTimer);
    }
}

void CTimer::PulseTimer() {
    if (Events* sink = m_oEvents.EventSink()) {
        sink->ThatTime();
    }
}

const kx::MemberTable& CTimer::ClassMembers() {
    using B = kx::Bind<CTimer>;
    // Captures nothing, so the static table can go on using it after this call has returned.
    auto store = [](kx::Object& o, kx::Args a) -> kx::Variant {
        kx::detail::ExpectArgs(a, 1);
        static_cast<CTimer&>(o).SetItem(a[0]);
        return {};
    };
    static const kx::MemberTable table{
        B::Raw(
            "Item",
            [](kx::Object& o, kx::Args a) -> kx::Variant {
                kx::detail::ExpectArgs(a, 0);
                return static_cast<CTimer&>(o).Item();
            },
            store, store)
            .Params(" As Variant")
            .Help("Gets/sets a piece of additional data to store with the timer."),
        B::Prop("Interval", &CTimer::Interval, &CTimer::SetInterval)
            .Params(" As Long")
            .Help("Gets/sets the interval at which the timer fires.  Set to zero to stop the timer."),
        B::Method("PulseTimer", &CTimer::PulseTimer).Params("()").Hidden(),
    };
    return table;
}

} // namespace kolvex
