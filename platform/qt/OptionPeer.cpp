/*
 * Shows an option button as a QRadioButton: a click goes to UserClick through User, and the
 * control's caption and value come back through ApplyOwn.
 */
#include <kolvex/qt/internal/OptionPeer.h>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

OptionPeer::OptionPeer(QtBackend& p_oBackend, forms::OptionButton& p_opt, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_opt, new QRadioButton(p_wParent)), m_opt(p_opt),
      m_wRadio(static_cast<QRadioButton*>(Widget())) {
    // Qt would otherwise uncheck the other radio buttons of the same parent by itself, past the
    // controls' own values.
    m_wRadio->setAutoExclusive(false);
    QObject::connect(m_wRadio, &QRadioButton::clicked, Context(), [this] {
        forms::OptionButton& opt = m_opt;
        if (User([&opt] { opt.UserClick(); })) {
            Apply("Value"); // a click on a chosen button leaves it chosen
        }
    });
}

void OptionPeer::ApplyOwn(std::string_view p_sSetting) {
    if (p_sSetting.empty() || p_sSetting == "Caption") {
        m_wRadio->setText(ToQString(m_opt.Caption()));
    }
    m_wRadio->setChecked(m_opt.Value() != 0);
}

} // namespace kx::qt
