#include <kolvex/qt/internal/QtTimerDriver.h>

#include <QCoreApplication>
#include <QThread>

namespace kx::qt {

QtTimerDriver& QtTimerDriver::Instance() {
    static QtTimerDriver* driver = new QtTimerDriver(); // never destroyed: see the header
    return *driver;
}

QtTimerDriver::QtTimerDriver() {
    m_oClock.start();
}

bool QtTimerDriver::StartTimer(loop::TimerId p_nId, uint32_t p_nIntervalMs) {
    if (QCoreApplication::instance() == nullptr) {
        return false; // no event loop will ever run it
    }
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(static_cast<int>(std::min<uint32_t>(p_nIntervalMs, 0x7FFFFFFFu)));
    QObject::connect(timer, &QTimer::timeout, timer, [p_nId] { loop::FireTimer(p_nId); });
    {
        std::lock_guard lock(m_mutex);
        m_mTimers[p_nId] = timer;
    }
    timer->start();
    return true;
}

void QtTimerDriver::StopTimer(loop::TimerId p_nId) {
    QPointer<QTimer> timer;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_mTimers.find(p_nId);
        if (it == m_mTimers.end()) {
            return;
        }
        timer = it->second;
        m_mTimers.erase(it);
    }
    if (!timer) {
        return;
    }
    // A callback may kill its own timer while the timer signals: never delete it there.
    if (timer->thread() == QThread::currentThread()) {
        timer->stop();
    } else {
        QMetaObject::invokeMethod(timer, &QTimer::stop, Qt::QueuedConnection);
    }
    timer->deleteLater();
}

uint32_t QtTimerDriver::TickCount() {
    return static_cast<uint32_t>(m_oClock.elapsed());
}

} // namespace kx::qt
