#pragma once
// A frame: a captioned container of controls on a form; its option buttons form a group.

#include <string>

#include <kolvex/forms/Control.h>
#include <kolvex/forms/ControlHolder.h>

#pragma GCC visibility push(default)

namespace kx::forms {

class Frame : public Control, public ControlHolder {
public:
    std::string TypeName() const override { return "Frame"; }

    const std::string& Caption() const { return m_sCaption; }
    void SetCaption(std::string p_s);

    Form* HolderForm() override { return ParentForm(); }
    Object& HolderObject() override { return *this; }

    std::function<void()> DesignRestorer() override;

protected:
    const MemberTable& Members() const override;

private:
    std::string m_sCaption;
};

} // namespace kx::forms

#pragma GCC visibility pop
