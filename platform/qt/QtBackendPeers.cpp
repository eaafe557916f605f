// The peer factory: a peer and its widget for each form and control, made as they load or
// are placed, dropped as their form unloads; the program's changes reach them here.

#include <functional>
#include <memory>

#include <kolvex/container/UserControl.h>
#include <kolvex/forms/CheckBox.h>
#include <kolvex/forms/ComboBox.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/Form.h>
#include <kolvex/forms/Frame.h>
#include <kolvex/forms/Image.h>
#include <kolvex/forms/Label.h>
#include <kolvex/forms/OptionButton.h>
#include <kolvex/forms/TabStrip.h>
#include <kolvex/forms/TextBox.h>
#include <kolvex/listview/ListView.h>
#include <kolvex/qt/internal/ButtonPeer.h>
#include <kolvex/qt/internal/CheckBoxPeer.h>
#include <kolvex/qt/internal/ComboBoxPeer.h>
#include <kolvex/qt/internal/FormPeer.h>
#include <kolvex/qt/internal/FramePeer.h>
#include <kolvex/qt/internal/HolderPeer.h>
#include <kolvex/qt/internal/ImagePeer.h>
#include <kolvex/qt/internal/LabelPeer.h>
#include <kolvex/qt/internal/ListViewPeer.h>
#include <kolvex/qt/internal/OptionPeer.h>
#include <kolvex/qt/internal/QtBackendImpl.h>
#include <kolvex/qt/internal/TabStripPeer.h>
#include <kolvex/qt/internal/TextBoxPeer.h>

namespace kx::qt {

namespace {

// Every control of the form with a widget to make: the form's own (frames' included) and
// the controls inside its user controls.
void ForEachControl(const std::vector<std::shared_ptr<forms::Control>>& p_aControls,
                    const std::function<void(forms::Control&)>& p_fn) {
    // A user control is handed to p_fn before the controls inside it, and nested user controls are
    // followed to any depth.
    for (const auto& c : p_aControls) {
        p_fn(*c);
        if (auto* uc = dynamic_cast<container::UserControl*>(c.get())) {
            ForEachControl(uc->OwnControls(), p_fn);
        }
    }
}

} // namespace

// Calling this again is harmless: the form's peer is made once, while the walk over the controls
// runs each time and fills in the ones still without a peer. The form comes first because
// EnsurePeer makes nothing for a control whose form has no window.
FormPeer* QtBackend::Impl::EnsurePeers(forms::Form& p_frm) {
    FormPeer* fp = PeerOf(p_frm);
    if (fp == nullptr) {
        QWidget* parent = nullptr;
        // A form shown inside a tab strip gets its widget under that strip's page area. When the
        // strip has no peer yet, parent stays null.
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                parent = ts->PageArea(p_frm);
            }
        }
        auto owned = std::make_unique<FormPeer>(m_oOwner, p_frm, parent);
        fp = owned.get();
        // The form owns its peer from here on and fp is only a borrowed pointer.
        p_frm.SetPeer(std::move(owned));
        m_mForms.insert(&p_frm);
        fp->ApplyAll();
        // The strip is told last, when the form's peer is set and has all its settings.
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                ts->PagesChanged();
            }
        }
    }
    ForEachControl(p_frm.Controls(), [this](forms::Control& c) { EnsurePeer(c); });
    return fp;
}

