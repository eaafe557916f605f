/*
 * Owns a one-item popup menu and turns a click on it into a complete run of the field chooser.
 * Popup shows the menu; the click handler passes the stored model and texts to a new dialog, waits
 * for it, and then notifies the sink. The properties must therefore be set before Popup is called.
 */
#include "addon/frmPopup.h"

#include "addon/frmFieldChooser.h"

namespace kolvex {

frmPopup::frmPopup() : Form("frmPopup") {
    SetCaption("Temporary");
    m_mnListPopUp = AddMenu("mnListPopUp", "mnListPopUp");
    m_miFieldChooser = m_mnListPopUp->AddItem("miFieldChooser", "Field Chooser...");
    m_miFieldChooser->OnClick = [this] { miFieldChooser_Click(); };
}

void frmPopup::Popup() {
    if (!m_sPopupCaption.empty()) {
        m_miFieldChooser->SetCaption(m_sPopupCaption);
    }
    PopupMenu(*m_mnListPopUp);
}

void frmPopup::miFieldChooser_Click() {
    // A dialog serves one use: a fresh one per click, released when this returns.
    auto dlg = std::make_shared<frmFieldChooser>();
    // The dialog shares this collection rather than a copy, so confirmed edits are already in the
    // owner's model when RefreshList is raised.
    dlg->SetColumns(m_oColumns);
    if (!m_sPopupCaption.empty()) {
        dlg->SetCaption(m_sPopupCaption);
    }
    if (!m_sPopupCancelButton.empty()) {
        dlg->btCancel->SetCaption(m_sPopupCancelButton);
    }
    if (!m_sPopupOkButton.empty()) {
        dlg->btOk->SetCaption(m_sPopupOkButton);
    }
    // Blocks until the dialog closes, so captions are set beforehand; dlg keeps the object alive
    // for reading the result.
    dlg->Show(kx::forms::vbModal);
    if (dlg->IsCancaled() == kx::vbFalse) {
        // Without a sink, the edits stand but nobody is notified.
        if (Events* sink = m_oEvents.EventSink()) {
            sink->RefreshList();
        }
    }
}

const kx::MemberTable& frmPopup::ClassMembers() {
    using B = kx::Bind<frmPopup>;
    static const kx::MemberTable table(
        FormMembers(),
        {
            B::Prop("Columns", &frmPopup::Columns, &frmPopup::SetColumns).Params(" As LColumns"),
            B::Prop("PopupCaption", &frmPopup::PopupCaption, &frmPopup::SetPopupCaption).Params(" As String"),
            B::Prop("PopupCancelButton", &frmPopup::PopupCancelButton, &frmPopup::SetPopupCancelButton)
                .Params(" As String"),
            B::Prop("PopupOkButton", &frmPopup::PopupOkButton, &frmPopup::SetPopupOkButton)
                .Params(" As String"),
            B::Method("Popup", &frmPopup::Popup).Params("()"),
        });
    return table;
}

} // namespace kolvex
