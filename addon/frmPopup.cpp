#include "addon/frmPopup.h"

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
    // The field chooser comes with the add-on's dialog.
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
