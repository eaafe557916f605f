/*
 * Gives the controls their common settings, focus handling and key events. Setters store the value
 * and then name the setting to the current backend through Changed, so a peer that reads the
 * control back finds the new value. The form is reached through the container, and focus is kept
 * by the form rather than by the control. Derived controls build on the member table and the
 * design restorer made here.
 */
#include <kolvex/forms/Control.h>

#include <kolvex/automation/AutomationError.h>

#include <kolvex/forms/Backend.h>
#include <kolvex/forms/ControlHolder.h>
#include <kolvex/forms/Form.h>

namespace kx::forms {

std::function<void()> Control::DesignRestorer() {
    // Copies the present values into the closure, which writes them back without telling the
    // backend. It holds a plain pointer to the control, so it may run only while the control
    // lives.
    return [this, left = m_nLeft, top = m_nTop, width = m_nWidth, height = m_nHeight, enabled = m_bEnabled,
            visible = m_bVisible, font = m_sFontName, size = m_fFontSize, bold = m_bFontBold,
            charset = m_nFontCharset] {
        m_nLeft = left;
        m_nTop = top;
        m_nWidth = width;
        m_nHeight = height;
        m_bEnabled = enabled;
        m_bVisible = visible;
        m_sFontName = font;
        m_fFontSize = size;
        m_bFontBold = bold;
        m_nFontCharset = charset;
    };
}

void Control::SetLeft(int32_t p_n) {
    m_nLeft = p_n;
    Changed("Left");
}
void Control::SetTop(int32_t p_n) {
    m_nTop = p_n;
    Changed("Top");
}
void Control::SetWidth(int32_t p_n) {
    m_nWidth = p_n;
    Changed("Width");
}
void Control::SetHeight(int32_t p_n) {
    m_nHeight = p_n;
    Changed("Height");
}
void Control::SetEnabled(VBool p_b) {
    // Reduces any non-zero value, such as 1, to the single form of true that ToVBool gives.
    m_bEnabled = ToVBool(p_b != 0);
    Changed("Enabled");
}
void Control::SetVisible(VBool p_b) {
    m_bVisible = ToVBool(p_b != 0);
    Changed("Visible");
}

void Control::SetFontName(std::string p_s) {
    m_sFontName = std::move(p_s);
    Changed("Font");
}
void Control::SetFontSize(float p_f) {
    // Written as a negated range so that NaN is refused too, since it fails both comparisons. The
    // bounds 0 and 2048 are themselves outside.
    if (!(p_f > 0.0f && p_f < 2048.0f)) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_fFontSize = p_f;
    Changed("Font");
}
void Control::SetFontBold(VBool p_b) {
    m_bFontBold = ToVBool(p_b != 0);
    Changed("Font");
}
void Control::SetFontCharset(int16_t p_n) {
    m_nFontCharset = p_n;
    Changed("Font");
}

Form* Control::ParentForm() const {
    return m_pContainer != nullptr ? m_pContainer->HolderForm() : nullptr;
}

ObjectRef Control::ParentObject() const {
    // The form comes first: a control whose container lies on a form answers the form, not that
    // container. Only without a form does the container's object serve, and without a container
    // the reference is empty.
    if (Form* f = ParentForm()) {
        return f->shared_from_this();
    }
    return m_pContainer != nullptr ? m_pContainer->HolderObject().shared_from_this() : ObjectRef();
}

bool Control::SetFocus() {
    Form* f = ParentForm();
    // A refused focus changes nothing and is reported by false, not by an error. The enabled and
    // visible flags tested are the control's own, not those of its container.
    if (f == nullptr || !CanFocus() || m_bEnabled == 0 || m_bVisible == 0) {
        return false;
    }
    f->SetActiveControl(this);
    return true;
}

bool Control::HasFocus() const {
    Form* f = ParentForm();
    return f != nullptr && f->ActiveControl() == this;
}

void Control::KeyPress(int16_t& p_nKeyAscii) {
    if (OnKeyPress) {
        // The key goes by reference, so the handler can replace it or set it to 0;
        // CheckBox::KeyPress looks at it afterwards to decide whether Space still ticks the box.
        OnKeyPress(p_nKeyAscii);
    }
}

void Control::SetAccessibleName(std::string p_s) {
    m_sAccessibleName = std::move(p_s);
    Changed("AccessibleName");
}

void Control::KeyDown(int16_t& p_nKeyCode, int16_t p_nShift) {
    if (OnKeyDown) {
        // The handler can change the key code, but the shift state is passed by value and stays as
        // it was.
        OnKeyDown(p_nKeyCode, p_nShift);
    }
}

void Control::Changed(std::string_view p_sSetting) {
    // The backend is looked up at each change, so one installed later hears of the changes from
    // then on.
    CurrentBackend().ControlChanged(*this, p_sSetting);
}

const MemberTable& Control::ControlMembers() {
    using B = Bind<Control>;
    // Built once, at the first call, and shared; derived controls pass it to their own tables as
    // the base. The SetFocus entry drops the bool answer, so the calling program is not told of a
    // refusal.
    static const MemberTable table{
        B::Get("Name", &Control::Name),
        B::Prop("Left", &Control::Left, &Control::SetLeft),
        B::Prop("Top", &Control::Top, &Control::SetTop),
        B::Prop("Width", &Control::Width, &Control::SetWidth),
        B::Prop("Height", &Control::Height, &Control::SetHeight),
        B::BoolProp("Enabled", &Control::Enabled, &Control::SetEnabled),
        B::BoolProp("Visible", &Control::Visible, &Control::SetVisible),
        B::Prop("FontName", &Control::FontName, &Control::SetFontName),
        B::Prop("FontSize", &Control::FontSize, &Control::SetFontSize),
        B::BoolProp("FontBold", &Control::FontBold, &Control::SetFontBold),
        B::Prop("FontCharset", &Control::FontCharset, &Control::SetFontCharset),
        B::Prop("AccessibleName", &Control::AccessibleName, &Control::SetAccessibleName),
        B::Get("Parent", &Control::ParentObject),
        B::Method("SetFocus", [](Control& c) { c.SetFocus(); }),
    };
    return table;
}

} // namespace kx::forms
