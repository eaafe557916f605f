#pragma once
// A check box as a QCheckBox that always shows the run time's value: a click or Space goes
// to the run time, which ticks or unticks it.

#include <QCheckBox>

#include <kolvex/forms/CheckBox.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class CheckBoxPeer final : public ControlPeer {
public:
    CheckBoxPeer(QtBackend& p_oBackend, forms::CheckBox& p_chk, QWidget* p_wParent);

    bool TypedKey(int16_t p_nKeyAscii) override;

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::CheckBox& m_chk;
    QCheckBox* m_wCheck;
};

} // namespace kx::qt
