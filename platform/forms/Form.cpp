/*
 * Drives a form from Load through showing to Unload and back to its design, telling the current
 * backend along the way. Load records the design once and Unload returns the controls to it, so
 * one object can be loaded and shown repeatedly. Showing loads first, then hands out the focus,
 * then tells the controls. The loaded, unloading, visible and modal flags are shared by these
 * paths and decide which calls do nothing, are refused or end in an unload. Setters of window
 * settings store before notifying, so the backend can read the new value from the form.
 */
#include <kolvex/forms/Form.h>

#include <algorithm>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/automation/Enumerator.h>
#include <kolvex/forms/Backend.h>
#include <kolvex/forms/CommandButton.h>
#include <kolvex/forms/ErrorReporter.h>

namespace kx::forms {

namespace {
// Clears a busy flag however the scope is left.
struct ClearOnExit {
    bool& b;
    ~ClearOnExit() { b = false; }
};
} // namespace

Form::Form(std::string p_sName) : m_sName(std::move(p_sName)) {}

// Runs neither OnQueryUnload nor OnUnload, so nothing can cancel here. Exceptions are caught
// because one leaving a destructor ends the program. EndControls runs whether or not the form is
// loaded, so a control that heard FormUnloading in Unload hears it again.
Form::~Form() {
    if (m_bLoaded) {
        try {
            CurrentBackend().FormUnloaded(*this);
        } catch (...) {
            ReportCurrentError("closing the window of " + m_sName);
        }
    }
    // Controls that run events of their own (user controls) end with the form.
    EndControls();
}

void Form::EndControls() noexcept {
    // One control's failure must not keep the others alive, nor the form loaded.
    for (const auto& c : m_aAll) {
        try {
            c->FormUnloading();
        } catch (...) {
            ReportCurrentError("closing " + c->Name() + " on " + m_sName);
        }
    }
}

void Form::Changed(std::string_view p_sSetting) {
    CurrentBackend().FormChanged(*this, p_sSetting);
}

void Form::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}
void Form::SetBorderStyle(int16_t p_n) {
    if (p_n < vbBSNone || p_n > vbSizableToolWindow) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nBorderStyle = p_n;
    Changed("BorderStyle");
}
void Form::SetControlBox(VBool p_b) {
    m_bControlBox = ToVBool(p_b != 0);
    Changed("ControlBox");
}
void Form::SetMinButton(VBool p_b) {
    m_bMinButton = ToVBool(p_b != 0);
    Changed("MinButton");
}
void Form::SetMaxButton(VBool p_b) {
    m_bMaxButton = ToVBool(p_b != 0);
    Changed("MaxButton");
}
void Form::SetShowInTaskbar(VBool p_b) {
    m_bShowInTaskbar = ToVBool(p_b != 0);
    Changed("ShowInTaskbar");
}
void Form::SetStartUpPosition(int16_t p_n) {
    if (p_n < vbStartUpManual || p_n > vbStartUpWindowsDefault) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nStartUpPosition = p_n;
    Changed("StartUpPosition");
}
void Form::SetClientWidth(int32_t p_n) {
    if (p_n < 0) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nClientWidth = p_n;
    Changed("ClientWidth");
}
void Form::SetClientHeight(int32_t p_n) {
    if (p_n < 0) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nClientHeight = p_n;
    Changed("ClientHeight");
}
void Form::SetIcon(std::shared_ptr<Picture> p_o) {
    m_oIcon = std::move(p_o);
    Changed("Icon");
}

std::shared_ptr<ControlList> Form::ControlsList() {
    auto self = std::static_pointer_cast<Form>(shared_from_this());
    // The list holds the form weakly, so keeping the list does not keep the form; once the form is
    // gone it reads as empty. The shared_from_this call above needs a form owned by a shared_ptr
    // and throws otherwise.
    std::weak_ptr<Form> weak = self;
    return std::make_shared<ControlList>([weak]() {
        auto f = weak.lock();
        return f ? f->m_aAll : std::vector<std::shared_ptr<Control>>{};
    });
}

std::shared_ptr<Control> Form::FindControl(std::string_view p_sName) const {
    for (const auto& c : m_aAll) {
        if (c->Name() == p_sName) {
            return c;
        }
    }
    return {};
}

void Form::Registered(const std::shared_ptr<Control>& p_oCtl) {
    // The holder goes in before its contents: a frame holding A and B adds the frame, then A, then
    // B. A holder whose HolderForm is not this form keeps its controls out of the list.
    m_aAll.push_back(p_oCtl);
    // A frame filled before it was placed brings its controls along.
    if (auto* holder = dynamic_cast<ControlHolder*>(p_oCtl.get());
        holder != nullptr && holder->HolderForm() == this) {
        for (const auto& c : holder->OwnControls()) {
            Registered(c);
        }
    }
}

std::shared_ptr<Menu> Form::AddMenu(std::string p_sName, std::string p_sCaption) {
    auto m = std::make_shared<Menu>(this, std::move(p_sName), std::move(p_sCaption));
    m_aMenus.push_back(m);
    return m;
}

