/*
 * Passes the file-open request to the current backend, serves the dialog's settings to late-bound
 * callers and captures them for the form's design.
 */
#include <kolvex/forms/FileDialog.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Backend.h>

namespace kx::forms {

void FileDialog::ShowOpen() {
    ObjectRef keep = weak_from_this().lock();
    // The backend call stands first, so the dialog runs whatever CancelError says; a false answer
    // becomes error 32755 only when that flag is non-zero.
    if (!CurrentBackend().ShowOpen(*this) && m_bCancelError != 0) {
        RaiseRunTime(32755, "Cancel was selected.", "CommonDialog");
    }
}

const MemberTable& FileDialog::Members() const {
    using B = Bind<FileDialog>;
    static const MemberTable table{
        ControlMembers(),
        {
            B::Prop("InitDir", &FileDialog::InitDir, &FileDialog::SetInitDir),
            B::Prop("FileName", &FileDialog::FileName, &FileDialog::SetFileName),
            B::Prop("DialogTitle", &FileDialog::DialogTitle, &FileDialog::SetDialogTitle),
            B::Prop("Filter", &FileDialog::Filter, &FileDialog::SetFilter),
            B::BoolProp("CancelError", &FileDialog::CancelError, &FileDialog::SetCancelError),
            B::Method("ShowOpen", [](FileDialog& d) { d.ShowOpen(); }),
        }};
    return table;
}

std::function<void()> FileDialog::DesignRestorer() {
    // The values are copied now, but this stays a bare pointer, so the callable must not outlive
    // the dialog.
    return [this, base = Control::DesignRestorer(), dir = m_sInitDir, file = m_sFileName, title = m_sDialogTitle, filter = m_sFilter, cancelError = m_bCancelError] {
        base();
        m_sInitDir = dir;
        m_sFileName = file;
        m_sDialogTitle = title;
        m_sFilter = filter;
        m_bCancelError = cancelError;
    };
}

} // namespace kx::forms