// Returns the control's peer, making it on first use, or null while its holder has no widget to
// put it in.
ControlPeer* QtBackend::Impl::EnsurePeer(forms::Control& p_ctl) {
    if (auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer())) {
        return p;
    }
    QWidget* parent = nullptr;
    forms::ControlHolder* holder = p_ctl.Container();
    // The holder's peer is made first if need be, so the order of the form's list does not matter:
    // for a label in a frame, the label asks for the frame, and the frame takes the form's window
    // as its parent.
    if (auto* holderCtl = dynamic_cast<forms::Control*>(holder)) {
        ControlPeer* hp = EnsurePeer(*holderCtl);
        parent = hp != nullptr ? hp->Inside() : nullptr;
    } else if (auto* f = dynamic_cast<forms::Form*>(holder)) {
        FormPeer* fp = PeerOf(*f);
        parent = fp != nullptr ? fp->Window() : nullptr;
    }
    if (parent == nullptr) {
        return nullptr; // its holder has no window (yet)
    }
    std::unique_ptr<ControlPeer> peer;
    // The first cast that fits decides, so a class derived from another one in this chain has to
    // be tested ahead of it.
    if (auto* lv = dynamic_cast<listview::ListView*>(&p_ctl)) {
        peer = std::make_unique<ListViewPeer>(m_oOwner, *lv, parent);
    } else if (auto* bt = dynamic_cast<forms::CommandButton*>(&p_ctl)) {
        peer = std::make_unique<ButtonPeer>(m_oOwner, *bt, parent);
    } else if (auto* txt = dynamic_cast<forms::TextBox*>(&p_ctl)) {
        peer = std::make_unique<TextBoxPeer>(m_oOwner, *txt, parent);
    } else if (auto* cmb = dynamic_cast<forms::ComboBox*>(&p_ctl)) {
        peer = std::make_unique<ComboBoxPeer>(m_oOwner, *cmb, parent);
    } else if (auto* opt = dynamic_cast<forms::OptionButton*>(&p_ctl)) {
        peer = std::make_unique<OptionPeer>(m_oOwner, *opt, parent);
    } else if (auto* chk = dynamic_cast<forms::CheckBox*>(&p_ctl)) {
        peer = std::make_unique<CheckBoxPeer>(m_oOwner, *chk, parent);
    } else if (auto* fra = dynamic_cast<forms::Frame*>(&p_ctl)) {
        peer = std::make_unique<FramePeer>(m_oOwner, *fra, parent);
    } else if (auto* lbl = dynamic_cast<forms::Label*>(&p_ctl)) {
        peer = std::make_unique<LabelPeer>(m_oOwner, *lbl, parent);
    } else if (auto* img = dynamic_cast<forms::Image*>(&p_ctl)) {
        peer = std::make_unique<ImagePeer>(m_oOwner, *img, parent);
    } else if (auto* ts = dynamic_cast<forms::TabStrip*>(&p_ctl)) {
        peer = std::make_unique<TabStripPeer>(m_oOwner, *ts, parent);
    } else if (auto* uc = dynamic_cast<container::UserControl*>(&p_ctl);
               uc != nullptr && !uc->OwnControls().empty() && uc->ShowsFace()) {
        // Only a user control that has controls of its own and shows its face gets a plain widget,
        // which then serves as the parent for those controls.
        peer = std::make_unique<HolderPeer>(m_oOwner, p_ctl, new QWidget(parent));
    } else {
        // Even without a widget the control gets a peer, so the next EnsurePeer returns at its
        // first test.
        peer = std::make_unique<HolderPeer>(m_oOwner, p_ctl, nullptr); // invisible at run time
    }
    // The pointer is taken before the move empties peer. The peer is set before ApplyAll, so a
    // change reported meanwhile finds it instead of making a second one.
    ControlPeer* p = peer.get();
    p_ctl.SetPeer(std::move(peer));
    p->ApplyAll();
    return p;
}

// Control peers go before the form's, since their widgets sit inside its window and Qt deletes
// child widgets with their parent.
void QtBackend::Impl::DropPeers(forms::Form& p_frm) {
    ForEachControl(p_frm.Controls(), [](forms::Control& c) { c.SetPeer(nullptr); });
    p_frm.SetPeer(nullptr);
    // The set holds plain pointers that other methods dereference, so a form must leave it before
    // it is destroyed.
    m_mForms.erase(&p_frm);
}

void QtBackend::Impl::ControlChanged(forms::Control& p_ctl, std::string_view p_sSetting) {
    if (auto* p = dynamic_cast<ControlPeer*>(p_ctl.GetPeer())) {
        p->Apply(p_sSetting);
        return;
    }
    // A control placed after its form loaded gets its widget now.
    forms::Form* f = p_ctl.ParentForm();
    // With no peer for the form yet, nothing is made here: EnsurePeers walks all its controls
    // later. The setting's name can be dropped because EnsurePeer applies every setting to a new
    // peer.
    if (f != nullptr && PeerOf(*f) != nullptr) {
        EnsurePeer(p_ctl);
    }
}

void QtBackend::Impl::FormChanged(forms::Form& p_frm, std::string_view p_sSetting) {
    if (FormPeer* fp = PeerOf(p_frm)) {
        fp->Apply(p_sSetting);
    }
    // A new caption also concerns the tab strip the form is shown in; other settings stay with the
    // form's own peer.
    if (p_sSetting == "Caption") {
        if (forms::Control* inside = p_frm.ShownInside()) {
            if (auto* ts = dynamic_cast<TabStripPeer*>(inside->GetPeer())) {
                ts->PagesChanged();
            }
        }
    }
}

} // namespace kx::qt
