/*
 * Shows a CheckBox as a QCheckBox, with the control's Value as the one that counts. Qt toggles the
 * box by itself on a click, so a click or a typed space goes to the control and its Value is then
 * written back to the widget.
 */
#include <kolvex/qt/internal/CheckBoxPeer.h>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

CheckBoxPeer::CheckBoxPeer(QtBackend& p_oBackend, forms::CheckBox& p_chk, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_chk, new QCheckBox(p_wParent)), m_chk(p_chk),
      m_wCheck(static_cast<QCheckBox*>(Widget())) {
    m_wCheck->setTristate(false);
    QObject::connect(m_wCheck, &QCheckBox::clicked, Context(), [this] {
        if (Applying()) {
            return;
        }
        forms::CheckBox& chk = m_chk;
        if (User([&chk] { chk.UserClick(); })) {
            Apply("Value");
        }
    });
}

bool CheckBoxPeer::TypedKey(int16_t p_nKeyAscii) {
    int16_t key = p_nKeyAscii;
    forms::CheckBox& chk = m_chk;
    if (!User([&] { chk.KeyPress(key); })) {
        return true;
    }
    // Tests the key as typed: a handler that sets it to 0 still does not let the space through to
    // Qt.
    if (p_nKeyAscii == 32) {
        Apply("Value");
        return true; // the run time ticked it: Qt must not toggle it again
    }
    return key != p_nKeyAscii;
}

void CheckBoxPeer::ApplyOwn(std::string_view p_sSetting) {
    if (p_sSetting.empty() || p_sSetting == "Caption") {
        m_wCheck->setText(ToQString(m_chk.Caption()));
    }
    // Done on every call, whatever the setting; Apply("Value") relies on this.
    const Qt::CheckState state = m_chk.Value() == forms::vbChecked   ? Qt::Checked
                                 : m_chk.Value() == forms::vbGrayed ? Qt::PartiallyChecked
                                                                    : Qt::Unchecked;
    if (m_wCheck->checkState() != state) {
        m_wCheck->setCheckState(state);
    }
}

} // namespace kx::qt
