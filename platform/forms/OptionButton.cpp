/*
 * Keeps option buttons exclusive within their container. A user click goes through SetValue, which
 * clears the selected siblings, reports the changes and raises Click only on a move from off to
 * on.
 */
#include <kolvex/forms/OptionButton.h>

#include <kolvex/forms/ControlHolder.h>

namespace kx::forms {

void OptionButton::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}

void OptionButton::SetValue(VBool p_b) {
    // Clearing touches no sibling, so a group may end up with nothing selected; clearing an
    // unselected button reports nothing.
    if (p_b == 0) {
        if (m_bValue != 0) {
            m_bValue = vbFalse;
            Changed("Value");
        }
        return;
    }
    // Siblings go off before this button goes on, so a Changed listener doesn't see two selected
    // at once. Without a container there is no group to clear.
    if (ControlHolder* h = Container()) {
        for (const auto& c : h->OwnControls()) {
            if (auto* o = dynamic_cast<OptionButton*>(c.get());
                o != nullptr && o != this && o->m_bValue != 0) {
                o->m_bValue = vbFalse;
                o->Changed("Value");
            }
        }
    }
    // Read before the store, since selecting an already selected button must not raise Click
    // again.
    bool was = m_bValue != 0;
    m_bValue = vbTrue;
    Changed("Value");
    if (!was && OnClick) {
        OnClick();
    }
}

void OptionButton::UserClick() {
    if (Enabled() != 0) {
        SetFocus();
        SetValue(vbTrue);
    }
}

const MemberTable& OptionButton::Members() const {
    using B = Bind<OptionButton>;
    static const MemberTable table{ControlMembers(),
                                   {
                                       B::Prop("Caption", &OptionButton::Caption, &OptionButton::SetCaption),
                                       B::BoolProp("Value", &OptionButton::Value, &OptionButton::SetValue),
                                   }};
    return table;
}

std::function<void()> OptionButton::DesignRestorer() {
    return [this, base = Control::DesignRestorer(), caption = m_sCaption, value = m_bValue] {
        base();
        m_sCaption = caption;
        m_bValue = value;
    };
}

} // namespace kx::forms
