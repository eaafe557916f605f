// The window watch (a form's window destroyed from outside, a click that a modal window
// blocks, a modal window minimized), what a window manager offers on a window's frame, and
// the window a new one opens over, from the order of activation.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <kolvex/forms/Form.h>
#include <kolvex/qt/internal/FormPeer.h>
#include <kolvex/qt/internal/QtBackendImpl.h>

#if KX_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace kx::qt {

// A top-level window destroyed by another client of the X server (xdotool windowclose, a
// window manager's kill) reaches Qt only as an event it ignores: a filter on Qt's own connection
// passes it on, so that watching costs no connection of its own.
class QtBackend::Impl::WindowWatch : public QAbstractNativeEventFilter {
public:
    explicit WindowWatch(Impl& p_oBackend) : m_oBackend(p_oBackend) {
#if KX_HAVE_XCB
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            qApp->installNativeEventFilter(this);
            m_bInstalled = true;
            // Qt takes the mouse through XInput 2: its clicks come as that extension's events.
            if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
                static const char kName[] = "XInputExtension";
                xcb_connection_t* c = x11->connection();
                if (xcb_query_extension_reply_t* r = xcb_query_extension_reply(
                        c, xcb_query_extension(c, sizeof kName - 1, kName), nullptr)) {
                    m_nXInput = r->present != 0 ? r->major_opcode : 0;
                    free(r);
                }
            }
        }
#endif
    }
    ~WindowWatch() override {
        if (m_bInstalled && qApp != nullptr) {
            qApp->removeNativeEventFilter(this);
        }
    }
    WindowWatch(const WindowWatch&) = delete;
    WindowWatch& operator=(const WindowWatch&) = delete;

    bool nativeEventFilter(const QByteArray& p_sType, void* p_pMessage, qintptr*) override {
#if KX_HAVE_XCB
        if (p_sType == "xcb_generic_event_t") {
            auto* ev = static_cast<xcb_generic_event_t*>(p_pMessage);
            if ((ev->response_type & 0x7f) == XCB_DESTROY_NOTIFY) {
                m_oBackend.WindowDestroyed(reinterpret_cast<xcb_destroy_notify_event_t*>(ev)->window);
            } else if ((ev->response_type & 0x7f) == XCB_BUTTON_PRESS) {
                // Qt drops a click on a window that a modal one blocks: it brings the modal
                // one up instead, which a window manager may have put under or minimized.
                m_oBackend.BlockedClicked(reinterpret_cast<xcb_button_press_event_t*>(ev)->event);
            } else if ((ev->response_type & 0x7f) == XCB_GE_GENERIC && m_nXInput != 0) {
                // XI_ButtonPress (4): its window after type, device, time, detail and root.
                const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(ev);
                const auto* bytes = reinterpret_cast<const uint8_t*>(ev);
                if (ge->extension == m_nXInput && ge->event_type == 4) {
                    uint32_t window = 0;
                    std::memcpy(&window, bytes + 24, sizeof window);
                    m_oBackend.BlockedClicked(window);
                }
            }
        }
#else
        (void)p_sType;
        (void)p_pMessage;
#endif
        return false;
    }

private:
    Impl& m_oBackend;
    bool m_bInstalled = false;
    uint8_t m_nXInput = 0; // the major opcode of XInput, none without it
};

namespace {

// A window shown again, over the others and active.
void BringUp(QWidget& p_w) {
    if (p_w.isMinimized()) {
        p_w.showNormal();
    }
    p_w.raise();
    p_w.activateWindow();
}

} // namespace

void QtBackend::Impl::WatchWindows() {
    m_oWatch = std::make_unique<WindowWatch>(*this);
}

void QtBackend::Impl::WindowDestroyed(uintptr_t p_nNativeId) {
    for (forms::Form* f : m_mForms) {
        FormPeer* fp = PeerOf(*f);
        QWidget* w = fp != nullptr ? fp->Window() : nullptr;
        if (w == nullptr || !w->isWindow() || w->internalWinId() != p_nNativeId || !f->IsLoaded()) {
            continue;
        }
        std::fprintf(stderr, "kxqt: the window of %s was destroyed from outside: the form closes\n",
                     f->Name().c_str());
        auto keep = std::static_pointer_cast<forms::Form>(f->shared_from_this());
        Deliver([keep] { keep->Unload(forms::vbFormControlMenu); });
        return;
    }
}

