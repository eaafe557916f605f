/*
 * Lets the stored function decide; returning true keeps the event from its target.
 */
#include "platform/qt/EventHook.h"

namespace kx::qt {

bool EventHook::eventFilter(QObject* p_pTarget, QEvent* p_pEvent) {
    return m_fn(p_pTarget, p_pEvent);
}

} // namespace kx::qt
