/*
 * Shows a CommandButton as a QPushButton: ApplyOwn carries the control's settings to the widget,
 * and a click goes back through User to the control, which takes the focus and does the work.
 */
#include <kolvex/qt/internal/ButtonPeer.h>

#include <QIcon>
#include <QPixmap>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

ButtonPeer::ButtonPeer(QtBackend& p_oBackend, forms::CommandButton& p_bt, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_bt, new QPushButton(p_wParent)), m_bt(p_bt),
      m_wButton(static_cast<QPushButton*>(Widget())) {
    m_wButton->setAutoDefault(false);
    QObject::connect(m_wButton, &QPushButton::clicked, Context(), [this] {
        // A local, so that the delivered code does not reach through this peer, which a click
        // handler may destroy.
        forms::CommandButton& bt = m_bt;
        User([&bt] {
            bt.SetFocus();
            bt.Click();
        });
    });
}

void ButtonPeer::ApplyOwn(std::string_view p_sSetting) {
    bool all = p_sSetting.empty();
    if (all || p_sSetting == "Caption") {
        m_wButton->setText(ToQString(m_bt.Caption()));
    }
    if (all || p_sSetting == "Style" || p_sSetting == "Picture") {
        // With any other style the image is null, which clears an icon set earlier.
        QImage img = m_bt.Style() == forms::vbButtonGraphical ? ImageOf(m_bt.GetPicture().get()) : QImage();
        m_wButton->setIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
        if (!img.isNull()) {
            m_wButton->setIconSize(img.size());
        }
    }
    if (all || p_sSetting == "Default") {
        m_wButton->setDefault(m_bt.Default() != 0);
    }
}

} // namespace kx::qt
