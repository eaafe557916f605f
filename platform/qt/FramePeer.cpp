/*
 * Shows a Frame as a QGroupBox; only the caption, its title, is handled here, and other settings
 * are left to ControlPeer.
 */
#include <kolvex/qt/internal/FramePeer.h>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

FramePeer::FramePeer(QtBackend& p_oBackend, forms::Frame& p_fra, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_fra, new QGroupBox(p_wParent)), m_fra(p_fra),
      m_wBox(static_cast<QGroupBox*>(Widget())) {}

void FramePeer::ApplyOwn(std::string_view p_sSetting) {
    if (p_sSetting.empty() || p_sSetting == "Caption") {
        m_wBox->setTitle(ToQString(m_fra.Caption()));
    }
}

} // namespace kx::qt
