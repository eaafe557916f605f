#pragma once
// A frame as a QGroupBox; the controls it holds are its child widgets, placed relative to it.

#include <QGroupBox>

#include <kolvex/forms/Frame.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class FramePeer final : public ControlPeer {
public:
    FramePeer(QtBackend& p_oBackend, forms::Frame& p_fra, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::Frame& m_fra;
    QGroupBox* m_wBox;
};

} // namespace kx::qt
