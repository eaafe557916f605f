/*
 * Shows a ComboBox as a QComboBox. A pick or typed text goes to the control first; after a pick,
 * or when the control does not take the text, its own state is put back in the widget.
 */
#include <kolvex/qt/internal/ComboBoxPeer.h>

#include <QLineEdit>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

ComboBoxPeer::ComboBoxPeer(QtBackend& p_oBackend, forms::ComboBox& p_cmb, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_cmb, new QComboBox(p_wParent)), m_cmb(p_cmb),
      m_wCombo(static_cast<QComboBox*>(Widget())) {
    // Otherwise Return could add the typed text to the widget's list, whose indexes would no
    // longer match the control's.
    m_wCombo->setInsertPolicy(QComboBox::NoInsert);
    QObject::connect(m_wCombo, &QComboBox::activated, Context(), [this](int p_nIndex) {
        if (Applying()) {
            return;
        }
        forms::ComboBox& cmb = m_cmb;
        if (User([&] {
                cmb.SetFocus();
                cmb.UserPick(p_nIndex);
            })) {
            Apply("ListIndex");
        }
    });
}

void ComboBoxPeer::ConnectEdit() {
    if (QLineEdit* edit = m_wCombo->lineEdit()) {
        QObject::connect(edit, &QLineEdit::textEdited, Context(), [this](const QString& p_s) {
            if (Applying()) {
                return;
            }
            forms::ComboBox& cmb = m_cmb;
            bool taken = false;
            if (User([&] { taken = cmb.UserSetText(FromQString(p_s)); }) && !taken) {
                Apply("Text");
            }
        });
    }
}

void ComboBoxPeer::ApplyOwn(std::string_view p_sSetting) {
    bool all = p_sSetting.empty();
    if (all || p_sSetting == "Style") {
        bool editable = m_cmb.Style() != forms::vbComboDropdownList;
        if (m_wCombo->isEditable() != editable) {
            m_wCombo->setEditable(editable);
            // Qt makes a new line edit each time the box becomes editable, so the signal is
            // connected anew; a list-only box has none and is left alone.
            ConnectEdit();
        }
    }
    if (all || p_sSetting == "Style" || p_sSetting == "List") {
        m_wCombo->clear();
        for (int32_t i = 0; i < m_cmb.ListCount(); ++i) {
            m_wCombo->addItem(ToQString(m_cmb.List(i)));
        }
    }
    m_wCombo->setCurrentIndex(m_cmb.ListIndex());
    if (m_wCombo->isEditable()) {
        // Must follow setCurrentIndex, which puts the item's own text into the edit.
        m_wCombo->setEditText(ToQString(m_cmb.Text()));
    }
}

} // namespace kx::qt
