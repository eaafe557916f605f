/*
 * Looks an lParam up among the records now being delivered and reads the action from the match, so
 * a stray value yields null or nullopt.
 */
#include <kolvex/listview/HeaderNotification.h>

#include <kolvex/listview/internal/DeliveringNotification.h>

namespace kx::listview {

const HeaderNotification* FindHeaderNotification(intptr_t p_nLParam) {
    return DeliveringNotification::Find(p_nLParam);
}

std::optional<EHeaderAction> HeaderNotificationKind(intptr_t p_nLParam) {
    const HeaderNotification* r = FindHeaderNotification(p_nLParam);
    if (r == nullptr) {
        return std::nullopt;
    }
    return r->eAction;
}

} // namespace kx::listview
