#pragma once
// The notification record the header of a list view sends to the list's window with
// message 78 for each user action, and the run-time calls that read one. A record is
// recognised by looking the lParam up among the records this thread is delivering, so an
// lParam that is no such record is never dereferenced.

#include <cstdint>
#include <optional>

#pragma GCC visibility push(default)

namespace kx::listview {

// The message with which a list's header reports to the list's window.
inline constexpr uint32_t WM_NOTIFY = 78;

// What the user did to the header.
enum class EHeaderAction : uint8_t {
    haResizing,   // a divider is being dragged: a resize in progress
    haResized,    // the divider was let go: the resize has finished
    haDropped,    // a header dragged to another place was dropped there
    haRightClick, // the right button was clicked on the header
    haLeftDown,   // the left button went down on the header
};

struct HeaderNotification {
    int32_t nHwndFrom = 0; // the list's window
    EHeaderAction eAction = EHeaderAction::haLeftDown;
    int32_t nColumn = 0;   // the header's Index, 0 for none (a click beside the headers)
    float fWidth = 0.0f;   // its width after the action, twips
    int16_t nPosition = 0; // its display position after the action
};

// The record an lParam identifies, when it is one being delivered on this thread; else none.
const HeaderNotification* FindHeaderNotification(intptr_t p_nLParam);
// The kind of action of such a record; none for any other lParam.
std::optional<EHeaderAction> HeaderNotificationKind(intptr_t p_nLParam);

} // namespace kx::listview

#pragma GCC visibility pop
