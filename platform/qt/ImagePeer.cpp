/*
 * Shows a form's image control in a QLabel; ApplyOwn writes picture, stretch and border together
 * whichever setting changed.
 */
#include <kolvex/qt/internal/ImagePeer.h>

#include <QPixmap>

#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

ImagePeer::ImagePeer(QtBackend& p_oBackend, forms::Image& p_img, QWidget* p_wParent)
    : ControlPeer(p_oBackend, p_img, new QLabel(p_wParent)), m_img(p_img), m_wLabel(static_cast<QLabel*>(Widget())) {
    m_wLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void ImagePeer::ApplyOwn(std::string_view p_sSetting) {
    QImage img = ImageOf(m_img.GetPicture().get());
    // Without a picture an empty pixmap is set, so that an earlier one does not stay.
    m_wLabel->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
    m_wLabel->setScaledContents(m_img.Stretch() != 0);
    m_wLabel->setFrameShape(m_img.BorderStyle() != 0 ? QFrame::Box : QFrame::NoFrame);
}

} // namespace kx::qt