void Form::KeepDesign() {
    m_aDesign.clear();
    m_aDesign.reserve(m_aAll.size());
    for (const auto& c : m_aAll) {
        // A restorer may hold a bare pointer to its control, as FileDialog's does, so the shared
        // pointer stored beside it keeps that control alive.
        m_aDesign.push_back({c, c->DesignRestorer()});
    }
    m_bDesignKept = true;
}

void Form::RestoreDesign() {
    for (const Designed& d : m_aDesign) {
        d.fnRestore();
    }
    // Controls placed while the form ran are not part of its design.
    std::vector<std::shared_ptr<Control>> extra;
    // Extras are collected first because the removal below shrinks m_aAll, which would upset this
    // walk. With a design of A and B and a list of A, B, C, only C is collected, and the copy
    // keeps C alive while it leaves both lists.
    for (const auto& c : m_aAll) {
        if (std::none_of(m_aDesign.begin(), m_aDesign.end(),
                         [&c](const Designed& d) { return d.oControl == c; })) {
            extra.push_back(c);
        }
    }
    for (const auto& c : extra) {
        if (ControlHolder* h = c->Container()) {
            h->Unplace(*c);
        }
        std::erase(m_aAll, c);
    }
}

void Form::Load() {
    if (m_bLoaded) {
        return;
    }
    // Taken before OnLoad, so what that handler changes in the controls is undone at unload. Later
    // loads keep the same design.
    if (!m_bDesignKept) {
        KeepDesign();
    }
    // Set before the backend and the handler run, so a Load made from inside either returns at
    // once.
    m_bLoaded = true;
    CurrentBackend().FormLoaded(*this);
    if (OnLoad) {
        OnLoad();
    }
}

bool Form::Unload(int16_t p_nMode) {
    if (!m_bLoaded || m_bUnloading) {
        // Answers true for a form that is not loaded, and false for a call made from a handler
        // while the unload is still running, which stops the recursion.
        return !m_bLoaded;
    }
    m_bUnloading = true;
    // The guard clears the flag after a cancel or a throwing handler too; otherwise every later
    // Unload of the loaded form would be refused.
    ClearOnExit reset{m_bUnloading};
    int16_t cancel = 0;
    if (OnQueryUnload) {
        OnQueryUnload(cancel, p_nMode);
    }
    // A handler cancels by making the value non-zero. If OnQueryUnload sets 1, OnUnload is skipped
    // and the form stays loaded.
    if (cancel == 0 && OnUnload) {
        OnUnload(cancel);
    }
    if (cancel != 0) {
        return false;
    }
    EndControls();
    m_bVisible = false;
    m_bLoaded = false;
    // Cleared before RestoreDesign, which may release the control it points to.
    m_pActive = nullptr;
    CurrentBackend().FormUnloaded(*this);
    RestoreDesign();
    return true;
}

void Form::FocusFirst() {
    if (m_pActive != nullptr) {
        return;
    }
    for (const auto& c : m_aAll) {
        if (c->SetFocus()) {
            return;
        }
    }
}

void Form::Show(int16_t p_nStyle) {
    if (p_nStyle != vbModeless && p_nStyle != vbModal) {
        RaiseRunTime(rteInvalidCall);
    }
    if (p_nStyle == vbModal && m_bVisible) {
        RaiseRunTime(400, "Form already displayed; can't show modally");
    }
    // Keeps the form alive while it runs, even if its holder lets it go meanwhile.
    ObjectRef keep = weak_from_this().lock();
    Load();
    if (!m_bLoaded) {
        return; // the Load handler unloaded it
    }
    // Remembered before the flag changes, so showing a visible form reaches the backend again but
    // does not repeat FormShown.
    bool wasVisible = m_bVisible;
    m_bVisible = true;
    FocusFirst();
    if (!wasVisible) {
        for (const auto& c : m_aAll) {
            c->FormShown();
        }
    }
    if (p_nStyle == vbModeless) {
        CurrentBackend().ShowForm(*this);
        return;
    }
    m_bModal = true;
    // The flag stands only while the display runs; Hide reads it to choose between unloading and
    // merely hiding.
    ClearOnExit reset{m_bModal};
    try {
        CurrentBackend().ShowModal(*this);
    } catch (...) {
        Unload(vbFormCode); // a modal form never outlives its display
        throw;
    }
    if (m_bLoaded) {
        // A backend that returns early must not leave a modal form half alive.
        Unload(vbFormCode);
        RaiseRunTime(rteInvalidCall,
                     "the modal form " + m_sName + " was still open when its display returned", "kxrt");
    }
}

void Form::ShowInside(bool p_bShown) {
    Load();
    // Load runs even for a hiding call: a first call with false loads the form, finds m_bVisible
    // already false and stops here.
    if (!m_bLoaded || m_bVisible == p_bShown) {
        return;
    }
    m_bVisible = p_bShown;
    Changed("Visible");
    if (p_bShown) {
        FocusFirst();
        for (const auto& c : m_aAll) {
            c->FormShown();
        }
    }
}

