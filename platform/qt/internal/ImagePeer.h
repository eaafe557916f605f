#pragma once
// An image control as a QLabel showing the picture, at its own size or stretched.

#include <QLabel>

#include <kolvex/forms/Image.h>
#include <kolvex/qt/internal/ControlPeer.h>

namespace kx::qt {

class ImagePeer final : public ControlPeer {
public:
    ImagePeer(QtBackend& p_oBackend, forms::Image& p_img, QWidget* p_wParent);

protected:
    void ApplyOwn(std::string_view p_sSetting) override;

private:
    forms::Image& m_img;
    QLabel* m_wLabel;
};

} // namespace kx::qt
