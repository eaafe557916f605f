#pragma once
// The peer of one control: its widget, and the two directions between them. The program's
// changes reach the widget through Apply, under the peer's re-entrancy guard, so the
// widget's signals during a write are never taken for the user's; what the user does enters
// the run time through the control's peer calls, at the edge (nothing thrown goes into Qt).
// The widget belongs to the form's window; a peer that goes leaves it to the window.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/Peer.h>
#include <kolvex/qt/QtBackend.h>

namespace kx::qt {

class [[gnu::visibility("hidden")]] ControlPeer : public forms::Peer {
public:
    ControlPeer(QtBackend& p_oBackend, forms::Control& p_ctl, QWidget* p_wWidget);
    // The peer of a widget the program made and owns (a header it adopted): its place, size,
    // font and visibility stay the program's, only the control's own settings reach it, and
    // it keeps its name and takes no part in the forms' key and focus routing.
    struct Adopted {};
    ControlPeer(QtBackend& p_oBackend, forms::Control& p_ctl, QWidget* p_wWidget, Adopted);
    ~ControlPeer() override;
    ControlPeer(const ControlPeer&) = delete;
    ControlPeer& operator=(const ControlPeer&) = delete;

    forms::Control& GetControl() const { return m_ctl; }
    QWidget* Widget() const { return m_wWidget; }
    // Where the controls this one holds sit (a frame's or user control's own widget).
    virtual QWidget* Inside() const { return m_wWidget; }

    // Pushes a setting (the member's name) to the widget; every setting after creation.
    void Apply(std::string_view p_sSetting);
    void ApplyAll();

    // A key with a character code typed while the control has the focus (Enter and Escape
    // go to the form first): runs the control's KeyPress; true when the widget must not
    // see the key any more.
    virtual bool TypedKey(int16_t p_nKeyAscii);
    // A key pressed while the control has the focus, for a control that takes KeyDown: runs
    // it; true when it took the key, which then goes no further.
    virtual bool PressedKey(int16_t p_nKeyCode, int16_t p_nShift);

    // The peer of the widget or of the nearest widget around it that has one.
    static ControlPeer* Of(const QObject* p_pObject);

protected:
    // The setting of the control's own kind; an empty name asks for all of them.
    virtual void ApplyOwn(std::string_view p_sSetting) {}
    // Runs a user action through the run time at the edge; false when the peer went
    // meanwhile (the form unloaded), so the caller touches nothing of it any more.
    bool User(const std::function<void()>& p_fn);
    bool Applying() const { return m_nApplying > 0; }
    // The context of the peer's connections and event filters: they end with the peer.
    QObject* Context() { return &m_oContext; }
    // The backend's side for its peers (internal/QtBackendImpl.h).
    QtBackend::Impl& Backend() const;

private:
    QtBackend& m_oBackend;
    forms::Control& m_ctl;
    QPointer<QWidget> m_wWidget;
    const QObject* m_pKey; // the widget's entry in the table of peers
    QObject m_oContext;
    int m_nApplying = 0;
    bool m_bAdopted = false;
    std::shared_ptr<int> m_oLife = std::make_shared<int>(0);
};

} // namespace kx::qt
