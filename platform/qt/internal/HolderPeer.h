#pragma once
// A user control as a plain widget holding the widgets of its own controls; one without
// controls of its own has no widget (it draws nothing and takes no clicks from the form).

#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class HolderPeer final : public ControlPeer {
public:
    HolderPeer(QtBackend& p_oBackend, forms::Control& p_ctl, QWidget* p_wWidget)
        : ControlPeer(p_oBackend, p_ctl, p_wWidget) {}
};

} // namespace kx::qt
