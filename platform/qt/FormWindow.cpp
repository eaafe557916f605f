#include <kolvex/qt/internal/FormWindow.h>

#include <QCloseEvent>

#include <kolvex/forms/Form.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

FormWindow::FormWindow(QtBackend& p_oBackend, forms::Form& p_frm, QWidget* p_wParent)
    : QWidget(p_wParent), m_oBackend(p_oBackend), m_pForm(&p_frm) {
    setObjectName(ToQString(p_frm.Name()));
    // The controls' own font, set once here: a control with it inherits it and sets none of
    // its own (each font set on a widget restyles it and everything in it). Windows opened
    // from this one (menus, dialogs) keep the application's.
    setFont(DefaultControlFont());
}

void FormWindow::closeEvent(QCloseEvent* p_pEvent) {
    // The window goes only when its form unloads (its peer then hides and deletes it). The
    // close is taken when the form did unload, so that the application's quit, which closes
    // every window first, goes on.
    p_pEvent->ignore();
    if (m_pForm != nullptr && m_pForm->IsLoaded()) {
        auto keep = std::static_pointer_cast<forms::Form>(m_pForm->shared_from_this());
        m_oBackend.Deliver([keep] { keep->UserClose(); });
        if (!keep->IsLoaded()) {
            p_pEvent->accept();
        }
    }
}

} // namespace kx::qt
