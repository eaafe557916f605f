#pragma once
// The inside of the Qt backend: its state and its work, over the files of QtBackend
//   QtBackend.cpp         life, the application's event filter, forms shown and hidden, focus
//   QtBackendWindows.cpp  the window watch (a window destroyed from outside, a blocked click),
//                         the frame hints, the order of activation, the owner of a new window
//   QtBackendKeys.cpp     key translation and routing
//   QtBackendPeers.cpp    the peer factory and the program's changes to forms and controls
//   QtBackendDialogs.cpp  modal forms, the popup menu, message boxes, the file dialog, and the
//                         stack of what their nested loops show
//   ColumnFit.cpp         a column's width to fit
// and what the peers call (a peer's Backend()); the public QtBackend hands on to it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <kolvex/automation/Object.h>
#include <kolvex/forms/Backend.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/EventHook.h>

class QAction;
class QDialog;
class QKeyEvent;

namespace kx::qt {

class ControlPeer;
class FormPeer;
class FormWindow;

class QtBackend::Impl {
public:
    // Installs nothing: Start does, once its checks have passed.
    explicit Impl(QtBackend& p_oOwner);
    ~Impl();
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    static Impl& Of(QtBackend& p_oBackend) { return *p_oBackend.m_oImpl; }

    // For the peers of a program's own widgets: the window the user acts in counts as the one
    // active last, so that what opens over it opens there (without a window manager the
    // program's window may never become active).
    void UserActsIn(QWidget* p_wWindow) {
        if (p_wWindow != nullptr && QApplication::activeWindow() != p_wWindow) {
            Activated(p_wWindow);
        }
    }

    // What the running popup menus, modal forms, message boxes and file dialogs show, counted
    // from the outermost; CancelOpenedSince closes those from the nth on, innermost first, as
    // their Cancel does (Escape for a form, then its unload), for a caller whose user action
    // opened them and whose program ends it. Their loops return once control is back in them.
    size_t OpenedCount() const { return m_aOpened.size(); }
    void CancelOpenedSince(size_t p_nFirst);

    // Where the next popup menu shows, on the screen, instead of at the pointer: a peer's
    // keyboard route to a menu sets it just before the menu opens.
    void SetNextPopupAt(QPoint p_oGlobal) { m_oPopupAt = p_oGlobal; }

    // The width that fits a list's column, measured by the Qt view that shows it; -1 when
    // there is none (ColumnFit.cpp).
    float ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) const;

private:
    friend class QtBackend; // its members hand on to these

    class WindowWatch;
    struct Opened {
        QPointer<QWidget> wShown;        // a menu or a dialog of Qt's
        std::weak_ptr<kx::Object> oForm; // a modal form
    };
    class OpenedScope;

    [[noreturn]] static void Refuse(const std::string& p_sWhy);
    static FormPeer* PeerOf(const forms::Form& p_frm);

    // QtBackend.cpp
    void Start(int& p_nArgc, char** p_aArgv);
    void Stop();
    int Run();
    void Report(const std::string& p_sWhat);
    void Deliver(const std::function<void()>& p_fn);
    bool AppEvent(QObject* p_pTarget, QEvent* p_pEvent);
    void FormUnloaded(forms::Form& p_frm);
    void ShowWindow(forms::Form& p_frm, bool p_bModal);
    void HideForm(forms::Form& p_frm);
    void QuitWhenNoneShown();
    void SyncFocus();
    void SyncFocus(FormWindow& p_wWindow);
    QWidget* WindowOf(const forms::Form& p_frm) const;
    QWidget* WidgetOf(const forms::Control& p_ctl) const;
    void SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const;

    // QtBackendWindows.cpp
    // Starts the window watch, on the window system's connection that Qt has.
    void WatchWindows();
    // A form's window destroyed from outside (by another client of the window system, not
    // by Qt): its form unloads as by its close box, so that the program does not run on
    // without it.
    void WindowDestroyed(uintptr_t p_nNativeId);
    // A click on a window of the window system's: when a modal window blocks that one, the
    // modal one comes up.
    void BlockedClicked(uintptr_t p_nNativeId);
    // A modal window minimized (by a window manager's button or request) would leave the
    // user with windows that take no input: it comes back at once.
    static void KeepModalShown(QWidget& p_w);
    // The window goes to the end of the order of activation (inline: the peers' tests call
    // UserActsIn, which kxqt does not export).
    void Activated(QWidget* p_wWindow) {
        QPointer<QWidget> w(p_wWindow);
        std::erase_if(m_aActivated, [&w](const QPointer<QWidget>& p_w) { return p_w.isNull() || p_w == w; });
        m_aActivated.push_back(w);
    }
    QWidget* OwnerWindow(const QWidget* p_wExcept) const;
    // What a window manager offers on a window's frame.
    static void HintFrame(QWidget& p_w, bool p_bSizable, bool p_bMinimize, bool p_bMaximize, bool p_bClose);

    // QtBackendKeys.cpp
    // A key at the widget Qt gives it to; true when it went no further.
    bool KeyPressed(QWidget* p_wTarget, const QKeyEvent& p_oEvent);
    bool RouteKey(QWidget* p_wTarget, int16_t p_nKeyAscii);
    bool PressedKey(QWidget* p_wTarget, const QKeyEvent& p_oEvent);

    // QtBackendPeers.cpp
    FormPeer* EnsurePeers(forms::Form& p_frm);
    ControlPeer* EnsurePeer(forms::Control& p_ctl);
    void DropPeers(forms::Form& p_frm);
    void ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting);
    void FormChanged(forms::Form& p_frm, std::string_view p_sSetting);

    // QtBackendDialogs.cpp
    void ShowModal(forms::Form& p_frm);
    void CancelModal(forms::Form& p_frm);
    void PopupMenu(forms::Menu& p_mn);
    void MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting);
    int32_t MsgBox(const forms::MsgBoxRequest& p_oRequest);
    bool ShowOpen(forms::FileDialog& p_dlg);
    QPoint PointerPos() const;

    QtBackend& m_oOwner;
    std::unique_ptr<QApplication> m_oApp;
    forms::Backend* m_pPrevious = nullptr;
    EventHook m_oAppHook;
    std::unique_ptr<QAbstractNativeEventFilter> m_oWatch; // a WindowWatch
    std::set<forms::Form*> m_mForms;                      // the forms that have peers
    std::vector<std::string> m_aErrors;
    std::map<const forms::Menu*, QPointer<QAction>> m_mOpenMenu; // the items of the open popup
    std::vector<QPointer<QWidget>> m_aActivated;                 // windows in the order last active
    std::vector<Opened> m_aOpened;                               // what the running nested loops show
    QPoint m_oPointer;
    std::optional<QPoint> m_oPopupAt;
    bool m_bPointerKnown = false;
    bool m_bRunning = false;
};

} // namespace kx::qt
