#pragma once
// The loop's timers on Qt timers: each timer of platform/loop is a QTimer of the thread that
// set it, firing from that thread's Qt event loop, nested loops (modal forms, popup menus,
// message boxes) included. One driver for the process; it outlives every backend, so the
// loop never keeps a driver that has gone.

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <mutex>
#include <unordered_map>

#include <kolvex/loop/MessageLoop.h>

namespace kx::qt {

class QtTimerDriver final : public loop::TimerDriver {
public:
    static QtTimerDriver& Instance();

    bool StartTimer(loop::TimerId p_nId, uint32_t p_nIntervalMs) override;
    void StopTimer(loop::TimerId p_nId) override;
    uint32_t TickCount() override;

private:
    QtTimerDriver();
    std::mutex m_mutex;
    std::unordered_map<loop::TimerId, QPointer<QTimer>> m_mTimers;
    QElapsedTimer m_oClock;
};

} // namespace kx::qt
