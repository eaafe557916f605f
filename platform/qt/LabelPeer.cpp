/*
 * Shows a label's caption in a word-wrapped QLabel at the top left, rewriting the text on a full
 * apply (an empty setting name) or a caption change.
 */
#include <kolvex/qt/internal/LabelPeer.h>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

LabelPeer::LabelPeer(QtBackend& p_oBackend, forms::Label& p_lbl, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_lbl, new QLabel(p_wParent)), m_lbl(p_lbl), m_wLabel(static_cast<QLabel*>(Widget())) {
    m_wLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_wLabel->setWordWrap(true);
}

void LabelPeer::ApplyOwn(std::string_view p_sSetting) {
    if (p_sSetting.empty() || p_sSetting == "Caption") {
        m_wLabel->setText(ToQString(m_lbl.Caption()));
    }
}

} // namespace kx::qt
