#pragma once
// A text box: its text, locked (read only for the user), back colour, and Change, raised
// whenever the text becomes different, by the user or by the program.

#include <functional>
#include <string>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class TextBox : public Control {
public:
    std::string TypeName() const override { return "TextBox"; }

    const std::string& Text() const { return m_sText; }
    void SetText(std::string p_s);
    VBool Locked() const { return m_bLocked; }
    void SetLocked(VBool p_b);
    // An RGB value, or a system colour (0x80000000 | index).
    int32_t BackColor() const { return m_nBackColor; }
    void SetBackColor(int32_t p_n);

    // The user edited the text (peer call); refused while locked or disabled.
    bool UserSetText(std::string p_s);
    // A typed printable character (any but a control code) is added after KeyPress, unless
    // KeyPress cleared it; Backspace takes off the last character.
    void KeyPress(int16_t& p_nKeyAscii) override;

    std::function<void()> OnChange;
    bool CanFocus() const override { return true; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sText;
    VBool m_bLocked = vbFalse;
    int32_t m_nBackColor = static_cast<int32_t>(0x80000005u); // the window background
};

} // namespace kx::forms

#pragma GCC visibility pop