void QtBackend::Impl::BlockedClicked(uintptr_t p_nNativeId) {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
        return;
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->internalWinId() != p_nNativeId) {
            continue;
        }
        // A window opened over the modal one (its message box) is not blocked by it.
        for (QWindow* up = w->windowHandle(); up != nullptr; up = up->transientParent()) {
            if (up == modal->windowHandle()) {
                return;
            }
        }
        QTimer::singleShot(0, modal, [modal] { BringUp(*modal); });
        return;
    }
}

void QtBackend::Impl::KeepModalShown(QWidget& p_w) {
    if (p_w.isWindow() && p_w.isModal() && p_w.isMinimized()) {
        QWidget* w = &p_w;
        QTimer::singleShot(0, w, [w] { BringUp(*w); });
    }
}

QWidget* QtBackend::Impl::OwnerWindow(const QWidget* p_wExcept) const {
    auto usable = [p_wExcept](QWidget* p_w) {
        return p_w != nullptr && p_w != p_wExcept && p_w->isWindow() && p_w->isVisible() &&
               p_w->windowType() != Qt::Popup && p_w->windowType() != Qt::ToolTip;
    };
    if (QWidget* modal = QApplication::activeModalWidget(); usable(modal)) {
        return modal;
    }
    if (QWidget* active = QApplication::activeWindow(); usable(active)) {
        return active;
    }
    for (auto it = m_aActivated.rbegin(); it != m_aActivated.rend(); ++it) {
        if (usable(it->data())) {
            return it->data();
        }
    }
    for (forms::Form* f : m_mForms) {
        if (FormPeer* fp = PeerOf(*f); fp != nullptr && usable(fp->Window())) {
            return fp->Window();
        }
    }
    return nullptr;
}

// What a window manager offers on a window's frame (_MOTIF_WM_HINTS, written after Qt's,
// which leave the functions open, so that a window manager such as openbox offers them all):
// moving and closing, resizing when it is sizable, and minimizing and maximizing only as the
// form allows them. A dialog never minimizes, since a modal window out of sight leaves windows
// that take no input and a dialog belongs with its owner.
void QtBackend::Impl::HintFrame(QWidget& p_w, bool p_bSizable, bool p_bMinimize, bool p_bMaximize,
                                bool p_bClose) {
#if KX_HAVE_XCB
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    xcb_connection_t* c = x11->connection();
    static const char kName[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof kName - 1, kName), nullptr);
    if (atom == nullptr) {
        return;
    }
    enum : uint32_t { kFunctions = 1, kDecorations = 2 };
    enum : uint32_t { kFnResize = 2, kFnMove = 4, kFnMinimize = 8, kFnMaximize = 16, kFnClose = 32 };
    enum : uint32_t {
        kDecBorder = 2,
        kDecResize = 4,
        kDecTitle = 8,
        kDecMenu = 16,
        kDecMinimize = 32,
        kDecMaximize = 64
    };
    const uint32_t hints[5] = {kFunctions | kDecorations,
                               kFnMove | (p_bClose ? kFnClose : 0u) | (p_bSizable ? kFnResize : 0u) |
                                   (p_bMinimize ? kFnMinimize : 0u) | (p_bMaximize ? kFnMaximize : 0u),
                               kDecBorder | kDecTitle | (p_bClose ? kDecMenu : 0u) |
                                   (p_bSizable ? kDecResize : 0u) | (p_bMinimize ? kDecMinimize : 0u) |
                                   (p_bMaximize ? kDecMaximize : 0u),
                               0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(p_w.winId()), atom->atom,
                        atom->atom, 32, 5, hints);
    free(atom);
#else
    (void)p_w;
    (void)p_bSizable;
    (void)p_bMinimize;
    (void)p_bMaximize;
    (void)p_bClose;
#endif
}

} // namespace kx::qt
