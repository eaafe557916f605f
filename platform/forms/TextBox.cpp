#include "platform/forms/TextBox.h"

namespace kx::forms {

void TextBox::SetText(std::string p_s) {
    if (p_s == m_sText) {
        return;
    }
    m_sText = std::move(p_s);
    Changed("Text");
    if (OnChange) {
        OnChange();
    }
}

void TextBox::SetLocked(VBool p_b) {
    m_bLocked = ToVBool(p_b != 0);
    Changed("Locked");
}

void TextBox::SetBackColor(int32_t p_n) {
    m_nBackColor = p_n;
    Changed("BackColor");
}

bool TextBox::UserSetText(std::string p_s) {
    if (m_bLocked != 0 || Enabled() == 0) {
        return false;
    }
    SetText(std::move(p_s));
    return true;
}

void TextBox::KeyPress(int16_t& p_nKeyAscii) {
    Control::KeyPress(p_nKeyAscii);
    if (p_nKeyAscii >= 32 && p_nKeyAscii < 127 && m_bLocked == 0) {
        SetText(m_sText + static_cast<char>(p_nKeyAscii));
    } else if (p_nKeyAscii == 8 && m_bLocked == 0 && !m_sText.empty()) {
        SetText(m_sText.substr(0, m_sText.size() - 1));
    }
}

const MemberTable& TextBox::Members() const {
    using B = Bind<TextBox>;
    static const MemberTable table{ControlMembers(),
                                   {
                                       B::Prop("Text", &TextBox::Text, &TextBox::SetText),
                                       B::BoolProp("Locked", &TextBox::Locked, &TextBox::SetLocked),
                                       B::Prop("BackColor", &TextBox::BackColor, &TextBox::SetBackColor),
                                   }};
    return table;
}

std::function<void()> TextBox::DesignRestorer() {
    return [this, base = Control::DesignRestorer(), text = m_sText, locked = m_bLocked, back = m_nBackColor] {
        base();
        m_sText = text;
        m_bLocked = locked;
        m_nBackColor = back;
    };
}

} // namespace kx::forms
