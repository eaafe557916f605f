/*
 * Edits a text box's UTF-8 text from program calls, whole-text user edits and single key codes.
 * All three end in SetText, so the report and the Change event follow the same rule whichever way
 * the text came.
 */
#include <kolvex/forms/TextBox.h>

#include <cstdint>

#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace kx::forms {

void TextBox::SetText(std::string p_s) {
    // An equal text stops here, with no report and no Change; this also ends the loop when a
    // handler sets the same text again.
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
    // The base runs first because the code is passed by reference and may be altered there; what
    // is left in it is what gets typed.
    Control::KeyPress(p_nKeyAscii);
    if (m_bLocked != 0) {
        return;
    }
    // The code is a UTF-16 unit, as the keyboard delivers it; a lone surrogate types nothing.
    auto code = static_cast<uint16_t>(p_nKeyAscii);
    // The cast to unsigned matters for high units: 0xAC00 arrives as -21504 and would otherwise
    // fail the test against 32.
    if (code >= 32 && code != 127 && !U16_IS_SURROGATE(code)) {
        char typed[U8_MAX_LENGTH];
        int32_t n = 0;
        // Writes the code as UTF-8 and advances n by its length: 0xE9 becomes two bytes.
        U8_APPEND_UNSAFE(typed, n, code);
        SetText(m_sText + std::string(typed, static_cast<size_t>(n)));
    } else if (code == 8 && !m_sText.empty()) {
        // Backspace takes off the last whole character, never a part of one.
        auto end = static_cast<int32_t>(m_sText.size());
        // Moves end back to the start of the last character: for "a" followed by a two-byte
        // letter, from 3 to 1.
        U8_BACK_1(reinterpret_cast<const uint8_t*>(m_sText.data()), 0, end);
        SetText(m_sText.substr(0, static_cast<size_t>(end)));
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
