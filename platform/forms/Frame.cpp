/*
 * Keeps a frame's caption, reports each new one through Changed, and can capture the design state
 * for a later reset.
 */
#include <kolvex/forms/Frame.h>

namespace kx::forms {

void Frame::SetCaption(std::string p_s) {
    m_sCaption = std::move(p_s);
    Changed("Caption");
}

const MemberTable& Frame::Members() const {
    using B = Bind<Frame>;
    static const MemberTable table{ControlMembers(),
                                   {B::Prop("Caption", &Frame::Caption, &Frame::SetCaption)}};
    return table;
}

std::function<void()> Frame::DesignRestorer() {
    // The base restorer and the caption are copied now; running the result writes the field
    // without calling Changed here.
    return [this, base = Control::DesignRestorer(), caption = m_sCaption] {
        base();
        m_sCaption = caption;
    };
}

} // namespace kx::forms
