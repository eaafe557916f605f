#pragma once
// The peer of a form: its window with the border, buttons, caption, icon and client size
// the form's settings give, placed at its start-up position when first shown; a page shown
// inside a tab strip is a child widget of the strip instead.

#include <string_view>

#include <QEventLoop>
#include <QPointer>

#include "platform/forms/Peer.h"
#include "platform/qt/FormWindow.h"

namespace kx::forms {
class Form;
}

namespace kx::qt {

class QtBackend;

class FormPeer final : public forms::Peer {
public:
    FormPeer(QtBackend& p_oBackend, forms::Form& p_frm, QWidget* p_wParent);
    // Hides the window and lets Qt delete it once the event that unloaded the form is done.
    ~FormPeer() override;
    FormPeer(const FormPeer&) = delete;
    FormPeer& operator=(const FormPeer&) = delete;

    FormWindow* Window() const { return m_wWindow; }
    void Apply(std::string_view p_sSetting);
    void ApplyAll();
    // Puts the window where its start-up position says, the first time it is shown.
    void PlaceOnce();

    // The nested loop of a modal show, which the form's unloading ends.
    QEventLoop* ModalLoop() const { return m_pModalLoop; }
    void SetModalLoop(QEventLoop* p_pLoop) { m_pModalLoop = p_pLoop; }

private:
    void ApplyFlags();
    void ApplySize();

    forms::Form& m_frm;
    QPointer<FormWindow> m_wWindow;
    QEventLoop* m_pModalLoop = nullptr;
    bool m_bPlaced = false;
};

} // namespace kx::qt
