#pragma once
// The peer of a form: its window with the border, buttons, caption, icon and client size
// the form's settings give, placed at its start-up position when first shown; a page shown
// inside a tab strip is a child widget of the strip instead.

#include <string_view>

#include <QEventLoop>
#include <QPointer>

#include <kolvex/forms/Peer.h>
#include <kolvex/qt/QtBackend.h>
#include <kolvex/qt/internal/FormWindow.h>
#include <kolvex/qt/internal/QtConvert.h> // WholeOn

namespace kx::forms {
class Form;
}

namespace kx::qt {

// Where a window of that client size goes (its frame's top left corner): centred on the
// area, then whole on the screen there.
QPoint PlacedOn(const QRect& p_rArea, const QSize& p_oSize, const QWidget* p_wOwner);

class [[gnu::visibility("hidden")]] FormPeer final : public forms::Peer {
public:
    FormPeer(QtBackend& p_oBackend, forms::Form& p_frm, QWidget* p_wParent);
    // Hides the window and lets Qt delete it once the event that unloaded the form is done.
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    FormWindow* Window() const { return m_wWindow; }
    // A window of a dialog's border (fixed dialog, tool window): owned by the one it opens over.
    bool IsDialog() const;
    void Apply(std::string_view p_sSetting);
    void ApplyAll();
    // Puts the window where its start-up position says, the first time it is shown: centred
    // on its owner (the window it opens over) or the screen, then moved to lie whole on
    // that screen's available area.
    void PlaceOnce();

    // The nested loop of a modal show, which the form's unloading ends.
    QEventLoop* ModalLoop() const { return m_pModalLoop; }
    void SetModalLoop(QEventLoop* p_pLoop) { m_pModalLoop = p_pLoop; }

private:
    void ApplyFlags();
    void ApplySize();

    QtBackend& m_oBackend;
    forms::Form& m_frm;
    QPointer<FormWindow> m_wWindow;
    QEventLoop* m_pModalLoop = nullptr;
    bool m_bPlaced = false;
};

} // namespace kx::qt
