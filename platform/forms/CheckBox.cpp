/*
 * Leads a user's click, the Space key and the program's own assignment through SetValue, which
 * checks the value, stores it, tells the backend and raises Click last, so a handler already sees
 * the new value.
 */
#include <kolvex/forms/CheckBox.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

void CheckBox::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}

void CheckBox::SetValue(int16_t p_n) {
    if (p_n < vbUnchecked || p_n > vbGrayed) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    // Ends a handler that assigns the current value again, which would otherwise raise Click
    // without end.
    if (p_n == m_nValue) {
        return;
    }
    m_nValue = p_n;
    Changed("Value");
    if (OnClick) {
        OnClick();
    }
}

void CheckBox::UserClick() {
    if (Enabled() != 0) {
        SetFocus();
        // A greyed box becomes ticked: 0 and 2 both go to 1, and 1 goes to 0.
        SetValue(m_nValue == vbChecked ? vbUnchecked : vbChecked);
    }
}

void CheckBox::KeyPress(int16_t& p_nKeyAscii) {
    Control::KeyPress(p_nKeyAscii);
    if (p_nKeyAscii == 32) {
        UserClick();
    }
}

const MemberTable& CheckBox::Members() const {
    using B = Bind<CheckBox>;
    static const MemberTable table{ControlMembers(),
                                   {
                                       B::Prop("Caption", &CheckBox::Caption, &CheckBox::SetCaption),
                                       B::Prop("Value", &CheckBox::Value, &CheckBox::SetValue),
                                   }};
    return table;
}

std::function<void()> CheckBox::DesignRestorer() {
    // Writes the fields directly, so restoring raises no Click.
    return [this, base = Control::DesignRestorer(), caption = m_sCaption, value = m_nValue] {
        base();
        m_sCaption = caption;
        m_nValue = value;
    };
}

} // namespace kx::forms
