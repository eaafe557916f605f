// Keys: Qt's key events translated to the run time's key codes and character codes, and
// routed to the focused control or to the form.

#include <memory>

#include <QKeyEvent>

#include <kolvex/forms/Form.h>
#include <kolvex/qt/internal/ControlPeer.h>
#include <kolvex/qt/internal/FormWindow.h>
#include <kolvex/qt/internal/QtBackendImpl.h>

namespace kx::qt {

namespace {

// The character code of a typed key, 0 for a key without one (arrows, Tab, function keys:
// those stay Qt's, for moving about).
int16_t KeyAsciiOf(const QKeyEvent& p_oEvent) {
    switch (p_oEvent.key()) {
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 0;
    default:
        break;
    }
    QString text = p_oEvent.text();
    if (text.size() != 1) {
        return 0;
    }
    char16_t ch = text.at(0).unicode();
    return ch >= 1 && ch < 127 ? static_cast<int16_t>(ch) : 0;
}

// The key code of a pressed key for KeyDown, 0 for one it has none for.
int16_t KeyCodeOf(const QKeyEvent& p_oEvent) {
    const int key = p_oEvent.key();
    switch (key) {
    case Qt::Key_Up:
        return forms::vbKeyUp;
    case Qt::Key_Down:
        return forms::vbKeyDown;
    case Qt::Key_Left:
        return forms::vbKeyLeft;
    case Qt::Key_Right:
        return forms::vbKeyRight;
    case Qt::Key_Menu:
        return forms::vbKeyApps;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return forms::vbKeyReturn;
    case Qt::Key_Escape:
        return forms::vbKeyEscape;
    case Qt::Key_Space:
        return forms::vbKeySpace;
    default:
        break;
    }
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        return static_cast<int16_t>(forms::vbKeyF1 + (key - Qt::Key_F1));
    }
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return static_cast<int16_t>(key); // the codes are the upper-case letters' and digits'
    }
    return 0;
}

int16_t ShiftOf(const QKeyEvent& p_oEvent) {
    const Qt::KeyboardModifiers m = p_oEvent.modifiers();
    return static_cast<int16_t>((m.testFlag(Qt::ShiftModifier) ? forms::vbShiftMask : 0) |
                                (m.testFlag(Qt::ControlModifier) ? forms::vbCtrlMask : 0) |
                                (m.testFlag(Qt::AltModifier) ? forms::vbAltMask : 0));
}

} // namespace

bool QtBackend::Impl::KeyPressed(QWidget* p_wTarget, const QKeyEvent& p_oEvent) {
    QWidget* focus = p_wTarget->window()->focusWidget();
    // Once per key: at the widget Qt gives it to first (the window's focus widget, else
    // the window), in a window of a form.
    if (p_wTarget != focus && !(focus == nullptr && p_wTarget->isWindow())) {
        return false;
    }
    if (PressedKey(p_wTarget, p_oEvent)) {
        return true;
    }
    int16_t code = KeyAsciiOf(p_oEvent);
    return code != 0 && RouteKey(p_wTarget, code);
}

bool QtBackend::Impl::PressedKey(QWidget* p_wTarget, const QKeyEvent& p_oEvent) {
    auto* window = dynamic_cast<FormWindow*>(p_wTarget->window());
    if (window == nullptr || window->GetForm() == nullptr) {
        return false;
    }
    ControlPeer* peer = ControlPeer::Of(p_wTarget);
    const int16_t code = KeyCodeOf(p_oEvent);
    if (peer == nullptr || code == 0 || !peer->GetControl().TakesKeyDown() ||
        !peer->GetControl().SetFocus()) {
        return false;
    }
    return peer->PressedKey(code, ShiftOf(p_oEvent));
}

bool QtBackend::Impl::RouteKey(QWidget* p_wTarget, int16_t p_nKeyAscii) {
    auto* window = dynamic_cast<FormWindow*>(p_wTarget->window());
    if (window == nullptr || window->GetForm() == nullptr) {
        return false; // a message box, menu or file dialog: Qt's own keys
    }
    auto keep = std::static_pointer_cast<forms::Form>(window->GetForm()->shared_from_this());
    ControlPeer* peer = ControlPeer::Of(p_wTarget);
    if (peer != nullptr && !peer->GetControl().SetFocus()) {
        peer = nullptr;
    }
    // No key preview: Enter and Escape go to the form's buttons first, everything else to
    // the focused control; Qt's dialogs never see them (no rejection on Escape).
    if (p_nKeyAscii == 13 || p_nKeyAscii == 27 || peer == nullptr) {
        Deliver([keep, p_nKeyAscii] { keep->UserKey(p_nKeyAscii); });
        return true;
    }
    return peer->TypedKey(p_nKeyAscii);
}

} // namespace kx::qt
