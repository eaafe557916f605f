/*
 * Shows a Form as a FormWindow, either a top-level window or a child inside another widget. Apply
 * takes single settings; those that change the border or buttons redo the window flags and then
 * the size, because both follow BorderStyle. PlaceOnce sets the starting position of a top-level
 * window a single time, with PlacedOn working out the point. The peer owns the window and deletes
 * it when it goes itself.
 */
#include <kolvex/qt/internal/FormPeer.h>

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QScreen>

#include <kolvex/forms/Form.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

FormPeer::FormPeer(QtBackend& p_oBackend, forms::Form& p_frm, QWidget* p_wParent)
    : m_oBackend(p_oBackend), m_frm(p_frm), m_wWindow(new FormWindow(p_oBackend, p_frm, p_wParent)) {
    m_wWindow->setAttribute(Qt::WA_DeleteOnClose, false);
    m_wWindow->setAutoFillBackground(true);
}

FormPeer::~FormPeer() {
    // A modal wait still running for this form is told to end, or its loop would go on without the
    // form.
    if (m_pModalLoop != nullptr) {
        m_pModalLoop->quit();
    }
    if (m_wWindow) {
        m_wWindow->Detach();
        m_wWindow->hide();
        // Deleted later, not at once, since the form may be unloading inside one of this window's
        // own event handlers.
        m_wWindow->deleteLater();
    }
}

bool FormPeer::IsDialog() const {
    const int16_t border = m_frm.BorderStyle();
    return border == forms::vbFixedDialog || border == forms::vbFixedToolWindow || border == forms::vbSizableToolWindow;
}

void FormPeer::ApplyAll() {
    ApplyFlags();
    Apply("Caption");
    Apply("Icon");
    ApplySize();
}

void FormPeer::Apply(std::string_view p_sSetting) {
    if (!m_wWindow) {
        return;
    }
    if (p_sSetting == "Caption") {
        m_wWindow->setWindowTitle(ToQString(m_frm.Caption()));
    } else if (p_sSetting == "Icon") {
        QImage img = ImageOf(m_frm.Icon().get());
        m_wWindow->setWindowIcon(img.isNull() ? QIcon() : QIcon(QPixmap::fromImage(img)));
    } else if (p_sSetting == "ClientWidth" || p_sSetting == "ClientHeight") {
        ApplySize();
    } else if (p_sSetting == "BorderStyle" || p_sSetting == "ControlBox" || p_sSetting == "MinButton" ||
               p_sSetting == "MaxButton" || p_sSetting == "ShowInTaskbar") {
        ApplyFlags();
        ApplySize();
    } else if (p_sSetting == "Visible" && !m_wWindow->isWindow()) {
        m_wWindow->setVisible(m_frm.Visible() != 0);
    }
}

// Builds the whole flag set from the form's settings. A fixed dialog with a control box, for
// instance, gets Dialog, title, system menu and close button, but no minimize or maximize button
// even if the form asks for them.
void FormPeer::ApplyFlags() {
    if (!m_wWindow->isWindow()) {
        return;
    }
    int16_t border = m_frm.BorderStyle();
    Qt::WindowFlags flags;
    switch (border) {
    case forms::vbFixedToolWindow:
    case forms::vbSizableToolWindow:
        flags = Qt::Tool;
        break;
    case forms::vbFixedDialog:
        flags = Qt::Dialog;
        break;
    default:
        flags = m_frm.ShowInTaskbar() != 0 ? Qt::Window : Qt::Dialog;
        break;
    }
    if (border == forms::vbBSNone) {
        flags |= Qt::FramelessWindowHint;
    } else {
        // CustomizeWindowHint turns off Qt's default decorations, so that only the buttons added
        // below are asked for.
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (m_frm.ControlBox() != 0) {
            flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
            const bool dialogLike = IsDialog();
            if (!dialogLike && m_frm.MinButton() != 0) {
                flags |= Qt::WindowMinimizeButtonHint;
            }
            if (!dialogLike && m_frm.MaxButton() != 0) {
                flags |= Qt::WindowMaximizeButtonHint;
            }
        }
    }
    // Setting equal flags again would hide and reshow the window for nothing.
    if (m_wWindow->windowFlags() != flags) {
        bool shown = m_wWindow->isVisible();
        m_wWindow->setWindowFlags(flags); // hides the window
        if (shown) {
            m_wWindow->show();
        }
    }
}

void FormPeer::ApplySize() {
    QSize size(std::max(1, PixelsFromTwips(m_frm.ClientWidth())), std::max(1, PixelsFromTwips(m_frm.ClientHeight())));
    int16_t border = m_frm.BorderStyle();
    bool sizable = border == forms::vbSizable || border == forms::vbSizableToolWindow;
    if (m_wWindow->isWindow() && !sizable) {
        m_wWindow->setFixedSize(size);
    } else {
        // An earlier fixed size left both limits equal, and resize would be held to them; they are
        // lifted first.
        m_wWindow->setMinimumSize(0, 0);
        m_wWindow->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        m_wWindow->resize(size);
    }
}

void FormPeer::PlaceOnce() {
    if (m_bPlaced || !m_wWindow || !m_wWindow->isWindow()) {
        return;
    }
    // Marked before the place is known, so a form left to the window manager, or without a valid
    // area, is not tried again.
    m_bPlaced = true;
    QWidget* owner = m_oBackend.OwnerWindow(m_wWindow);
    QRect area;
    switch (m_frm.StartUpPosition()) {
    case forms::vbStartUpOwner:
        if (owner != nullptr) {
            area = owner->frameGeometry();
            break;
        }
        [[fallthrough]];
    case forms::vbStartUpScreen:
        if (QScreen* s = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen()) {
            area = s->availableGeometry();
        }
        break;
    default:
        return; // the window manager places it
    }
    // With neither an owner nor a screen the area stays empty, and the window is not moved.
    if (!area.isValid()) {
        return;
    }
    m_wWindow->move(PlacedOn(area, m_wWindow->size(), owner));
}

// Centres the window, frame included, on the area. Example: an owner at (104, 130) of 400 x 300
// with its frame at (100, 100) of 408 x 334 gives margins 4, 30, 4, 4. A 200 x 100 window then
// counts as 208 x 134, and centred on that frame its top left is (200, 200), before WholeOn fits
// it to the screen.
QPoint PlacedOn(const QRect& p_rArea, const QSize& p_oSize, const QWidget* p_wOwner) {
    // The frame the window manager will put round it, as far as it is known before the
    // window is shown: the owner's.
    QMargins frame;
    if (p_wOwner != nullptr) {
        const QRect inner = p_wOwner->geometry();
        const QRect outer = p_wOwner->frameGeometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    QScreen* screen = QGuiApplication::screenAt(p_rArea.center());
    // The centre can fall outside every screen, as in a gap between two monitors.
    if (screen == nullptr) {
        screen = p_wOwner != nullptr ? p_wOwner->screen() : QGuiApplication::primaryScreen();
    }
    QRect r(QPoint(0, 0), p_oSize.grownBy(frame));
    r.moveCenter(p_rArea.center());
    if (screen != nullptr) {
        r = WholeOn(r, screen->availableGeometry());
    }
    return r.topLeft(); // a window's place is that of its frame
}

} // namespace kx::qt
