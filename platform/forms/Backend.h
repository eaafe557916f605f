#pragma once
// The user-interface backend the run time talks to: it keeps a peer per form and control,
// shows forms, popup menus, message boxes and the file dialog, and hears of every change
// the program makes to a control. One backend is current per process; the host chooses it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#pragma GCC visibility push(default)

namespace kx::forms {

class Control;
class FileDialog;
class Form;
class Menu;

// Buttons and icon of a message box, as the classic style flags combine them.
enum EMsgBoxStyle : int32_t {
    vbOKOnly = 0,
    vbOKCancel = 1,
    vbAbortRetryIgnore = 2,
    vbYesNoCancel = 3,
    vbYesNo = 4,
    vbRetryCancel = 5,
    vbCritical = 16,
    vbQuestion = 32,
    vbExclamation = 48,
    vbInformation = 64,
};
enum EMsgBoxResult : int32_t {
    vbOK = 1,
    vbCancel = 2,
    vbAbort = 3,
    vbRetry = 4,
    vbIgnore = 5,
    vbYes = 6,
    vbNo = 7
};

struct MsgBoxRequest {
    std::string sPrompt;
    int32_t nStyle = vbOKOnly; // buttons | icon
    std::string sTitle;

    int32_t Buttons() const { return nStyle & 0x0F; }
    int32_t Icon() const { return nStyle & 0x70; }
};

class Backend {
public:
    virtual ~Backend() = default;

    // Peers: a form has loaded (its controls are all placed) or unloaded.
    virtual void FormLoaded(Form& p_frm) = 0;
    virtual void FormUnloaded(Form& p_frm) = 0;
    // Modeless show and hide of a loaded form.
    virtual void ShowForm(Form& p_frm) = 0;
    virtual void HideForm(Form& p_frm) = 0;
    // Runs the form modally; returns after the form has unloaded.
    virtual void ShowModal(Form& p_frm) = 0;
    // Shows the menu at the pointer; a chosen item's Click runs before this returns.
    virtual void PopupMenu(Form& p_frm, Menu& p_mn) = 0;
    // Modal; answers the button pressed (EMsgBoxResult).
    virtual int32_t MsgBox(const MsgBoxRequest& p_oRequest) = 0;
    // The file-open dialog; true when the user chose a file (written to its FileName).
    virtual bool ShowOpen(FileDialog& p_dlg) = 0;
    // The program changed a setting of a control, form or menu: push it to the peer. The
    // setting is the member's name ("Caption", "Width", "ColumnHeaders", "ListItems", ...).
    virtual void ControlChanged(Control& p_ctl, std::string_view p_sSetting) = 0;
    virtual void FormChanged(Form& p_frm, std::string_view p_sSetting) = 0;
    virtual void MenuChanged(Menu& p_mn, std::string_view p_sSetting) = 0;
    // The width in twips that shows the caption and every text of a list's column (1 to
    // its header count) whole, as the list draws them; below 0 when the backend cannot tell.
    virtual float ColumnFitWidth(Control& p_oList, int32_t p_nColumn) {
        (void)p_oList;
        (void)p_nColumn;
        return -1.0f;
    }
};

// The current backend. Until a host installs one, a backend without a user is current:
// peers and changes are ignored, and whatever needs a user raises a clear error.
Backend& CurrentBackend();
// Installs a backend (none restores the one without a user); answers the one it replaced.
Backend* SetBackend(Backend* p_pBackend);

// Installs a backend for a scope and restores the previous one after it.
class ScopedBackend {
public:
    explicit ScopedBackend(Backend& p_oBackend) : m_pPrevious(SetBackend(&p_oBackend)) {}
    ~ScopedBackend() { SetBackend(m_pPrevious); }
    ScopedBackend(const ScopedBackend&) = delete;
    ScopedBackend& operator=(const ScopedBackend&) = delete;

private:
    Backend* m_pPrevious;
};

} // namespace kx::forms

#pragma GCC visibility pop
