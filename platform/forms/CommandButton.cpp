/*
 * Stores a button's settings, keeps Default and Cancel exclusive among the buttons of a form, and
 * raises Click. A press by a peer and the program's setting Value to true both end in Click(),
 * where a disabled button stops them.
 */
#include <kolvex/forms/CommandButton.h>

#include <kolvex/automation/AutomationError.h>
#include <kolvex/forms/Form.h>

namespace kx::forms {

void CommandButton::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}

void CommandButton::SetStyle(int16_t p_n) {
    if (p_n != vbButtonStandard && p_n != vbButtonGraphical) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nStyle = p_n;
    Changed("Style");
}

void CommandButton::SetPicture(std::shared_ptr<Picture> p_o) {
    m_oPicture = std::move(p_o);
    Changed("Picture");
}

void CommandButton::SetDefault(VBool p_b) {
    SetFormWideFlag(&CommandButton::m_bDefault, p_b, "Default");
}

void CommandButton::SetCancel(VBool p_b) {
    SetFormWideFlag(&CommandButton::m_bCancel, p_b, "Cancel");
}

// The member pointer selects the flag, so one routine serves both Default and Cancel. If A is the
// default and B is set, A is cleared and reported first, then B is set and reported, so the
// backend hears of the loss before the gain.
void CommandButton::SetFormWideFlag(VBool CommandButton::*p_pFlag, VBool p_b, std::string_view p_sSetting) {
    // Clearing the flag concerns this button alone and may leave the form with no such button. A
    // button without a form has no others to clear.
    if (p_b != 0) {
        if (Form* f = ParentForm()) {
            for (const auto& c : f->Controls()) {
                if (auto* b = dynamic_cast<CommandButton*>(c.get());
                    b != nullptr && b != this && b->*p_pFlag != 0) {
                    b->*p_pFlag = vbFalse;
                    b->Changed(p_sSetting);
                }
            }
        }
    }
    this->*p_pFlag = ToVBool(p_b != 0);
    Changed(p_sSetting);
}

void CommandButton::Click() {
    if (Enabled() != 0 && OnClick) {
        // Holds a reference while the handler runs, so that a handler which drops the button's
        // last other owner does not destroy the button, and OnClick with it, in the middle of the
        // call.
        ObjectRef keep = weak_from_this().lock();
        OnClick();
    }
}

const MemberTable& CommandButton::Members() const {
    using B = Bind<CommandButton>;
    static const MemberTable table{
        ControlMembers(),
        {
            B::Prop("Caption", &CommandButton::Caption, &CommandButton::SetCaption),
            B::Prop("Style", &CommandButton::Style, &CommandButton::SetStyle),
            B::Prop("Picture", &CommandButton::GetPicture, &CommandButton::SetPicture),
            B::BoolProp("Default", &CommandButton::Default, &CommandButton::SetDefault),
            B::BoolProp("Cancel", &CommandButton::Cancel, &CommandButton::SetCancel),
            B::Raw(
                "Value", [](Object&, Args) -> Variant { return false; },
                [](Object& o, Args a) -> Variant {
                    // Value acts as a trigger and stores nothing: true presses the button, false
                    // does nothing, and reading it gives false.
                    detail::ExpectArgs(a, 1);
                    if (a[0].ToBool() != 0) {
                        static_cast<CommandButton&>(o).Click();
                    }
                    return {};
                }),
        }};
    return table;
}

std::function<void()> CommandButton::DesignRestorer() {
    // The picture is captured as a shared pointer, which keeps it alive and later puts back the
    // same object, not a copy. The two flags are written directly, without clearing them on other
    // buttons.
    return [this, base = Control::DesignRestorer(), caption = m_sCaption, style = m_nStyle, picture = m_oPicture, isDefault = m_bDefault, isCancel = m_bCancel] {
        base();
        m_sCaption = caption;
        m_nStyle = style;
        m_oPicture = picture;
        m_bDefault = isDefault;
        m_bCancel = isCancel;
    };
}

} // namespace kx::forms
