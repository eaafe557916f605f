#pragma once
// An option button as a QRadioButton; the run time keeps the group, so Qt's own exclusive
// groups are off and the buttons always show the run time's values.

#include <QRadioButton>

#include <kolvex/forms/OptionButton.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class OptionPeer final : public ControlPeer {
public:
    OptionPeer(QtBackend& p_oBackend, forms::OptionButton& p_opt, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::OptionButton& m_opt;
    QRadioButton* m_wRadio;
};

} // namespace kx::qt
