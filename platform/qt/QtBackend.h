#pragma once
// The Qt 6 Widgets backend: a window per form, a widget per control, the popup menu as a
// QMenu at the pointer, QMessageBox and QFileDialog; modal shows, popup menus and message
// boxes run nested Qt event loops that return when the run time says (the form unloaded,
// the menu closed, a button pressed), and the loop's timers run on Qt timers in every loop.
// Geometry is twips at 15 twips a pixel. Nothing a handler of the system throws goes into
// Qt: what reaches a user action's edge (Deliver) is written on stderr and kept in Errors().
// Errors with no caller left (a user control's Terminate or WriteProperties, a header
// reaction the hook caught, such as a failed save after the field chooser's OK) never reach
// that edge: they go to the error reporter the host set (kx::forms::SetErrorReporter).
//
// A host creates one on its GUI thread before its forms load, and keeps it while they live:
//   kx::qt::QtBackend ui(argc, argv);   // raises a clear error when there is no display
//   form->Show();
//   return ui.Run();                    // until the last shown form has closed

#include <QApplication>
#include <QPoint>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/automation/Object.h"
#include "platform/forms/Backend.h"
#include "platform/qt/EventHook.h"

// The peers are internal: declared outside the exported part, as hidden as where defined.
namespace kx::qt {
class ControlPeer;
class FormPeer;
} // namespace kx::qt

#pragma GCC visibility push(default)

class QAction;
class QKeyEvent;

namespace kx::forms {
class Control;
}

namespace kx::qt {

class FormWindow;

class QtBackend final : public forms::Backend {
public:
    // Takes the running QApplication, or starts one with the arguments (which must outlive
    // the backend). Installs itself as the current backend and Qt's timers as the loop's.
    QtBackend(int& p_nArgc, char** p_aArgv);
    ~QtBackend() override;
    QtBackend(const QtBackend&) = delete;
    QtBackend& operator=(const QtBackend&) = delete;

    // Runs Qt's event loop until no form is shown any more; answers the loop's exit code.
    int Run();

    // The window of a loaded form and the widget of a control; none without one.
    QWidget* WindowOf(const forms::Form& p_frm) const;
    QWidget* WidgetOf(const forms::Control& p_ctl) const;
    // Writes a PNG picture of a shown form's client area; raises when it cannot.
    void SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const;

    // The window a new window opens over: the modal window on top, else the active one,
    // else the one active last that is still shown (without a window manager no window may
    // be active once a dialog has closed); none when no window is shown. Never p_wExcept.
    QWidget* OwnerWindow(const QWidget* p_wExcept = nullptr) const;

    // The errors of the system's handlers that reached the toolkit's edge, in order.
    const std::vector<std::string>& Errors() const { return m_aErrors; }
    void ClearErrors() { m_aErrors.clear(); }

    // For the peers: runs a user action into the run time, catching what it throws; the
    // focus of the active window follows the run time's afterwards.
    void Deliver(const std::function<void()>& p_fn);
    // For the peers of a program's own widgets: the window the user acts in counts as the one
    // active last, so that what opens over it opens there (without a window manager the
    // program's window may never become active).
    void UserActsIn(QWidget* p_wWindow);

    // What the running popup menus, modal forms, message boxes and file dialogs show, counted
    // from the outermost; CancelOpenedSince closes those from the nth on, innermost first, as
    // their Cancel does (Escape for a form, then its unload), for a caller whose user action
    // opened them and whose program ends it. Their loops return once control is back in them.
    size_t OpenedCount() const { return m_aOpened.size(); }
    void CancelOpenedSince(size_t p_nFirst);

    // Where the next popup menu shows, on the screen, instead of at the pointer: a peer's
    // keyboard route to a menu sets it just before the menu opens.
    void SetNextPopupAt(QPoint p_ptGlobal) { m_oPopupAt = p_ptGlobal; }

    void FormLoaded(forms::Form& p_frm) override;
    void FormUnloaded(forms::Form& p_frm) override;
    void ShowForm(forms::Form& p_frm) override;
    void HideForm(forms::Form& p_frm) override;
    void ShowModal(forms::Form& p_frm) override;
    void PopupMenu(forms::Form& p_frm, forms::Menu& p_mn) override;
    int32_t MsgBox(const forms::MsgBoxRequest& p_oRequest) override;
    bool ShowOpen(forms::FileDialog& p_dlg) override;
    void ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) override;
    void FormChanged(forms::Form& p_frm, std::string_view p_sSetting) override;
    void MenuChanged(forms::Menu& p_mn, std::string_view p_sSetting) override;
    // The view's own measure (ColumnFit.cpp): its size hint for the column's texts, or the
    // header's for the caption, whichever is wider.
    float ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) override;

private:
    FormPeer* EnsurePeers(forms::Form& p_frm);
    ControlPeer* EnsurePeer(forms::Control& p_ctl);
    void DropPeers(forms::Form& p_frm);
    QPoint PointerPos() const;
    void ShowWindow(forms::Form& p_frm, bool p_bModal);
    void SyncFocus();
    void SyncFocus(FormWindow& p_wWindow);
    void QuitWhenNoneShown();
    bool AppEvent(QObject* p_pTarget, QEvent* p_pEvent);
    bool RouteKey(QWidget* p_wTarget, int16_t p_nKeyAscii);
    bool PressedKey(QWidget* p_wTarget, const QKeyEvent& p_oEvent);
    void Report(const std::string& p_sWhat);
    // A form's window destroyed from outside (by another client of the window system, not
    // by Qt): its form unloads as by its close box, so that the program does not run on
    // without it.
    void WindowDestroyed(uintptr_t p_nNativeId);
    // A click on a window of the window system's: when a modal window blocks that one, the
    // modal one comes up.
    void BlockedClicked(uintptr_t p_nNativeId);
    class [[gnu::visibility("hidden")]] WindowWatch; // not exported
    struct Opened {
        QPointer<QWidget> wShown;        // a menu or a dialog of Qt's
        std::weak_ptr<kx::Object> oForm; // a modal form
    };
    class [[gnu::visibility("hidden")]] OpenedScope; // not exported
    void CancelModal(forms::Form& p_frm);

    std::unique_ptr<QApplication> m_oApp;
    forms::Backend* m_oPrevious = nullptr;
    EventHook m_oAppHook;
    std::unique_ptr<WindowWatch> m_oWatch;
    std::set<forms::Form*> m_aForms; // the forms that have peers
    std::vector<std::string> m_aErrors;
    std::map<const forms::Menu*, QPointer<QAction>> m_mOpenMenu; // the items of the open popup
    std::vector<QPointer<QWidget>> m_aActivated;                 // windows in the order last active
    std::vector<Opened> m_aOpened;                               // what the running nested loops show
    QPoint m_ptPointer;
    std::optional<QPoint> m_oPopupAt;
    bool m_bPointerKnown = false;
    bool m_bRunning = false;
};

} // namespace kx::qt

#pragma GCC visibility pop
