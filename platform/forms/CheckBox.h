#pragma once
// A check box: its caption and value (0 unticked, 1 ticked, 2 greyed); a click ticks or
// unticks it and raises Click, as does the program's setting another value.

#include <functional>
#include <string>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

enum ECheckBoxValue : int16_t { vbUnchecked = 0, vbChecked = 1, vbGrayed = 2 };

class CheckBox : public Control {
public:
    std::string TypeName() const override { return "CheckBox"; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);
    int16_t Value() const { return m_nValue; }
    // 0, 1 or 2 (380 for any other); another value than it had raises Click.
    void SetValue(int16_t p_n);

    // The user clicked it, or pressed Space on it (peer call): ticked unless it was.
    void UserClick();

    std::function<void()> OnClick;
    bool CanFocus() const override { return true; }
    // Space ticks or unticks it, after KeyPress, unless KeyPress cleared the key.
    void KeyPress(int16_t& p_nKeyAscii) override;

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sCaption;
    int16_t m_nValue = vbUnchecked;
};

} // namespace kx::forms

#pragma GCC visibility pop
