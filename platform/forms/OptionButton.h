#pragma once
// An option button: one of a group, the option buttons held directly by one container;
// selecting one deselects the others of its group and raises its Click.

#include <functional>
#include <string>

#include <kolvex/forms/Control.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class OptionButton : public Control {
public:
    std::string TypeName() const override { return "OptionButton"; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);
    VBool Value() const { return m_bValue; }
    // True deselects the group's others and raises Click; false only deselects this one.
    void SetValue(VBool p_b);

    // The user clicked it (peer call).
    void UserClick();

    std::function<void()> OnClick;
    bool CanFocus() const override { return true; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sCaption;
    VBool m_bValue = vbFalse;
};

} // namespace kx::forms

#pragma GCC visibility pop
