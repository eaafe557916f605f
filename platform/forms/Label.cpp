/*
 * Keeps a label's caption and reports every assignment, even of an equal text.
 */
#include <kolvex/forms/Label.h>

namespace kx::forms {

void Label::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}

const MemberTable& Label::Members() const {
    using B = Bind<Label>;
    static const MemberTable table{ControlMembers(),
                                   {B::Prop("Caption", &Label::Caption, &Label::SetCaption)}};
    return table;
}

std::function<void()> Label::DesignRestorer() {
    // Captures the caption by value, so later edits to the label don't alter what is restored.
    return [this, base = Control::DesignRestorer(), caption = m_sCaption] {
        base();
        m_sCaption = caption;
    };
}

} // namespace kx::forms
