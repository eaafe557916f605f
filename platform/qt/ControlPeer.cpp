/*
 * Ties a control to the Qt widget that shows it. Apply carries one setting from the control to the
 * widget and hands those it does not know to the derived peer's ApplyOwn; user actions go the
 * other way, through User. A table from widgets to peers lets Of find the peer for a Qt object. An
 * adopted widget belongs to the program, so it is not entered there and gets only ApplyOwn.
 */
#include <kolvex/qt/internal/ControlPeer.h>

#include <QApplication>
#include <QHash>

#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/QtConvert.h>

namespace kx::qt {

namespace {
// The peers by their widgets, for the key and focus routing (the GUI thread only).
QHash<const QObject*, ControlPeer*>& Peers() {
    static QHash<const QObject*, ControlPeer*> peers;
    return peers;
}

// A count, not a flag, so that nested calls work: 0, 1, 2, back to 1, and only the outermost end
// brings it to 0.
struct Guard {
    int& n;
    explicit Guard(int& p_n) : n(p_n) { ++n; }
    ~Guard() { --n; }
};
} // namespace

ControlPeer::ControlPeer(QtBackend& p_oBackend, forms::Control& p_ctl, QWidget* p_wWidget)
    : m_oBackend(p_oBackend), m_ctl(p_ctl), m_wWidget(p_wWidget), m_pKey(p_wWidget) {
    if (p_wWidget != nullptr) {
        p_wWidget->setObjectName(ToQString(p_ctl.Name()));
        Peers().insert(p_wWidget, this);
        // A widget that goes before its peer (its window deleted) leaves no entry behind
        // that a later widget at the same address could be taken for.
        const QObject* key = p_wWidget;
        QObject::connect(p_wWidget, &QObject::destroyed, &m_oContext, [key] { Peers().remove(key); });
    }
}

ControlPeer::ControlPeer(QtBackend& p_oBackend, forms::Control& p_ctl, QWidget* p_wWidget, Adopted)
    : m_oBackend(p_oBackend), m_ctl(p_ctl), m_wWidget(p_wWidget), m_pKey(nullptr), m_bAdopted(true) {}

ControlPeer::~ControlPeer() {
    if (m_pKey != nullptr) {
        // The key may be the address of a widget already gone, so it is only looked up, and only
        // this peer's own entry is erased.
        if (auto it = Peers().find(m_pKey); it != Peers().end() && it.value() == this) {
            Peers().erase(it);
        }
    }
}

// Climbs from the object to the nearest ancestor with a peer. The climb ends at the first window,
// after looking that window up too, so a dialog does not find a peer of its parent window.
ControlPeer* ControlPeer::Of(const QObject* p_pObject) {
    for (const QObject* o = p_pObject; o != nullptr; o = o->parent()) {
        if (auto it = Peers().constFind(o); it != Peers().constEnd()) {
            return it.value();
        }
        if (o->isWidgetType() && static_cast<const QWidget*>(o)->isWindow()) {
            break;
        }
    }
    return nullptr;
}

void ControlPeer::Apply(std::string_view p_sSetting) {
    if (!m_wWidget) {
        return;
    }
    Guard guard(m_nApplying);
    QWidget* w = m_wWidget;
    if (m_bAdopted) {
        ApplyOwn(p_sSetting);
    } else if (p_sSetting == "Left" || p_sSetting == "Top" || p_sSetting == "Width" || p_sSetting == "Height") {
        // The four go together, so a change of any one sets the whole geometry, and ApplyAll needs
        // only "Left".
        w->setGeometry(PixelsFromTwips(m_ctl.Left()), PixelsFromTwips(m_ctl.Top()),
                       std::max(0, PixelsFromTwips(m_ctl.Width())), std::max(0, PixelsFromTwips(m_ctl.Height())));
    } else if (p_sSetting == "Enabled") {
        w->setEnabled(m_ctl.Enabled() != 0);
    } else if (p_sSetting == "Visible") {
        w->setVisible(m_ctl.Visible() != 0);
    } else if (p_sSetting == "Font") {
        // A font the widget has already from around it (its form's) is not set again.
        const QFont f = FontOf(m_ctl, QApplication::font());
        if (w->testAttribute(Qt::WA_SetFont) || w->font() != f) {
            w->setFont(f);
        }
    } else if (p_sSetting == "AccessibleName") {
        w->setAccessibleName(ToQString(m_ctl.AccessibleName()));
    } else {
        ApplyOwn(p_sSetting);
    }
}

void ControlPeer::ApplyAll() {
    if (m_bAdopted) {
        if (m_wWidget) {
            Guard guard(m_nApplying);
            ApplyOwn({});
        }
        return;
    }
    Apply("Left");
    Apply("Enabled");
    Apply("Font");
    Apply("AccessibleName");
    if (m_wWidget) {
        Guard guard(m_nApplying);
        ApplyOwn({});
    }
    // Last, so that the widget does not appear before its other settings are in place.
    Apply("Visible");
}

bool ControlPeer::PressedKey(int16_t p_nKeyCode, int16_t p_nShift) {
    int16_t key = p_nKeyCode;
    forms::Control& ctl = m_ctl;
    bool alive = User([&] { ctl.KeyDown(key, p_nShift); });
    return !alive || key == 0;
}

// True when Qt must not handle the key. Any change by the handler counts: 97 turned into 65
// returns true, whereas PressedKey looks only for 0.
bool ControlPeer::TypedKey(int16_t p_nKeyAscii) {
    int16_t key = p_nKeyAscii;
    forms::Control& ctl = m_ctl;
    bool alive = User([&] { ctl.KeyPress(key); });
    return !alive || key != p_nKeyAscii;
}

QtBackend::Impl& ControlPeer::Backend() const {
    return QtBackend::Impl::Of(m_oBackend);
}

// Runs a user action that may destroy this peer. The weak pointer is a local and outlives it; on
// false the caller must not touch any member.
bool ControlPeer::User(const std::function<void()>& p_fn) {
    std::weak_ptr<int> life = m_oLife;
    m_oBackend.Deliver(p_fn);
    return !life.expired();
}

} // namespace kx::qt