void Form::Hide() {
    if (!m_bVisible) {
        return;
    }
    // Handlers may cancel this unload, and the form then stays visible.
    if (m_bModal) {
        // Hiding a modal form ends its display, as closing it would.
        Unload(vbFormCode);
        return;
    }
    m_bVisible = false;
    CurrentBackend().HideForm(*this);
}

void Form::PopupMenu(Menu& p_mn) {
    if (p_mn.ParentForm() != this) {
        RaiseRunTime(rteInvalidCall, "the menu " + p_mn.Name() + " is not a menu of " + m_sName);
    }
    ObjectRef keep = weak_from_this().lock();
    Load(); // a form holding only menus is loaded, never shown
    CurrentBackend().PopupMenu(*this, p_mn);
}

void Form::SetActiveControl(Control* p_pCtl) {
    m_pActive = p_pCtl;
}

void Form::UserClose() {
    if (m_bControlBox == 0) {
        return; // a window without a close box cannot be closed by the user
    }
    Unload(vbFormControlMenu);
}

bool Form::UserKeyDown(int16_t p_nKeyCode, int16_t p_nShift) {
    ObjectRef keep = weak_from_this().lock();
    // Handlers get this local by reference. For 38 (vbKeyUp), a handler that writes 0 makes the
    // answer true; with no focused control the code stays 38 and the answer is false.
    int16_t key = p_nKeyCode;
    if (m_pActive != nullptr) {
        m_pActive->KeyDown(key, p_nShift);
    }
    return key == 0;
}

void Form::UserKey(int16_t p_nKeyAscii) {
    ObjectRef keep = weak_from_this().lock();
    auto usable = [](const CommandButton* b) {
        return b != nullptr && b->Enabled() != 0 && b->Visible() != 0;
    };
    if (p_nKeyAscii == 13 || p_nKeyAscii == 27) {
        auto* focused = dynamic_cast<CommandButton*>(m_pActive);
        // Enter presses the focused button ahead of any Default one. If that button is disabled or
        // hidden, or something else has the focus, the search below runs; Escape goes straight to
        // that search.
        if (p_nKeyAscii == 13 && usable(focused)) {
            focused->Click();
            return;
        }
        for (const auto& c : m_aAll) {
            auto* b = dynamic_cast<CommandButton*>(c.get());
            // The cast gives null for controls that are not buttons, and usable refuses null
            // before the flags are read. The first match in form order wins.
            if (usable(b) &&
                ((p_nKeyAscii == 13 && b->Default() != 0) || (p_nKeyAscii == 27 && b->Cancel() != 0))) {
                b->Click();
                return;
            }
        }
    }
    int16_t key = p_nKeyAscii;
    if (m_pActive != nullptr) {
        m_pActive->KeyPress(key);
    } else if (OnKeyPress) {
        OnKeyPress(key);
    }
}

const MemberTable& Form::FormMembers() {
    using B = Bind<Form>;
    static const MemberTable table{
        B::Get("Name", &Form::Name),
        B::Prop("Caption", &Form::Caption, &Form::SetCaption),
        B::Prop("BorderStyle", &Form::BorderStyle, &Form::SetBorderStyle),
        B::BoolProp("ControlBox", &Form::ControlBox, &Form::SetControlBox),
        B::BoolProp("MinButton", &Form::MinButton, &Form::SetMinButton),
        B::BoolProp("MaxButton", &Form::MaxButton, &Form::SetMaxButton),
        B::BoolProp("ShowInTaskbar", &Form::ShowInTaskbar, &Form::SetShowInTaskbar),
        B::Prop("StartUpPosition", &Form::StartUpPosition, &Form::SetStartUpPosition),
        B::Prop("ClientWidth", &Form::ClientWidth, &Form::SetClientWidth),
        B::Prop("ClientHeight", &Form::ClientHeight, &Form::SetClientHeight),
        B::Prop("Icon", &Form::Icon, &Form::SetIcon),
        B::Get("Controls", &Form::ControlsList),
        // For Each over a form walks its controls, in the form's order.
        B::Method("NewEnum", [](Form& f) { return Enumerator::Over(f.Controls()); }).Hidden(),
        B::Get("Visible", &Form::Visible),
        B::Method("Show",
                  [](Form& f, Args a) {
                      if (a.size() > 1) {
                          RaiseRunTime(rteWrongArguments);
                      }
                      // Testing for no arguments first keeps a[0] from being read on an empty
                      // list. No argument or an Empty one shows modeless; 1 shows modal.
                      f.Show(a.empty() || a[0].IsEmpty() ? static_cast<int16_t>(vbModeless)
                                                         : a[0].ToInteger());
                  }),
        B::Method("Hide", [](Form& f) { f.Hide(); }),
    };
    return table;
}

} // namespace kx::forms
