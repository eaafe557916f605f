#pragma once
// A combo box as a QComboBox: editable for a drop-down combo, a pick list for style 2.

#include <QComboBox>

#include <kolvex/forms/ComboBox.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class ComboBoxPeer final : public ControlPeer {
public:
    ComboBoxPeer(QtBackend& p_oBackend, forms::ComboBox& p_cmb, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    void ConnectEdit();

    forms::ComboBox& m_cmb;
    QComboBox* m_wCombo;
};

} // namespace kx::qt
