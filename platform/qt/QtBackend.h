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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>

#include <kolvex/forms/Backend.h>

#pragma GCC visibility push(default)

namespace kx::qt {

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
    // The form whose window this is; none for any other window (a message box, the program's).
    forms::Form* FormOf(const QWidget* p_wWindow) const;
    // Writes a PNG picture of a shown form's client area; raises when it cannot.
    void SaveScreenshot(const forms::Form& p_frm, const std::string& p_sPath) const;

    // The window a new window opens over: the modal window on top, else the active one,
    // else the one active last that is still shown (without a window manager no window may
    // be active once a dialog has closed); none when no window is shown. Never p_wExcept.
    QWidget* OwnerWindow(const QWidget* p_wExcept = nullptr) const;

    // Runs a user action of the host's own widgets (a shortcut, a button of its own) into the
    // run time as the forms' widgets do: what it throws is reported and kept in Errors(), and
    // the focus of the active window follows the run time's afterwards.
    void Deliver(const std::function<void()>& p_fn);
    // The errors of the system's handlers that reached the toolkit's edge, in order.
    const std::vector<std::string>& Errors() const;
    void ClearErrors();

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
    // The view's own measure: its size hint for the column's texts, or the header's for the
    // caption, whichever is wider.
    float ColumnFitWidth(forms::Control& p_oList, int32_t p_nColumn) override;

    // The backend's inside, for its own peers (platform/qt/internal/QtBackendImpl.h).
    class [[gnu::visibility("hidden")]] Impl;

private:
    std::unique_ptr<Impl> m_oImpl;
};

} // namespace kx::qt

#pragma GCC visibility pop
