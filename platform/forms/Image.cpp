/*
 * Holds an image control's picture, stretch flag and border style. Each setter stores first and
 * then reports the setting by name, while the design restorer puts all three back directly.
 */
#include <kolvex/forms/Image.h>

#include <kolvex/automation/AutomationError.h>

namespace kx::forms {

void Image::SetPicture(std::shared_ptr<Picture> p_o) {
    m_oPicture = std::move(p_o);
    Changed("Picture");
}

void Image::SetStretch(VBool p_b) {
    // Any nonzero input counts as true, so 1 and -1 end up stored alike.
    m_bStretch = ToVBool(p_b != 0);
    Changed("Stretch");
}

void Image::SetBorderStyle(int16_t p_n) {
    // The check precedes the store, so a refused value such as 2 leaves the old border in place.
    if (p_n != 0 && p_n != 1) {
        RaiseRunTime(rteInvalidPropertyValue);
    }
    m_nBorderStyle = p_n;
    Changed("BorderStyle");
}

const MemberTable& Image::Members() const {
    using B = Bind<Image>;
    static const MemberTable table{ControlMembers(),
                                   {
                                       B::Prop("Picture", &Image::GetPicture, &Image::SetPicture),
                                       B::BoolProp("Stretch", &Image::Stretch, &Image::SetStretch),
                                       B::Prop("BorderStyle", &Image::BorderStyle, &Image::SetBorderStyle),
                                   }};
    return table;
}

std::function<void()> Image::DesignRestorer() {
    // Copying the shared pointer keeps the captured picture alive even after another one replaces
    // it.
    return [this, base = Control::DesignRestorer(), picture = m_oPicture, stretch = m_bStretch, border = m_nBorderStyle] {
        base();
        m_oPicture = picture;
        m_bStretch = stretch;
        m_nBorderStyle = border;
    };
}

} // namespace kx::forms
