#pragma once
// What tests read of a list beyond its interface: what its own window procedure has seen of
// the header's notifications (after every hook), and how often it was redrawn.

#include <cstdint>
#include <optional>

#include <kolvex/listview/HeaderNotification.h>
#include <kolvex/listview/ListView.h>

namespace kx::listview {

class ListViewProbe {
public:
    static int32_t NotificationsHandled(const ListView& p_lv) { return p_lv.m_nNotificationsHandled; }
    static std::optional<EHeaderAction> LastNotification(const ListView& p_lv) {
        return p_lv.m_eLastNotification;
    }
    static int32_t RefreshCount(const ListView& p_lv) { return p_lv.m_nRefreshCount; }
};

} // namespace kx::listview
