#pragma once
// A command button as a QPushButton: its caption, or in graphical style its picture too.

#include <QPushButton>

#include <kolvex/forms/CommandButton.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class ButtonPeer final : public ControlPeer {
public:
    ButtonPeer(QtBackend& p_oBackend, forms::CommandButton& p_bt, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::CommandButton& m_bt;
    QPushButton* m_wButton;
};

} // namespace kx::qt
