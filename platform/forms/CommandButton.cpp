#include "platform/forms/CommandButton.h"

#include "platform/automation/AutomationError.h"
#include "platform/forms/Form.h"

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
    if (p_b != 0) {
        if (Form* f = ParentForm()) {
            for (const auto& c : f->Controls()) {
                if (auto* b = dynamic_cast<CommandButton*>(c.get());
                    b != nullptr && b != this && b->m_bDefault != 0) {
                    b->m_bDefault = vbFalse;
                    b->Changed("Default");
                }
            }
        }
    }
    m_bDefault = ToVBool(p_b != 0);
    Changed("Default");
}

void CommandButton::SetCancel(VBool p_b) {
    if (p_b != 0) {
        if (Form* f = ParentForm()) {
            for (const auto& c : f->Controls()) {
                if (auto* b = dynamic_cast<CommandButton*>(c.get());
                    b != nullptr && b != this && b->m_bCancel != 0) {
                    b->m_bCancel = vbFalse;
                    b->Changed("Cancel");
                }
            }
        }
    }
    m_bCancel = ToVBool(p_b != 0);
    Changed("Cancel");
}

void CommandButton::Click() {
    if (Enabled() != 0 && OnClick) {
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
                    detail::ExpectArgs(a, 1);
                    if (a[0].ToBool() != 0) {
                        static_cast<CommandButton&>(o).Click();
                    }
                    return {};
                }),
        }};
    return table;
}

} // namespace kx::forms
